// The reader of every document and message. It builds the value tree in one
// pass without a token buffer or exceptions, and accepts and builds exactly
// what nlohmann's own parser does (the program's documents were written and
// tested against it): the same texts rejected, the same number kinds, the
// last of duplicate keys kept. The widget reads 45 state messages a second,
// which is why it is ours.
#include <locale.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/json/escrita.h"

namespace json {

namespace {

using Texto = Valor::string_t;

bool branco(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool digito(char c) { return c >= '0' && c <= '9'; }

void pular_brancos(const char*& p, const char* fim) {
  while (p != fim && branco(*p)) ++p;
}

int valor_hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The four hex digits after "\u"; -1 unless there are four.
int quatro_hex(const char*& p, const char* fim) {
  if (fim - p < 4) return -1;
  int v = 0;
  for (int i = 0; i < 4; ++i) {
    const int h = valor_hex(p[i]);
    if (h < 0) return -1;
    v = v * 16 + h;
  }
  p += 4;
  return v;
}

void anexar_utf8(Texto& s, unsigned cp) {
  if (cp < 0x80) {
    s.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    s.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    s.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    s.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    s.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    s.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    s.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    s.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    s.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    s.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// Length of the well-formed UTF-8 sequence of two to four bytes at p, 0 if
// it is not one. Overlong forms, encoded surrogates and code points past
// U+10FFFF are refused, as in the table of well-formed byte sequences.
std::size_t sequencia_utf8(const char* p, const char* fim) {
  const auto b = [&](std::size_t i) { return static_cast<unsigned char>(p[i]); };
  const auto entre = [&](std::size_t i, unsigned lo, unsigned hi) { return p + i < fim && b(i) >= lo && b(i) <= hi; };
  const unsigned c = b(0);
  if (c >= 0xC2 && c <= 0xDF) return entre(1, 0x80, 0xBF) ? 2 : 0;
  if (c == 0xE0) return entre(1, 0xA0, 0xBF) && entre(2, 0x80, 0xBF) ? 3 : 0;
  if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF) return entre(1, 0x80, 0xBF) && entre(2, 0x80, 0xBF) ? 3 : 0;
  if (c == 0xED) return entre(1, 0x80, 0x9F) && entre(2, 0x80, 0xBF) ? 3 : 0;
  if (c == 0xF0) return entre(1, 0x90, 0xBF) && entre(2, 0x80, 0xBF) && entre(3, 0x80, 0xBF) ? 4 : 0;
  if (c >= 0xF1 && c <= 0xF3) return entre(1, 0x80, 0xBF) && entre(2, 0x80, 0xBF) && entre(3, 0x80, 0xBF) ? 4 : 0;
  if (c == 0xF4) return entre(1, 0x80, 0x8F) && entre(2, 0x80, 0xBF) && entre(3, 0x80, 0xBF) ? 4 : 0;
  return 0;
}

// After the backslash: one escape appended to s.
bool ler_escape(const char*& p, const char* fim, Texto& s) {
  if (p == fim) return false;
  // The one-letter escapes and the bytes they stand for, in the same order.
  constexpr std::string_view letras = "\"\\/bfnrt";
  constexpr std::string_view bytes = "\"\\/\b\f\n\r\t";
  const char c = *p++;
  if (const auto i = letras.find(c); i != std::string_view::npos) {
    s.push_back(bytes[i]);
    return true;
  }
  if (c != 'u') return false;
  const int alto = quatro_hex(p, fim);
  if (alto < 0 || (alto >= 0xDC00 && alto <= 0xDFFF)) return false;
  if (alto < 0xD800 || alto > 0xDBFF) {
    anexar_utf8(s, static_cast<unsigned>(alto));
    return true;
  }
  // A high surrogate counts only with its low half escaped right after it.
  if (fim - p < 2 || p[0] != '\\' || p[1] != 'u') return false;
  p += 2;
  const int baixo = quatro_hex(p, fim);
  if (baixo < 0xDC00 || baixo > 0xDFFF) return false;
  anexar_utf8(s, 0x10000 + ((static_cast<unsigned>(alto) - 0xD800) << 10) + (static_cast<unsigned>(baixo) - 0xDC00));
  return true;
}

// After the opening quote, up to and past the closing one; nullptr if the
// text is not a string. Runs without escapes are appended whole. The cursor
// is a local of its own: the bytes written into s could otherwise be the
// caller's cursor, as far as the compiler knows.
const char* ler_texto(const char* p, const char* fim, Texto& s) {
  const char* trecho = p;
  while (p != fim) {
    const auto c = static_cast<unsigned char>(*p);
    if (c == '"') {
      s.append(trecho, p);
      return p + 1;
    }
    if (c == '\\') {
      s.append(trecho, p);
      ++p;
      if (!ler_escape(p, fim, s)) return nullptr;
      trecho = p;
    } else if (c < 0x20) {
      return nullptr;
    } else if (c < 0x80) {
      ++p;
    } else {
      const std::size_t n = sequencia_utf8(p, fim);
      if (n == 0) return nullptr;
      p += n;
    }
  }
  return nullptr;
}

// What strtod gives where from_chars reports a result out of range (it then
// leaves the value alone): zero of the sign for an underflow, an infinity
// (which the caller refuses) for an overflow. The C locale keeps '.' the
// decimal point whatever the program's locale is.
double por_strtod(const char* inicio, const char* fim) {
  static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  const std::string copia(inicio, fim);
  return strtod_l(copia.c_str(), nullptr, c);
}

// A number by the JSON grammar. Integers without '-' are unsigned, with '-'
// signed, each while it fits its 64 bits; anything else (a fraction, an
// exponent, an integer too large) is the double strtod would give, and
// refused when that is not finite. from_chars rounds correctly, as glibc's
// strtod does, so the two agree wherever from_chars gives a value. Returns
// the end of the number, nullptr if there is none.
template <class Colocar>
const char* ler_numero(const char* p, const char* fim, Colocar&& colocar) {
  const char* const inicio = p;
  const bool negativo = *p == '-';
  if (negativo) ++p;
  const char* const digitos = p;
  if (p == fim || !digito(*p)) return nullptr;
  if (*p == '0') {
    ++p;
  } else {
    while (p != fim && digito(*p)) ++p;
  }
  const char* const fim_inteiro = p;
  bool inteiro = true;
  if (p != fim && *p == '.') {
    ++p;
    if (p == fim || !digito(*p)) return nullptr;
    while (p != fim && digito(*p)) ++p;
    inteiro = false;
  }
  if (p != fim && (*p == 'e' || *p == 'E')) {
    ++p;
    if (p != fim && (*p == '+' || *p == '-')) ++p;
    if (p == fim || !digito(*p)) return nullptr;
    while (p != fim && digito(*p)) ++p;
    inteiro = false;
  }
  if (inteiro && fim_inteiro - digitos <= 20) {
    constexpr uint64_t maximo = std::numeric_limits<uint64_t>::max();
    uint64_t v = 0;
    bool cabe = true;
    for (const char* q = digitos; q != fim_inteiro; ++q) {
      const auto d = static_cast<uint64_t>(*q - '0');
      if (v > (maximo - d) / 10) {
        cabe = false;
        break;
      }
      v = v * 10 + d;
    }
    constexpr uint64_t magnitude_minima = uint64_t{1} << 63;  // of INT64_MIN
    if (cabe && !negativo) {
      colocar(v);
      return p;
    }
    if (cabe && v <= magnitude_minima) {
      colocar(v == magnitude_minima ? std::numeric_limits<int64_t>::min() : -static_cast<int64_t>(v));
      return p;
    }
  }
  double x = 0;
  const auto r = std::from_chars(inicio, p, x);
  if (r.ec != std::errc() || r.ptr != p) x = por_strtod(inicio, p);
  if (!std::isfinite(x)) return nullptr;
  colocar(x);
  return p;
}

bool ler_literal(const char*& p, const char* fim, std::string_view literal) {
  if (static_cast<std::size_t>(fim - p) < literal.size() || std::memcmp(p, literal.data(), literal.size()) != 0)
    return false;
  p += literal.size();
  return true;
}

// One pass over the text with the open containers on a stack of its own
// (not the thread's), so a limit far above 128 costs no stack. Each value is
// built in its place: the innermost open container is the only one that
// grows, so the others stay where they are.
class Leitor {
 public:
  explicit Leitor(std::string_view texto) : texto_(texto) {}

  std::optional<Valor> ler(std::size_t profundidade_maxima) {
    // The cursor is a local, out of reach of the bytes written into the tree.
    const char* p = texto_.data();
    const char* const fim = p + texto_.size();
    if (texto_.starts_with("\xEF\xBB\xBF")) p += 3;
    for (;;) {
      pular_brancos(p, fim);
      if (p == fim) return std::nullopt;
      switch (*p) {
        case '{':
        case '[': {
          if (abertos_.size() >= profundidade_maxima) return std::nullopt;
          const bool objeto = *p == '{';
          ++p;
          abertos_.push_back(&colocar(objeto ? Valor::value_t::object : Valor::value_t::array));
          pular_brancos(p, fim);
          if (p != fim && *p == (objeto ? '}' : ']')) {
            ++p;
            abertos_.pop_back();
            break;
          }
          if (objeto) p = ler_chave(p, fim);
          if (p == nullptr) return std::nullopt;
          continue;
        }
        case '"':
          ++p;
          p = ler_texto(p, fim, colocar(Valor::value_t::string).get_ref<Texto&>());
          if (p == nullptr) return std::nullopt;
          break;
        case 't':
          if (!ler_literal(p, fim, "true")) return std::nullopt;
          colocar(true);
          break;
        case 'f':
          if (!ler_literal(p, fim, "false")) return std::nullopt;
          colocar(false);
          break;
        case 'n':
          if (!ler_literal(p, fim, "null")) return std::nullopt;
          colocar(nullptr);
          break;
        default:
          if (*p != '-' && !digito(*p)) return std::nullopt;
          p = ler_numero(p, fim, [this](auto n) { colocar(n); });
          if (p == nullptr) return std::nullopt;
      }
      // After a whole value: close what ends here, up to the next slot.
      for (;;) {
        pular_brancos(p, fim);
        // A NUL byte ends the text as its end does (nlohmann reads C
        // strings so); whatever follows it is not read.
        if (abertos_.empty()) return p == fim || *p == '\0' ? std::optional<Valor>(std::move(raiz_)) : std::nullopt;
        if (p == fim) return std::nullopt;
        const bool objeto = abertos_.back()->is_object();
        if (*p == ',') {
          ++p;
          if (objeto) p = ler_chave(p, fim);
          if (p == nullptr) return std::nullopt;
          break;
        }
        if (*p != (objeto ? '}' : ']')) return std::nullopt;
        ++p;
        abertos_.pop_back();
      }
    }
  }

 private:
  // The value in its place: the root, the next element of the open array, or
  // the pending key's member of the open object (a key given twice keeps
  // the value given last).
  template <class T>
  Valor& colocar(T&& v) {
    if (abertos_.empty()) {
      raiz_ = Valor(std::forward<T>(v));
      return raiz_;
    }
    Valor& aberto = *abertos_.back();
    if (aberto.is_array()) return aberto.get_ref<Valor::array_t&>().emplace_back(std::forward<T>(v));
    auto [it, novo] = aberto.get_ref<Valor::object_t&>().try_emplace(std::move(chave_), std::forward<T>(v));
    // try_emplace leaves its arguments alone when the key is there already.
    if (!novo) it->second = Valor(std::forward<T>(v));
    return it->second;
  }

  // A key and its colon, the key kept for the value that follows; the
  // position after the colon, nullptr if they are not there.
  const char* ler_chave(const char* p, const char* fim) {
    pular_brancos(p, fim);
    if (p == fim || *p != '"') return nullptr;
    chave_.clear();
    p = ler_texto(p + 1, fim, chave_);
    if (p == nullptr) return nullptr;
    pular_brancos(p, fim);
    if (p == fim || *p != ':') return nullptr;
    return p + 1;
  }

  std::string_view texto_;
  Valor raiz_;
  std::vector<Valor*> abertos_;
  Texto chave_;
};

}  // namespace

std::optional<Valor> ler(std::string_view texto, std::size_t profundidade_maxima) {
  return Leitor(texto).ler(profundidade_maxima);
}

}  // namespace json
