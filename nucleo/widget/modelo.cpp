/*
 * Reads JSON into the two settings records through tables that pair each key with a pointer to
 * member, so the same templates serve both. A strict read stops at the first value of the wrong
 * kind. A tolerant read tries the strict one first and, when that fails, starts again from the
 * defaults and keeps whatever fits. Both end in `limitado`, which clamps the fields that have a
 * range. The readers of font lists, integers and lyric lines use no table.
 */
#include "nucleo/widget/modelo.h"

#include <array>
#include <limits>
#include <variant>

#include "nucleo/comum/numeros.h"

namespace widget::modelo {

namespace {

// Integer numbers within the signed 64-bit range; nlohmann keeps unsigned
// values apart, so those above the range are told from the rest here.
std::optional<int64_t> inteiro_64(const json::Valor& v) {
  // Must come before the signed test: nlohmann's is_number_integer is also true for unsigned
  // values, and 9223372036854775808 would then turn negative instead of being refused.
  if (v.is_number_unsigned()) {
    const auto u = v.get<uint64_t>();
    if (u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return std::nullopt;
    return static_cast<int64_t>(u);
  }
  if (v.is_number_integer()) return v.get<int64_t>();
  // Reals end here even when whole: 3.0 is not taken as 3.
  return std::nullopt;
}

// What a field accepts: bool, string, any number as a real, an optional
// integer (null gives absent) or a plain integer.
template <class R>
using Membro = std::variant<bool R::*, std::string R::*, double R::*, std::optional<int64_t> R::*, int64_t R::*>;

// One row of a table. The key is only a view, so it must point to text that outlives the table, as
// literals do.
template <class R>
struct Campo {
  std::string_view chave;
  Membro<R> membro;
};

using CW = ConfigWidget;
// The order is part of the format, since array input goes by position: element 3 is `tam`. A new
// field needs a row here and a higher count in the header; a row short would compile and leave an
// empty key with a null member pointer. Adding at the end keeps the existing positions.
constexpr std::array<Campo<CW>, campos_config_widget> campos_cw{{
    {"ligado", &CW::ligado},
    {"letra", &CW::letra},
    {"pos", &CW::pos},
    {"tam", &CW::tam},
    {"travado", &CW::travado},
    {"x", &CW::x},
    {"y", &CW::y},
    {"canto", &CW::canto},
    {"opac", &CW::opac},
    {"estilo", &CW::estilo},
    {"cor", &CW::cor},
    {"qtd", &CW::qtd},
    {"esp", &CW::esp},
    {"alt", &CW::alt},
    {"giro", &CW::giro},
    {"brilho", &CW::brilho},
    {"ondas", &CW::ondas},
    {"capa", &CW::capa},
    {"forma", &CW::forma},
    {"gira", &CW::gira},
    {"sombra", &CW::sombra},
    {"titulo", &CW::titulo},
    {"pausa", &CW::pausa},
    {"fps", &CW::fps},
    {"coberto", &CW::coberto},
    {"movido", &CW::movido},
    {"em_cima", &CW::em_cima},
}};

using EL = EstiloLetra;
// Array positions depend on this order too. `v` is the one plain integer: 2.0 fails a strict read
// but becomes 2 in a tolerant one.
constexpr std::array<Campo<EL>, campos_estilo_letra> campos_el{{
    {"fonte", &EL::fonte},
    {"tam", &EL::tam},
    {"caixa", &EL::caixa},
    {"cor", &EL::cor},
    {"sombra", &EL::sombra},
    {"anim", &EL::anim},
    {"adiantar", &EL::adiantar},
    {"v", &EL::v},
}};

template <class R, std::size_t N>
std::size_t indice(const std::array<Campo<R>, N>& campos, std::string_view chave) {
  for (std::size_t i = 0; i < N; ++i)
    if (campos[i].chave == chave) return i;
  // Not found is N, one past the last row, so callers must compare before indexing.
  return N;
}

// False when the value does not have the field's kind; the record is then
// left as it was.
template <class R>
bool aplicar(R& registro, const Membro<R>& membro, const json::Valor& v) {
  // The member's type selects the branch at compile time. Kinds are not mixed: 1 does not suit a
  // bool, nor "100" a number.
  return std::visit(
      [&](auto ptr) {
        using T = std::remove_reference_t<decltype(registro.*ptr)>;
        if constexpr (std::is_same_v<T, bool>) {
          if (!v.is_boolean()) return false;
          registro.*ptr = v.get<bool>();
        } else if constexpr (std::is_same_v<T, std::string>) {
          if (!v.is_string()) return false;
          registro.*ptr = v.get<std::string>();
        } else if constexpr (std::is_same_v<T, double>) {
          if (!v.is_number()) return false;
          registro.*ptr = v.get<double>();
        } else if constexpr (std::is_same_v<T, std::optional<int64_t>>) {
          // Null is a valid value only for these fields, where it clears the position; in the
          // other kinds it is a mismatch.
          if (v.is_null()) {
            registro.*ptr = std::nullopt;
          } else {
            const auto i = inteiro_64(v);
            if (!i) return false;
            registro.*ptr = *i;
          }
        } else {
          const auto i = inteiro_64(v);
          if (!i) return false;
          registro.*ptr = *i;
        }
        return true;
      },
      membro);
}

// `registro` arrives by value holding the defaults, so missing fields keep them and a failure
// halfway leaves the caller's record untouched.
template <class R, std::size_t N>
std::expected<R, std::string> ler(const std::array<Campo<R>, N>& campos, R registro, const json::Valor& valor) {
  if (valor.is_object()) {
    for (const auto& [chave, v] : valor.items()) {
      const std::size_t i = indice(campos, chave);
      // Unknown keys are skipped, not treated as errors.
      if (i == N) continue;
      if (!aplicar(registro, campos[i].membro, v)) return std::unexpected("campo " + std::string(campos[i].chave));
    }
    return registro;
  }
  if (valor.is_array()) {
    // A longer array would index past the table. A shorter one is accepted: [true, false] sets
    // `ligado` and `letra` and leaves the rest.
    if (valor.size() > N) return std::unexpected(std::string("campos demais"));
    for (std::size_t i = 0; i < valor.size(); ++i)
      if (!aplicar(registro, campos[i].membro, valor[i]))
        return std::unexpected("campo " + std::string(campos[i].chave));
    return registro;
  }
  return std::unexpected(std::string("não é objeto"));
}

// A number as a signed 64-bit integer: reals rounded half away from zero,
// NaN 0, beyond the range its nearest end; unsigned above the range the
// largest value.
json::Valor como_inteiro(const json::Valor& v) {
  if (v.is_number_unsigned()) {
    const auto u = v.get<uint64_t>();
    constexpr auto maior = std::numeric_limits<int64_t>::max();
    return u > static_cast<uint64_t>(maior) ? maior : static_cast<int64_t>(u);
  }
  if (v.is_number_integer()) return v;
  // Only reals should get here. The caller checks for a number first, as get<double> throws on
  // text, for instance.
  return numeros::arredondar_para<int64_t>(v.get<double>());
}

// Members are independent of each other, so trying each one on its own is
// the same as growing the object member by member and reading it each time.
template <class R, std::size_t N>
R ler_tolerante(const std::array<Campo<R>, N>& campos, R padrao, const json::Valor& objeto) {
  // An array gives the defaults here, although the strict reader accepts one.
  if (!objeto.is_object()) return padrao;
  if (auto r = ler(campos, padrao, objeto)) return *r;
  // The strict attempt's partial copy is gone, so this pass begins again from the defaults.
  R registro = padrao;
  for (const auto& [chave, v] : objeto.items()) {
    const std::size_t i = indice(campos, chave);
    if (i == N) continue;
    if (aplicar(registro, campos[i].membro, v)) continue;
    // The second try helps only integer fields: 12.6 for `x` is applied as 13. A number given for
    // a bool or text field fails again and is dropped.
    if (v.is_number()) aplicar(registro, campos[i].membro, como_inteiro(v));
  }
  return registro;
}

ConfigWidget limitado(ConfigWidget c) {
  c.tam = ajustes::faixa::tam_widget.limitar(c.tam);
  c.opac = ajustes::faixa::opac.limitar(c.opac);
  c.qtd = ajustes::faixa::qtd.limitar(c.qtd);
  c.esp = ajustes::faixa::esp.limitar(c.esp);
  c.alt = ajustes::faixa::alt.limitar(c.alt);
  c.giro = ajustes::faixa::giro.limitar(c.giro);
  c.brilho = ajustes::faixa::brilho.limitar(c.brilho);
  c.sombra = ajustes::faixa::sombra.limitar(c.sombra);
  c.fps = ajustes::faixa::fps.limitar(c.fps);
  // An absent position stays absent; only a given one is clamped.
  if (c.x) c.x = ajustes::faixa::posicao.limitar(*c.x);
  if (c.y) c.y = ajustes::faixa::posicao.limitar(*c.y);
  return c;
}

EstiloLetra limitado(EstiloLetra e) {
  e.tam = ajustes::faixa::tam_letra.limitar(e.tam);
  e.sombra = ajustes::faixa::sombra_letra.limitar(e.sombra);
  e.adiantar = ajustes::faixa::adiantar.limitar(e.adiantar);
  return e;
}

// Clamps a successful read and passes an error through unchanged. Both record overloads must be
// declared above it, because argument-dependent lookup does not search the unnamed namespace.
template <class R>
std::expected<R, std::string> limitado(std::expected<R, std::string> r) {
  if (r) *r = limitado(std::move(*r));
  return r;
}

}  // namespace

ConfigWidget padrao_config_widget() { return {}; }
EstiloLetra padrao_estilo_letra() { return {}; }

std::size_t campo_config_widget(std::string_view chave) { return indice(campos_cw, chave); }
std::size_t campo_estilo_letra(std::string_view chave) { return indice(campos_el, chave); }

std::expected<ConfigWidget, std::string> ler_config_widget(const json::Valor& valor) {
  return limitado(ler(campos_cw, padrao_config_widget(), valor));
}
std::expected<EstiloLetra, std::string> ler_estilo_letra(const json::Valor& valor) {
  return limitado(ler(campos_el, padrao_estilo_letra(), valor));
}

ConfigWidget ler_config_widget_tolerante(const json::Valor& objeto) {
  return limitado(ler_tolerante(campos_cw, padrao_config_widget(), objeto));
}
EstiloLetra ler_estilo_letra_tolerante(const json::Valor& objeto) {
  return limitado(ler_tolerante(campos_el, padrao_estilo_letra(), objeto));
}

std::optional<std::vector<std::string>> ler_fontes(const json::Valor& valor) {
  if (!valor.is_array()) return std::nullopt;
  std::vector<std::string> fontes;
  // Elements that are not text are left out, so later ones move up: ["A", 5, "B"] gives A, B. An
  // empty array gives an empty list, which differs from no list.
  for (const auto& e : valor)
    if (e.is_string()) fontes.push_back(e.get<std::string>());
  return fontes;
}

std::expected<int64_t, std::string> numero_inteiro(const json::Valor& valor) {
  if (const auto i = inteiro_64(valor)) return *i;
  return std::unexpected(std::string("cabecalho"));
}

}  // namespace widget::modelo

namespace widget::janela {

std::vector<std::pair<double, std::string>> linhas_letra(const json::Valor& linhas) {
  std::vector<std::pair<double, std::string>> r;
  if (!linhas.is_array()) return r;
  r.reserve(linhas.size());
  // A malformed element still yields an entry, so indexes match those of the input: [12.5, "oi"]
  // gives (12.5, "oi"), while a bare number gives (0, "").
  for (const auto& e : linhas) {
    double inicio = 0;
    std::string texto;
    if (e.is_array()) {
      // The size is checked before each index because operator[] on a const nlohmann array does no
      // bounds check.
      if (!e.empty() && e[0].is_number()) inicio = e[0].get<double>();
      if (e.size() > 1 && e[1].is_string()) texto = e[1].get<std::string>();
    }
    r.emplace_back(inicio, std::move(texto));
  }
  return r;
}

}  // namespace widget::janela
