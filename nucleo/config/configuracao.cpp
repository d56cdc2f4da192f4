/*
 * Builds the settings document from config.json and gives access to its structured keys.
 * ler_arquivo sorts what is on disk into four states; carregar uses only the document from that,
 * fills absent top-level keys from padrao, then repairs the channel, equalizer and display
 * sections and applies the one-time theme change. After loading, the const readers leave the
 * document alone, while the functions ending in _mut first create or reset a key of the wrong
 * shape.
 */
#include "nucleo/config/configuracao.h"

#include <algorithm>
#include <cmath>

#include "nucleo/comum/caminho.h"
#include "nucleo/comum/numeros.h"
#include "nucleo/config/campos.h"
#include "nucleo/config/pasta.h"
#include "nucleo/display/estado.h"
#include "nucleo/json/tolerante.h"
#include "nucleo/json/valores.h"

namespace config {

namespace {

constexpr std::size_t canais_fixos = 4;
constexpr std::size_t max_extras = 4;
constexpr double ganho_maximo = 12.0;
// A settings document is a few KiB; anything far larger is not ours.
constexpr uint64_t tamanho_maximo = 4u << 20;

double numero_ou_zero(const json::Valor& obj, std::string_view chave) {
  const auto* v = json::membro(obj, chave);
  return v && v->is_number() ? v->get<double>() : 0.0;
}

// Rounded to the nearest half dB (ties to even on the doubled value), then
// clamped: 3.3 → 3.5, 0.25 → 0.0, 0.75 → 1.0, -20 → -12.0.
double ganho_reparado(double g) {
  // Clamping comes last and the limit is itself a multiple of 0.5, so the result stays on the
  // grid: 12.4 doubles to 24.8, rounds to 25, halves to 12.5 and ends at 12.0.
  return std::clamp(numeros::arredondar_par(g * 2.0) / 2.0, -ganho_maximo, ganho_maximo);
}

// Gives exactly four entries: ["master"] gains three "nenhum", a non-array becomes four of them, a
// fifth entry is cut. Kept entries are not type-checked.
json::Valor reparar_canais(const json::Valor& v) {
  json::Valor r = json::Valor::array();
  if (v.is_array())
    for (std::size_t i = 0; i < v.size() && i < canais_fixos; ++i) r.push_back(v[i]);
  while (r.size() < canais_fixos) r.push_back("nenhum");
  return r;
}

json::Valor reparar_extras(const json::Valor& v) {
  json::Valor r = json::Valor::array();
  if (!v.is_array()) return r;
  for (const auto& e : v) {
    // The limit counts accepted entries, not those read: with one non-object among five, the other
    // four are all kept.
    if (r.size() == max_extras) break;
    if (auto x = ler_canal_extra(e)) r.push_back(std::move(*x));
  }
  return r;
}

json::Valor reparar_eq(const json::Valor& v) {
  json::Valor velho = v.is_object() ? v : json::Valor::object();
  // The older three-band set: its bass stands for the new sub-bass and the
  // mean of its upper two bands for the new presence band.
  if (!velho.contains("subgraves") && (velho.contains("graves") || velho.contains("agudos"))) {
    // The old bass also keeps its own band: graves at 4.3 ends as 4.5 in both. Once subgraves
    // exists, a later load skips this step.
    velho["subgraves"] = numero_ou_zero(velho, "graves");
    velho["presenca"] = (numero_ou_zero(velho, "medagudos") + numero_ou_zero(velho, "agudos")) / 2.0;
  }
  // Starting from an empty object drops every member other than ligado and the seven bands.
  json::Valor novo = json::Valor::object();
  novo["ligado"] = json::verdadeiro(json::membro(velho, "ligado"));
  for (const auto banda : bandas_eq) novo[std::string(banda)] = ganho_reparado(numero_ou_zero(velho, banda));
  return novo;
}

}  // namespace

std::string caminho_config(const plataforma::Ambiente& ambiente) {
  return caminho::juntar(pasta_dados(ambiente), "config.json");
}

Configuracao padrao() {
  // The plain settings come from their record; the structured keys follow.
  Configuracao c = documento_ajustes(Ajustes{});
  c["canais"] = {"master", "nenhum", "nenhum", "nenhum"};
  c["extras"] = json::Valor::array();
  c["nomes"] = json::Valor::object();
  c["caminhos"] = json::Valor::object();
  c["janela"] = nullptr;
  c["mobile_confiaveis"] = json::Valor::array();
  c["atalho"] = atalho_padrao();
  c["eq"] = {{"ligado", false}, {"graves", 0.0}, {"medios", 0.0}, {"agudos", 0.0}};
  c["display"] = display::config_padrao();
  return c;
}

json::Valor atalho_padrao() { return {{"mods", uint64_t{3}}, {"vk", uint64_t{68}}, {"texto", "Ctrl + Alt + D"}}; }

// Only a file that does not exist counts as absent; other read errors give ilegivel with their
// text. carregar discards the state, so a caller that needs it must call this itself.
LeituraConfig ler_arquivo(plataforma::Arquivos& arquivos, const std::string& caminho) {
  using Estado = LeituraConfig::Estado;
  auto texto = arquivos.ler_documento(caminho, tamanho_maximo);
  if (!texto) {
    if (texto.error().tipo == plataforma::ErroArquivo::nao_existe) return {};
    return {Estado::ilegivel, {}, {}, std::move(texto.error().texto)};
  }
  auto doc = json::ler_objeto_tolerante(*texto);
  // The empty braces make documento JSON null here, not the struct's default object; the fill loop
  // in carregar turns it into an object on its first assignment.
  if (!doc) return {Estado::ilegivel, {}, {}, {}};
  const auto estado = doc->ilegiveis.empty() ? Estado::valido : Estado::parcial;
  return {estado, std::move(doc->documento), std::move(doc->ilegiveis), {}};
}

Configuracao carregar(plataforma::Arquivos& arquivos, const std::string& caminho) {
  const Configuracao arquivo = ler_arquivo(arquivos, caminho).documento;
  Configuracao c = arquivo;
  // Filling covers top-level keys alone. A key the file has is kept whatever its value, null
  // included, so members missing inside a section are left to that section's own repair.
  const Configuracao padroes = padrao();
  for (const auto& [chave, valor] : padroes.items())
    if (!c.contains(chave)) c[chave] = valor;

  c["canais"] = reparar_canais(c["canais"]);
  for (const char* chave : {"nomes", "caminhos"})
    if (!c[chave].is_object()) c[chave] = json::Valor::object();
  c["extras"] = reparar_extras(c["extras"]);
  // An older file gets the program's own theme exactly once. The flag is
  // read as the file has it: missing there means not yet applied, though the
  // record's default (what a loaded document holds) is true.
  if (!json::verdadeiro(json::membro(arquivo, chave_ajuste(&Ajustes::tema_pravex_aplicado))))
    definir_ajuste(c, &Ajustes::tema, Ajustes{}.tema);
  definir_ajuste(c, &Ajustes::tema_pravex_aplicado, true);
  c["eq"] = reparar_eq(c["eq"]);
  // Taken from the file's copy, not from c, where a missing section has already been filled with
  // the defaults; the normalizer gets JSON null for it instead.
  const auto* d = json::membro(arquivo, "display");
  c["display"] = display::normalizar_config(d ? *d : json::Valor());
  return c;
}

std::optional<json::Valor> ler_canal_extra(const json::Valor& entrada) {
  if (!entrada.is_object()) return std::nullopt;
  const auto* alvo = json::membro(entrada, "alvo");
  return json::Valor{{"alvo", alvo ? json::texto_valor(alvo) : std::string("nenhum")},
                     {"mudo", json::verdadeiro(json::membro(entrada, "mudo"))}};
}

namespace {

// The static null outlives the call, so a reference to it stays valid; any other result points
// into c and lasts only as long as that member.
const json::Valor& membro_ou_nulo(const Configuracao& c, std::string_view chave) {
  static const json::Valor nulo;
  const auto* v = json::membro(c, chave);
  return v ? *v : nulo;
}

// A missing key is added as null and then becomes an empty object; a value of another type is
// discarded, not converted.
json::Valor& objeto_mut(Configuracao& c, const char* chave) {
  auto& v = c[chave];
  if (!v.is_object()) v = json::Valor::object();
  return v;
}

}  // namespace

const json::Valor& lista_canais(const Configuracao& c) { return membro_ou_nulo(c, "canais"); }
const json::Valor& lista_extras(const Configuracao& c) { return membro_ou_nulo(c, "extras"); }
const json::Valor& mapa_nomes(const Configuracao& c) { return membro_ou_nulo(c, "nomes"); }
const json::Valor& mapa_caminhos(const Configuracao& c) { return membro_ou_nulo(c, "caminhos"); }
const json::Valor& atalho(const Configuracao& c) { return membro_ou_nulo(c, "atalho"); }
const json::Valor& janela(const Configuracao& c) { return membro_ou_nulo(c, "janela"); }
const json::Valor& celulares_confiaveis(const Configuracao& c) { return membro_ou_nulo(c, "mobile_confiaveis"); }
const json::Valor& secao_display(const Configuracao& c) { return membro_ou_nulo(c, "display"); }
const json::Valor& layout_inicio(const Configuracao& c) { return membro_ou_nulo(c, "layout_inicio"); }
bool eq_ligado_inicio(const Configuracao& c) { return json::verdadeiro(json::membro(c, "eq_ligado_inicio")); }

std::optional<json::Valor> tirar_mudo_reinicio(Configuracao& c) {
  const auto it = c.find("mudo_reinicio");
  if (it == c.end()) return std::nullopt;
  json::Valor v = std::move(*it);
  c.erase(it);
  return v;
}

// These setters store the value without checking its shape, and carregar does not repair these
// four keys either, so readers have to check the type themselves.
void definir_atalho(Configuracao& c, json::Valor atalho) { c["atalho"] = std::move(atalho); }
void definir_layout_inicio(Configuracao& c, json::Valor layout) { c["layout_inicio"] = std::move(layout); }
void definir_janela(Configuracao& c, json::Valor janela) { c["janela"] = std::move(janela); }
void definir_celulares_confiaveis(Configuracao& c, json::Valor lista) { c["mobile_confiaveis"] = std::move(lista); }
json::Valor& display_mut(Configuracao& c) { return objeto_mut(c, "display"); }
json::Valor& eq_mut(Configuracao& c) { return objeto_mut(c, "eq"); }
json::Valor& nomes_mut(Configuracao& c) { return objeto_mut(c, "nomes"); }
json::Valor& caminhos_mut(Configuracao& c) { return objeto_mut(c, "caminhos"); }

// A reset gives an empty array, not four entries; the count of four is restored only at load.
json::Valor& canais_mut(Configuracao& c) {
  auto& v = c["canais"];
  if (!v.is_array()) v = json::Valor::array();
  return v;
}

bool som_mudo(const Configuracao& c) { return ler_ajustes(c).som_mudo; }

bool extra_mudo(const Configuracao& c, std::size_t indice) {
  const auto* extras = json::membro(c, "extras");
  if (!extras || !extras->is_array() || indice >= extras->size()) return false;
  return json::verdadeiro(json::membro((*extras)[indice], "mudo"));
}

bool eq_ligado(const Configuracao& c) {
  const auto* eq = json::membro(c, "eq");
  return eq && json::verdadeiro(json::membro(*eq, "ligado"));
}

// All seven bands are present even without an eq section. Values come out as held, with no
// rounding or clamping here.
std::map<std::string, double> ganhos_eq(const Configuracao& c) {
  const auto* eq = json::membro(c, "eq");
  std::map<std::string, double> r;
  for (const auto banda : bandas_eq) r[std::string(banda)] = eq ? numero_ou_zero(*eq, banda) : 0.0;
  return r;
}

// An entry whose alvo is no string still gets a pair, with an empty name, so position i matches
// extra_mudo(c, i).
std::vector<std::pair<std::string, bool>> canais_extras(const Configuracao& c) {
  std::vector<std::pair<std::string, bool>> r;
  const auto* extras = json::membro(c, "extras");
  if (!extras || !extras->is_array()) return r;
  for (const auto& e : *extras) {
    const auto* alvo = json::membro(e, "alvo");
    r.emplace_back(alvo && alvo->is_string() ? alvo->get<std::string>() : std::string(),
                   json::verdadeiro(json::membro(e, "mudo")));
  }
  return r;
}

json::Valor& extras_mut(Configuracao& c) {
  auto& e = c["extras"];
  if (!e.is_array()) e = json::Valor::array();  // the invariant, should a caller ever break it
  return e;
}

}  // namespace config
