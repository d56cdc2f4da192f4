/*
 * Reads and writes two JSON settings documents in the data folder. Each load starts from a freshly
 * built default object and lays the file's top-level members over it, while each save writes the
 * whole object. The operations are handed out as functions without captured state, so each load
 * reads the file again.
 */
#include "widget/documentos.h"

#include "comum/caminho.h"
#include "config/pasta.h"

namespace widget {

namespace {

// `doc` arrives holding the defaults and leaves as the result. The merge is one level deep: a file
// with {"atalho": {"vk": 70}} replaces the whole default `atalho`, so `mods` and `texto` are then
// absent. Members unknown to the defaults are kept.
json::Valor carregar(const plataforma::Sistema& s, const char* nome, json::Valor doc) {
  const auto texto = s.arquivos->ler(caminho::juntar(config::pasta_dados(*s.ambiente), nome));
  if (!texto) return doc;
  const auto lido = json::ler(*texto);
  if (!lido || !lido->is_object()) return doc;
  for (const auto& [k, v] : lido->items()) doc[k] = v;
  return doc;
}

void salvar(const plataforma::Sistema& s, const char* nome, const json::Valor& doc) {
  const std::string pasta = config::pasta_dados(*s.ambiente);
  (void)s.arquivos->criar_pastas(pasta);
  (void)s.arquivos->substituir(caminho::juntar(pasta, nome), json::compacto(doc));
}

}  // namespace

// The `mods` 3 and `vk` 87 are also the fallbacks in `aplicar_config`, so a change must reach
// both.
json::Valor padrao_documento_widget() {
  return json::Valor{
      {"ligado", false},    {"letra", false},
      {"pos", "esq"},       {"tam", 100},
      {"travado", false},   {"x", nullptr},
      {"y", nullptr},       {"canto", "livre"},
      {"opac", 100},        {"estilo", "barras"},
      {"cor", "#c77bff"},   {"qtd", 120},
      {"esp", 100},         {"alt", 100},
      {"giro", 30},         {"brilho", 60},
      {"ondas", true},      {"capa", true},
      {"forma", "redonda"}, {"gira", false},
      {"sombra", 70},       {"titulo", false},
      {"pausa", "vu"},      {"fps", 45},
      {"coberto", true},    {"movido", false},
      {"em_cima", false},   {"atalho", {{"mods", 3}, {"vk", 87}, {"texto", "Ctrl + Alt + W"}}},
  };
}

json::Valor padrao_documento_letra() {
  return json::Valor{{"fonte", "Inter"}, {"tam", 100},        {"caixa", false},  {"cor", "#ffffff"},
                     {"sombra", 50},     {"anim", "palavra"}, {"adiantar", 100}, {"v", 0}};
}

DocumentosWidget documentos_no_disco() {
  DocumentosWidget d;
  d.carregar_widget = [](const plataforma::Sistema& s) {
    return carregar(s, "widget.json", padrao_documento_widget());
  };
  d.carregar_letra = [](const plataforma::Sistema& s) { return carregar(s, "letra.json", padrao_documento_letra()); };
  d.salvar_widget = [](const plataforma::Sistema& s, const json::Valor& doc) { salvar(s, "widget.json", doc); };
  d.salvar_letra = [](const plataforma::Sistema& s, const json::Valor& doc) { salvar(s, "letra.json", doc); };
  return d;
}

}  // namespace widget
