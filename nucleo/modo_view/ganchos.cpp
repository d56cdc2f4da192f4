/*
 * Builds the test setup from environment variables and the files they name. The timing switch is
 * read first; without PRAVEX_TESTE nothing more is looked at. Parsing is lenient: a field of the
 * wrong type keeps its default and a malformed click value becomes 0, so a partly wrong fixture
 * still runs. Sizes and counts are capped before data is kept.
 */
#include "nucleo/modo_view/ganchos.h"

#include <charconv>
#include <limits>

namespace modo_view {

namespace {

// A test file or cover beyond this is not a test fixture.
constexpr size_t limite_arquivo = 64u << 20;
// Entries past these two caps are ignored; those before them are kept.
constexpr size_t limite_linhas = 10000;
constexpr size_t limite_barras = 4096;

std::string texto(const json::Valor& o, const char* chave) {
  const auto it = o.find(chave);
  return it != o.end() && it->is_string() ? it->get<std::string>() : std::string();
}

double numero(const json::Valor& o, const char* chave) {
  const auto it = o.find(chave);
  return it != o.end() && it->is_number() ? it->get<double>() : 0.0;
}

// A decimal number written whole, nothing trimmed; 0 otherwise.
double decimal(std::string_view t) {
  double v = 0;
  // std::from_chars takes no leading space or plus sign, so " 5" gives 0. "5px" stops before the
  // end of the text and gives 0 as well.
  const auto [fim, erro] = std::from_chars(t.data(), t.data() + t.size(), v);
  if (erro != std::errc() || fim != t.data() + t.size() || t.empty()) return 0;
  return v;
}

}  // namespace

std::optional<EstadoTeste> ler_estado_teste(std::string_view conteudo, plataforma::Arquivos& arquivos) {
  auto doc = json::ler(conteudo);
  if (!doc) return std::nullopt;
  EstadoTeste t;
  // Valid JSON of another kind still yields a state, so the session runs as a test with nothing
  // playing.
  if (!doc->is_object()) return t;
  const auto& o = *doc;
  t.titulo = texto(o, "titulo");
  t.artista = texto(o, "artista");
  t.app = texto(o, "app");
  if (auto it = o.find("tocando"); it != o.end() && it->is_boolean()) t.tocando = it->get<bool>();
  t.pos = numero(o, "pos");
  t.dur = numero(o, "dur");
  t.grave = numero(o, "grave");
  // A negative or fractional id leaves 0.
  if (auto it = o.find("capa_id"); it != o.end() && it->is_number_unsigned()) t.capa_id = it->get<uint64_t>();
  if (auto it = o.find("barras"); it != o.end() && it->is_array())
    for (const auto& b : *it)
      if (b.is_number() && t.barras.size() < limite_barras) t.barras.push_back(b.get<double>());
  if (auto it = o.find("linhas"); it != o.end() && it->is_array())
    for (const auto& l : *it) {
      if (t.linhas.size() >= limite_linhas) break;
      // An entry of the wrong shape still adds a line with default fields, so line indexes match
      // the file.
      letra::LinhaLetra linha;
      if (l.is_array()) {
        if (l.size() > 0 && l[0].is_number()) linha.tempo = l[0].get<double>();
        if (l.size() > 1 && l[1].is_string()) linha.texto = l[1].get<std::string>();
      }
      t.linhas.push_back(std::move(linha));
    }
  if (const std::string caminho = texto(o, "capa"); !caminho.empty()) {
    // The size is asked first, so a cover over the limit is not read into memory.
    auto tamanho = arquivos.tamanho(caminho);
    if (tamanho && *tamanho <= limite_arquivo)
      if (auto bytes = arquivos.ler(caminho))
        t.capa = std::make_shared<const std::vector<uint8_t>>(bytes->begin(), bytes->end());
  }
  return t;
}

uint64_t ler_depois(const std::optional<std::string>& valor) {
  constexpr uint64_t padrao = 2500;
  if (!valor) return padrao;
  std::string_view t = *valor;
  // std::from_chars rejects a plus sign, so one is removed: "+500" gives 500, while "++500" and
  // "-5" fall back to the default.
  if (!t.empty() && t.front() == '+') t.remove_prefix(1);
  if (t.empty()) return padrao;
  uint64_t v = 0;
  const auto [fim, erro] = std::from_chars(t.data(), t.data() + t.size(), v);
  if (erro != std::errc() || fim != t.data() + t.size()) return padrao;
  return v;
}

std::vector<std::pair<double, double>> ler_cliques(std::string_view valor) {
  std::vector<std::pair<double, double>> cliques;
  // For "10,20;;30,x" the result is (10, 20) and (30, 0): the empty part has no comma, and "x" is
  // not a number. Only the first comma splits, so "1,2,3" gives (1, 0).
  while (true) {
    const size_t fim = valor.find(';');
    const std::string_view parte = valor.substr(0, fim);
    if (const size_t virgula = parte.find(','); virgula != std::string_view::npos)
      cliques.emplace_back(decimal(parte.substr(0, virgula)), decimal(parte.substr(virgula + 1)));
    if (fim == std::string_view::npos) break;
    valor.remove_prefix(fim + 1);
  }
  return cliques;
}

std::optional<uint8_t> ler_card(const std::optional<std::string>& valor) {
  if (!valor) return std::nullopt;
  if (*valor == "tela") return 0;
  if (*valor == "widget") return 1;
  if (*valor == "letra") return 2;
  return std::nullopt;
}

GanchosView ler_ganchos(plataforma::Ambiente& ambiente, plataforma::Arquivos& arquivos) {
  GanchosView g;
  g.tempos = ambiente.obter("PRAVEX_VIEW_TEMPOS").has_value();
  if (!ambiente.obter("PRAVEX_TESTE")) return g;
  if (auto caminho = ambiente.obter("PRAVEX_VIEW_ESTADO")) {
    auto tamanho = arquivos.tamanho(*caminho);
    if (tamanho && *tamanho <= limite_arquivo)
      if (auto conteudo = arquivos.ler(*caminho)) g.teste = ler_estado_teste(*conteudo, arquivos);
  }
  // Capture, delay and clicks need a test state that loaded; the card below does not.
  if (g.teste) {
    g.teste->captura = ambiente.obter("PRAVEX_VIEW_CAPTURA");
    g.teste->depois_ms = ler_depois(ambiente.obter("PRAVEX_VIEW_DEPOIS"));
    if (auto c = ambiente.obter("PRAVEX_VIEW_CLIQUE")) g.cliques = ler_cliques(*c);
  }
  g.card = ler_card(ambiente.obter("PRAVEX_VIEW_CARD"));
  return g;
}

}  // namespace modo_view
