/*
 * Reads and repairs the `display` section of the configuration. normalizar_config starts from
 * config_padrao and lays over it the values that pass its checks, with port names going through
 * texto_config and the COM pattern. ler_ajustes_display checks types only and takes texts as they
 * stand. Apart from the compiled patterns, nothing is kept between calls.
 */
#include <re2/re2.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "nucleo/comum/numeros.h"
#include "nucleo/comum/utf.h"
#include "nucleo/display/estado.h"
#include "nucleo/json/valores.h"

namespace display {

namespace {

// A port name such as "COM3", after trimming and upper-casing; nothing else
// survives, so a hand-edited file cannot make the worker open another path.
std::optional<std::string> porta_valida(const json::Valor& secao, const char* chave) {
  std::string t = texto_config(secao, chave, "");
  if (!regex_porta_com(t)) return std::nullopt;
  return t;
}

// Leaves `destino` as it was when the key is missing or not a number. The fraction is cut before
// the limits apply: for brilho, 55.9 gives 55, 5 gives 10 and 250 gives 100.
void numero_limitado(json::Valor& destino, const json::Valor& origem, const char* chave, uint64_t minimo,
                     uint64_t maximo) {
  const auto* v = json::membro(origem, chave);
  if (!v || !v->is_number()) return;
  const double x = std::trunc(v->get<double>());
  // std::clamp would pass a NaN through, as comparisons with it are false, so it is turned into
  // the minimum here.
  const double limitado = std::isnan(x) ? static_cast<double>(minimo)
                                        : std::clamp(x, static_cast<double>(minimo), static_cast<double>(maximo));
  destino[chave] = numeros::saturar<uint64_t>(limitado);
}

}  // namespace

std::string texto_config(const json::Valor& secao, std::string_view chave, std::string_view padrao) {
  const auto* v = json::membro(secao, chave);
  if (!v) return std::string(padrao);
  const std::string t = utf::maiusculas(v->is_string() ? v->get<std::string>() : json::compacto(*v));
  // Unicode white space around the text is trimmed.
  static const RE2 aparar(R"((?s)[\t\n\x0B\f\r\x{85}\p{Z}]*(.*?)[\t\n\x0B\f\r\x{85}\p{Z}]*)");
  std::string r;
  // The lazy group leaves trailing white space to the class after it. Text the pattern cannot
  // match comes back upper-cased but untrimmed.
  if (!RE2::FullMatch(t, aparar, &r)) return t;
  return r;
}

bool regex_porta_com(std::string_view texto) {
  static const RE2 padrao("COM[0-9]{1,3}");  // ASCII digits only
  return RE2::FullMatch(texto, padrao);
}

AjustesDisplay ler_ajustes_display(const json::Valor& secao) {
  AjustesDisplay a;
  const auto* ligado = json::membro(secao, "ligado");
  a.ligado = ligado && ligado->is_boolean() && ligado->get<bool>();
  for (auto [chave, campo] : {std::pair{"porta", &AjustesDisplay::porta}, std::pair{"ultima", &AjustesDisplay::ultima}})
    if (const auto* v = json::membro(secao, chave); v && v->is_string()) a.*campo = v->get<std::string>();
  return a;
}

json::Valor config_padrao() {
  // The first three defaults come from the struct, so this section and ler_ajustes_display agree
  // on them.
  const AjustesDisplay a;
  return json::Valor{{"ligado", a.ligado}, {"porta", a.porta},    {"ultima", a.ultima},    {"girar", false},
                     {"tela", "auto"},     {"foco", uint64_t{3}}, {"apagar", uint64_t{0}}, {"brilho", uint64_t{100}}};
}

json::Valor status_inicial() {
  return json::Valor{{"status", "desligado"}, {"detalhe", ""}, {"porta", ""},        {"versao", ""},
                     {"reinicio", ""},        {"blk", false},  {"taxa", uint64_t{0}}};
}

json::Valor normalizar_config(const json::Valor& valor) {
  json::Valor r = config_padrao();
  if (!valor.is_object()) return r;
  for (const char* chave : {"porta", "ultima"}) {
    if (!json::membro(valor, chave)) continue;
    const auto p = porta_valida(valor, chave);
    // The text "auto" lands here too: it becomes "AUTO", fails the COM pattern and is put back as
    // "auto".
    r[chave] = p ? *p : (std::string_view(chave) == "porta" ? "auto" : "");
  }
  for (const char* chave : {"ligado", "girar"}) {
    const auto* v = json::membro(valor, chave);
    // A missing key, or a value such as 1 or "true", gives false.
    r[chave] = v && v->is_boolean() && v->get<bool>();
  }
  if (const auto* t = json::membro(valor, "tela"); t && t->is_string()) {
    const auto& s = t->get_ref<const std::string&>();
    if (s == "auto" || s == "midia" || s == "volumes") r["tela"] = s;
  }
  numero_limitado(r, valor, "foco", 0, 30);
  numero_limitado(r, valor, "apagar", 0, 240);
  numero_limitado(r, valor, "brilho", 10, 100);
  return r;
}

}  // namespace display
