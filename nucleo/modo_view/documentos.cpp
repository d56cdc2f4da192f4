#include "modo_view/documentos.h"

#include "comum/caminho.h"
#include "config/pasta.h"

namespace modo_view {

namespace {

// A settings document beyond this is not one of ours.
constexpr uint64_t limite_documento = 1u << 20;

}  // namespace

json::Valor padrao_documento(std::string_view nome) {
  if (nome == doc_modo_view)
    return {{"capa", false}, {"letra", true}, {"pos", "esq"}, {"matiz", 0}, {"giro", 30}, {"sens", 55}};
  if (nome == doc_letra)
    return {{"fonte", "Inter"}, {"tam", 100},         {"caixa", false}, {"cor", "#ffffff"},
            {"sombra", 50},     {"anim", "palavra"}, {"adiantar", 100}, {"v", 0}};
  if (nome == doc_widget)
    return {{"ligado", false}, {"letra", false},   {"pos", "esq"},      {"tam", 100},      {"travado", false},
            {"x", nullptr},    {"y", nullptr},     {"canto", "livre"},  {"opac", 100},     {"estilo", "barras"},
            {"cor", "#c77bff"}, {"qtd", 120},      {"esp", 100},        {"alt", 100},      {"giro", 30},
            {"brilho", 60},    {"ondas", true},    {"capa", true},      {"forma", "redonda"}, {"gira", false},
            {"sombra", 70},    {"titulo", false},  {"pausa", "vu"},     {"fps", 45},       {"coberto", true},
            {"movido", false}, {"em_cima", false},
            {"atalho", {{"mods", 3}, {"vk", 87}, {"texto", "Ctrl + Alt + W"}}}};
  return json::Valor::object();
}

DocumentosView documentos_em_arquivos(plataforma::Sistema sistema) {
  DocumentosView d;
  d.carregar = [sistema](std::string_view nome) {
    json::Valor doc = padrao_documento(nome);
    const std::string caminho = caminho::juntar(config::pasta_dados(*sistema.ambiente), std::string(nome));
    const auto tamanho = sistema.arquivos->tamanho(caminho);
    if (!tamanho || *tamanho > limite_documento) return doc;
    const auto texto = sistema.arquivos->ler(caminho);
    if (!texto) return doc;
    const auto lido = json::ler(*texto);
    if (lido && lido->is_object())
      for (const auto& [chave, valor] : lido->items()) doc[chave] = valor;
    return doc;
  };
  d.salvar = [sistema](std::string_view nome, const json::Valor& documento) {
    const std::string pasta = config::pasta_dados(*sistema.ambiente);
    (void)sistema.arquivos->criar_pastas(pasta);
    (void)sistema.arquivos->substituir(caminho::juntar(pasta, std::string(nome)), json::compacto(documento));
  };
  return d;
}

}  // namespace modo_view
