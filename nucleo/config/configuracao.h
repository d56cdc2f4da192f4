#pragma once
// config.json: one JSON object with its keys sorted, loaded once over the
// built-in defaults, repaired and migrated, and written back whole.
#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "nucleo/config/campos.h"
#include "nucleo/json/escrita.h"
#include "nucleo/plataforma/sistema.h"

namespace config {

// Always a JSON object (nlohmann keeps keys sorted by bytes).
using Configuracao = json::Valor;

// The seven band keys of `eq`, in the equalizer's band order.
inline constexpr std::array<std::string_view, 7> bandas_eq = {"subgraves", "graves",   "medgraves", "medios",
                                                              "medagudos", "presenca", "agudos"};

// The data folder joined with config.json.
std::string caminho_config(const plataforma::Ambiente& ambiente);

// The default document, before repair.
Configuracao padrao();
// The default global hot key `atalho` (Ctrl + Alt + D) as padrao() holds it.
json::Valor atalho_padrao();

// What is on disk: no file, a file that is not a readable JSON object, an
// object some of whose members could not be read (left out of `documento`,
// named in `ilegiveis`), or the document it holds. Only a regular file of
// at most a few MiB is read; `motivo` says why anything else was not.
struct LeituraConfig {
  enum class Estado { ausente, ilegivel, parcial, valido } estado = Estado::ausente;
  Configuracao documento = Configuracao::object();
  std::vector<std::string> ilegiveis;
  std::string motivo;
};
LeituraConfig ler_arquivo(plataforma::Arquivos& arquivos, const std::string& caminho);
// Reads, merges over the defaults, repairs and migrates. Never fails: a
// missing, unreadable, non-JSON or non-object file gives the defaults, a
// member that cannot be read its own default.
Configuracao carregar(plataforma::Arquivos& arquivos, const std::string& caminho);

// One `extras` entry rebuilt as {alvo, mudo}; nothing when it is no object.
std::optional<json::Valor> ler_canal_extra(const json::Valor& entrada);

// The structured keys, each as the document holds it; a missing key reads
// as JSON null (the readers take anything but their own shape as absent).
const json::Valor& lista_canais(const Configuracao& c);
const json::Valor& lista_extras(const Configuracao& c);
const json::Valor& mapa_nomes(const Configuracao& c);
const json::Valor& mapa_caminhos(const Configuracao& c);
const json::Valor& atalho(const Configuracao& c);
const json::Valor& janela(const Configuracao& c);
const json::Valor& celulares_confiaveis(const Configuracao& c);
const json::Valor& secao_display(const Configuracao& c);
const json::Valor& layout_inicio(const Configuracao& c);
// `eq_ligado_inicio`: the equalizer switched on for this start-up.
bool eq_ligado_inicio(const Configuracao& c);
// Takes `mudo_reinicio` (the mutes a restart left behind) out of the document.
std::optional<json::Valor> tirar_mudo_reinicio(Configuracao& c);
void definir_atalho(Configuracao& c, json::Valor atalho);
void definir_layout_inicio(Configuracao& c, json::Valor layout);
void definir_janela(Configuracao& c, json::Valor janela);
void definir_celulares_confiaveis(Configuracao& c, json::Valor lista);
// The `display` section, made an object should anything have broken that.
json::Valor& display_mut(Configuracao& c);
// The `eq` object, made one should anything have broken that; likewise the
// `nomes` and `caminhos` maps and the `canais` array.
json::Valor& eq_mut(Configuracao& c);
json::Valor& nomes_mut(Configuracao& c);
json::Valor& caminhos_mut(Configuracao& c);
json::Valor& canais_mut(Configuracao& c);

bool som_mudo(const Configuracao& c);
bool extra_mudo(const Configuracao& c, std::size_t indice);
bool eq_ligado(const Configuracao& c);
std::map<std::string, double> ganhos_eq(const Configuracao& c);
std::vector<std::pair<std::string, bool>> canais_extras(const Configuracao& c);
// The `extras` array; loading guarantees it is one.
json::Valor& extras_mut(Configuracao& c);

}  // namespace config
