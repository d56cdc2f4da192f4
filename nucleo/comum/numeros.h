#pragma once
// Rounding words of the program's arithmetic, one helper each. A plain
// static_cast of a NaN or out-of-range double is undefined behaviour, so every
// conversion of a computed value goes through saturar.
#include <algorithm>
#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>

namespace numeros {

// "halves away from zero"
inline double arredondar(double x) { return std::round(x); }
// "halves to even" (default rounding mode)
inline double arredondar_par(double x) { return std::nearbyint(x); }

// "truncate" / "integer part" / "as an unsigned integer": toward zero,
// NaN gives 0, out of range gives the nearest limit.
template <std::integral I>
I saturar(double x) {
  if (std::isnan(x)) return 0;
  constexpr double menor = static_cast<double>(std::numeric_limits<I>::min());
  constexpr double maior = static_cast<double>(std::numeric_limits<I>::max());
  if (x <= menor) return std::numeric_limits<I>::min();
  if (x >= maior) return std::numeric_limits<I>::max();
  return static_cast<I>(x);
}

template <std::integral I>
I saturar(float x) {
  return saturar<I>(static_cast<double>(x));
}

// Rounded then saturated, the common "round(...) as an integer".
template <std::integral I>
I arredondar_para(double x) {
  return saturar<I>(std::round(x));
}
template <std::integral I>
I arredondar_par_para(double x) {
  return saturar<I>(std::nearbyint(x));
}

// Bytes of per-pixel loops, from floats: NaN gives 0, the rest is clamped
// to 0..255.
// "rounded half up" as add 0.5, clamp, truncate, the addition in float.
inline uint8_t byte_meio_acima(float v) { return saturar<uint8_t>(std::clamp(v + 0.5f, 0.0f, 255.0f)); }
// "halves away from zero", as arredondar_para<uint8_t> gives it, written with
// the integer part because std::round is a library call on the baseline
// instruction set.
inline uint8_t byte_arredondado(float v) {
  if (!(v > 0)) return 0;
  if (v >= 255) return 255;
  const int i = static_cast<int>(v);
  // v - i is exact: both lie in the same binade or i is 0.
  return static_cast<uint8_t>(i + (v - static_cast<float>(i) >= 0.5f ? 1 : 0));
}
inline uint8_t byte_arredondado(double v) {
  if (!(v > 0)) return 0;
  if (v >= 255) return 255;
  const int i = static_cast<int>(v);
  return static_cast<uint8_t>(i + (v - static_cast<double>(i) >= 0.5 ? 1 : 0));
}

// t / 255 rounded to nearest, exact for every t up to 255 x 255 (a product
// of two bytes or a blend of them): the 8-bit compositing division.
inline uint8_t dividir_255(uint32_t t) { return static_cast<uint8_t>((t + ((t + 128) >> 8) + 128) >> 8); }

// a + b held at the nearest limit instead of overflowing, for sums of values
// that come from outside (a player's position plus the time it has played).
template <std::signed_integral I>
I somar_saturado(I a, I b) {
  I r;
  if (!__builtin_add_overflow(a, b, &r)) return r;
  return b > 0 ? std::numeric_limits<I>::max() : std::numeric_limits<I>::min();
}

// Total-order key for sorting doubles that may be NaN (as IEEE totalOrder).
inline int64_t chave_total(double x) {
  int64_t b;
  static_assert(sizeof b == sizeof x);
  __builtin_memcpy(&b, &x, sizeof b);
  return b ^ static_cast<int64_t>(static_cast<uint64_t>(b >> 63) >> 1);
}

}  // namespace numeros
