#include "nucleo/ajustes/documentos.h"

#include <fmt/format.h>

#include <cstdint>
#include <limits>
#include <mutex>
#include <set>
#include <variant>

#include "nucleo/ajustes/faixas.h"
#include "nucleo/comum/caminho.h"
#include "nucleo/comum/pasta_dados.h"
#include "nucleo/comum/utf.h"
#include "nucleo/config/campos.h"
#include "nucleo/config/pasta.h"
#include "nucleo/controlador/config.h"
#include "nucleo/controlador/estado.h"
#include "nucleo/erros/registro.h"
#include "nucleo/json/tolerante.h"
#include "nucleo/json/valores.h"

namespace ajustes {

namespace {

json::Valor atalho(uint32_t vk, std::string_view texto) {
  return json::Valor{{"mods", 3}, {"vk", vk}, {"texto", texto}};
}

std::string caminho_documento(const plataforma::Sistema& s, std::string_view arquivo) {
  return caminho::juntar(comum::pasta_dados(*s.ambiente), arquivo);
}

const json::Valor* valor_em(const Documento& d, std::string_view nome) { return json::membro(d, nome); }

json::Valor ou_nulo(const json::Valor* v) { return v ? *v : json::Valor(nullptr); }

// A settings document beyond this is not one of ours.
constexpr uint64_t limite_documento = uint64_t{1} << 20;

// Documents are read at every use: a note about one that stays unreadable
// where it is would otherwise be written at every refresh. Once per run.
void anotar_uma_vez(const plataforma::Sistema& s, const std::string& texto) {
  static std::mutex trava;
  static std::set<std::string> anotados;
  {
    std::lock_guard g(trava);
    if (!anotados.insert(texto).second) return;
  }
  erros::anotar(s, texto);
}

// The numeric settings of the documents and their ranges: every reader sees
// them clamped, before any arithmetic of its own.
struct FaixaDocumento {
  std::string_view arquivo, chave;
  Faixa faixa;
};
constexpr FaixaDocumento faixas[] = {
    {arquivo_widget, "tam", faixa::tam_widget},
    {arquivo_widget, "opac", faixa::opac},
    {arquivo_widget, "qtd", faixa::qtd},
    {arquivo_widget, "esp", faixa::esp},
    {arquivo_widget, "alt", faixa::alt},
    {arquivo_widget, "giro", faixa::giro},
    {arquivo_widget, "brilho", faixa::brilho},
    {arquivo_widget, "sombra", faixa::sombra},
    {arquivo_widget, "fps", faixa::fps},
    {arquivo_widget, "x", faixa::posicao},
    {arquivo_widget, "y", faixa::posicao},
    {arquivo_letra, "tam", faixa::tam_letra},
    {arquivo_letra, "sombra", faixa::sombra_letra},
    {arquivo_letra, "adiantar", faixa::adiantar},
    {arquivo_modo_view, "matiz", {0, 359}},
    {arquivo_modo_view, "giro", {0, 100}},
    {arquivo_modo_view, "sens", {0, 100}},
};

// A number out of its range becomes the nearest end, an integer staying an
// integer; anything that is not a number is left to the readers.
void limitar_numeros(std::string_view arquivo, Documento& d) {
  for (const auto& f : faixas) {
    if (f.arquivo != arquivo) continue;
    const auto it = d.find(f.chave);
    if (it == d.end() || !it->is_number()) continue;
    if (it->is_number_float()) {
      if (const double v = it->get<double>(); f.faixa.limitar(v) != v) *it = f.faixa.limitar(v);
    } else if (it->is_number_unsigned() && it->get<uint64_t>() > static_cast<uint64_t>(f.faixa.maximo)) {
      *it = static_cast<int64_t>(f.faixa.maximo);
    } else if (const int64_t v = it->get<int64_t>(); f.faixa.limitar(v) != v) {
      *it = f.faixa.limitar(v);
    }
  }
}

}  // namespace

json::Valor proximo_contador(const json::Valor* v) {
  constexpr auto maximo = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
  if (v && v->is_number_unsigned()) {
    const uint64_t u = v->get<uint64_t>();
    if (u <= maximo) return u + 1;
  } else if (v && v->is_number_integer()) {
    return v->get<int64_t>() + 1;  // negative here: no overflow
  }
  return 1;
}

Documento padrao_widget() {
  return Documento{
      {"ligado", false},  {"letra", false},     {"pos", "esq"},       {"tam", 100},
      {"travado", false}, {"x", nullptr},       {"y", nullptr},       {"canto", "livre"},
      {"opac", 100},      {"estilo", "barras"}, {"cor", "#c77bff"},   {"qtd", 120},
      {"esp", 100},       {"alt", 100},         {"giro", 30},         {"brilho", 60},
      {"ondas", true},    {"capa", true},       {"forma", "redonda"}, {"gira", false},
      {"sombra", 70},     {"titulo", false},    {"pausa", "vu"},      {"fps", 45},
      {"coberto", true},  {"movido", false},    {"em_cima", false},   {"atalho", atalho(87, "Ctrl + Alt + W")}};
}

Documento padrao_letra() {
  return Documento{{"fonte", "Inter"}, {"tam", 100},        {"caixa", false},  {"cor", "#ffffff"},
                   {"sombra", 50},     {"anim", "palavra"}, {"adiantar", 100}, {"v", 0}};
}

Documento padrao_modo_view() {
  return Documento{{"capa", false}, {"letra", true}, {"pos", "esq"}, {"matiz", 0}, {"giro", 30}, {"sens", 55}};
}

Documento padrao_config() {
  // The page's fields, named by their members: their keys and defaults are
  // the record's, so that the page and config.json never drift apart.
  using A = config::Ajustes;
  static constexpr config::CampoAjustes campos[] = {&A::tema,
                                                    &A::vu,
                                                    &A::estilo_volume,
                                                    &A::mostrador,
                                                    &A::mostrador_estilo,
                                                    &A::mostrador_cor,
                                                    &A::mostrador_canto,
                                                    &A::atualizar_auto,
                                                    &A::som_mudo,
                                                    &A::volume_roda,
                                                    &A::atalho_ligado,
                                                    &A::mobile};
  Documento d = Documento::object();
  for (const auto& campo : campos)
    std::visit([&](auto membro) { d[std::string(config::chave_ajuste(membro))] = A{}.*membro; }, campo);
  d["atalho"] = config::atalho_padrao();
  return d;
}

std::optional<DocumentoPrefixo> documento_por_prefixo(std::string_view prefixo) {
  if (prefixo == "w") return DocumentoPrefixo{std::string(arquivo_widget), padrao_widget()};
  if (prefixo == "l") return DocumentoPrefixo{std::string(arquivo_letra), padrao_letra()};
  if (prefixo == "v") return DocumentoPrefixo{std::string(arquivo_modo_view), padrao_modo_view()};
  return std::nullopt;
}

std::pair<std::string_view, std::string_view> dividir_chave(std::string_view chave) {
  const auto p = chave.find(':');
  if (p == std::string_view::npos) return {"c", chave};
  return {chave.substr(0, p), chave.substr(p + 1)};
}

Documento carregar_documento(const plataforma::Sistema& s, std::string_view arquivo, Documento padrao) {
  const std::string caminho = caminho_documento(s, arquivo);
  const auto texto = s.arquivos->ler_documento(caminho, limite_documento);
  if (!texto && texto.error().tipo == plataforma::ErroArquivo::nao_existe) return padrao;
  // What is no regular file (a folder, a pipe, a link to a device) is not
  // the user's document to move: it stays where it is until a change is
  // written (salvar_documento).
  if (!texto && texto.error().tipo == plataforma::ErroArquivo::nao_comum) {
    anotar_uma_vez(s, fmt::format("ajustes: {} não pôde ser lido ({}); fica onde está, valem os padrões", caminho,
                                  texto.error().texto));
    return padrao;
  }
  std::optional<json::ObjetoTolerante> lido;
  if (texto && utf::valido(*texto)) lido = json::ler_objeto_tolerante(*texto);
  // Documents are read at every use: a file that cannot be read is moved
  // aside at once, so that it is logged once and no later write replaces it.
  if (!lido) {
    const auto copia = config::guardar_a_parte(*s.arquivos, caminho, true);
    erros::anotar(
        s, copia ? fmt::format("ajustes: {} não pôde ser lido; guardado como {}, valem os padrões", caminho, *copia)
                 : fmt::format("ajustes: {} não pôde ser lido nem guardado à parte: {}", caminho, copia.error()));
    return padrao;
  }
  // Members that cannot be read: the file is kept aside and written back
  // without them, so their defaults serve and the other members stay.
  if (!lido->ilegiveis.empty()) {
    const auto copia = config::guardar_a_parte(*s.arquivos, caminho, false);
    if (copia) salvar_documento(s, arquivo, lido->documento);
    erros::anotar(
        s, fmt::format("ajustes: {} de {} não pôde ser lido; vale o padrão{}", config::lista_membros(lido->ilegiveis),
                       caminho, copia ? fmt::format(" (o arquivo foi guardado como {})", *copia) : std::string()));
  }
  for (auto& [k, v] : lido->documento.items()) padrao[k] = std::move(v);
  limitar_numeros(arquivo, padrao);
  return padrao;
}

Documento carregar_widget(const plataforma::Sistema& s) {
  return carregar_documento(s, arquivo_widget, padrao_widget());
}
Documento carregar_letra(const plataforma::Sistema& s) { return carregar_documento(s, arquivo_letra, padrao_letra()); }

void salvar_documento(const plataforma::Sistema& s, std::string_view arquivo, const Documento& documento) {
  (void)s.arquivos->criar_pastas(comum::pasta_dados(*s.ambiente));
  const std::string caminho = caminho_documento(s, arquivo);
  // Only the kind is looked at (a limit of 0 bytes reads nothing). What is
  // no regular file is moved aside by its name before the new document takes
  // its place, as config.json's first save does; a folder stays, and the
  // change is not written.
  if (const auto atual = s.arquivos->ler_documento(caminho, 0);
      !atual && atual.error().tipo == plataforma::ErroArquivo::nao_comum) {
    const auto copia = config::guardar_a_parte(*s.arquivos, caminho, true);
    if (!copia) {
      erros::anotar(s, fmt::format("ajustes: {} não foi gravado: {}", caminho, copia.error()));
      return;
    }
    erros::anotar(s, fmt::format("ajustes: {} ({}) guardado como {}", caminho, atual.error().texto, *copia));
  }
  (void)s.arquivos->substituir(caminho, json::compacto(documento));
}

bool iguais(const json::Valor& a, const json::Valor& b) {
  using T = json::Valor::value_t;
  // Non-negative integers are one kind whichever representation holds them.
  const auto tipo = [](const json::Valor& v) {
    if (v.is_number_unsigned()) return T::number_unsigned;
    if (v.is_number_integer()) return v.get<int64_t>() < 0 ? T::number_integer : T::number_unsigned;
    return v.type();
  };
  if (tipo(a) != tipo(b)) return false;
  switch (a.type()) {
    case T::array: {
      if (a.size() != b.size()) return false;
      for (std::size_t i = 0; i < a.size(); ++i)
        if (!iguais(a[i], b[i])) return false;
      return true;
    }
    case T::object: {
      if (a.size() != b.size()) return false;
      for (auto it = a.begin(); it != a.end(); ++it) {
        const auto outro = b.find(it.key());
        if (outro == b.end() || !iguais(*it, *outro)) return false;
      }
      return true;
    }
    default:
      return a == b;
  }
}

ValorAjuste ler_ajuste(const plataforma::Sistema& s, const config::Configuracao& config, std::string_view chave) {
  const auto [prefixo, nome] = dividir_chave(chave);
  if (prefixo == "c") {
    // As stored, not as the program reads it: a switch holding a
    // non-boolean shows off and marked changed.
    const Documento tabela = padrao_config();
    const json::Valor padrao = ou_nulo(valor_em(tabela, nome));
    const json::Valor* atual = valor_em(config, nome);
    return {atual ? *atual : padrao, padrao};
  }
  auto doc = documento_por_prefixo(prefixo);
  if (!doc) return {nullptr, nullptr};
  const Documento carregado = carregar_documento(s, doc->arquivo, doc->padrao);
  return {ou_nulo(valor_em(carregado, nome)), ou_nulo(valor_em(doc->padrao, nome))};
}

bool alterado(const plataforma::Sistema& s, const config::Configuracao& config, std::string_view chave) {
  const ValorAjuste v = ler_ajuste(s, config, chave);
  return !iguais(v.atual, v.padrao);
}

void definir_ajuste(controlador::Controlador& c, std::string_view chave, json::Valor valor) {
  const auto [prefixo, nome] = dividir_chave(chave);
  if (prefixo == "c") {
    controlador::definir_config(c, nome, std::move(valor));
  } else if (auto doc = documento_por_prefixo(prefixo)) {
    Documento d = carregar_documento(c.sistema, doc->arquivo, std::move(doc->padrao));
    d[std::string(nome)] = std::move(valor);
    if (doc->arquivo == arquivo_letra) d["v"] = proximo_contador(valor_em(d, "v"));
    salvar_documento(c.sistema, doc->arquivo, d);
  }
  c.alterado = true;
}

}  // namespace ajustes
