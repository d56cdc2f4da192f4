/*
 * Builds the target list in one pass: the audio engine is rescanned, its sessions are merged with
 * the application windows, and the process snapshot is filtered down to plausible background
 * programs. Names and paths are then written into the configuration maps, and the groups are laid
 * out from those maps, so the writing has to come first. One set of used labels is shared by the
 * groups, which keeps applications of the same name apart.
 */
#include "nucleo/apps/escolha.h"

#include <algorithm>
#include <map>
#include <set>
#include <unordered_set>

#include "nucleo/apps/identidade.h"
#include "nucleo/canais/alvo.h"
#include "nucleo/comum/utf.h"
#include "nucleo/processos/processos.h"

namespace apps {

namespace {

using Mapa = std::map<std::string, std::optional<std::string>>;

// Background processes whose names say they are a helper of something else.
constexpr std::array<std::string_view, 19> fragmentos_auxiliares = {
    "helper",   "crashpad",  "crashhandler", "crash_handler", "update",     "service",   "broker",
    "elevat",   "installer", "setup",        "daemon",        "watchdog",   "container", "notifier",
    "reporter", "telemetry", "webview",      "renderer",      "gpu-process"};

constexpr std::size_t max_nome_instantaneo = 260;

// Substring match on lower-case fragments, so `nome` must already be lower-case; "gameupdater.exe"
// contains "update" and counts as a helper.
bool auxiliar(const std::string& nome) {
  return std::any_of(fragmentos_auxiliares.begin(), fragmentos_auxiliares.end(),
                     [&](std::string_view f) { return nome.find(f) != std::string::npos; });
}

// Keeps the first process of each name that passes the filters; a rejected one leaves the name
// open for a later process. The caller must have checked `recursos_exe`, which is dereferenced
// here without a test.
Mapa segundo_plano(const plataforma::Sistema& s, const ExclusaoShell& exclusao, CacheDescricoes& cache,
                   const Mapa& abertos) {
  Mapa mantidos;
  if (!s.processos) return {};
  auto& p = *s.processos;
  std::string windows = "C:\\Windows";
  if (s.ambiente)
    if (auto w = s.ambiente->obter("WINDIR")) windows = *w;
  windows = utf::minusculas(windows);
  const auto meu_sid = sid_dono(p, p.processo_atual());
  auto lista = p.instantaneo();
  if (!lista) return {};
  for (const auto& e : *lista) {
    std::string nome = e.exe.substr(0, std::min(e.exe.find('\0'), max_nome_instantaneo));
    nome = utf::minusculas(nome);
    if (nome.empty() || exclusao.contem(nome) || mantidos.contains(nome)) continue;
    auto caminho = processos::caminho_exe(p, e.pid);
    if (!caminho) continue;
    // If this program's own owner is unknown the test is skipped; if the other process's owner is
    // unknown it differs from ours and the process is dropped.
    if (meu_sid && sid_dono(p, e.pid) != meu_sid) continue;
    if (utf::minusculas(*caminho).starts_with(windows)) continue;
    if (auxiliar(nome)) continue;
    // Last in the chain, since on a cache miss it has to read the file's version data.
    if (!descricao_arquivo(*s.recursos_exe, cache, *caminho) && !nome_conhecido(nome)) continue;
    mantidos.emplace(nome, std::move(caminho));
  }
  Mapa r;
  for (auto& [nome, caminho] : mantidos)
    if (!abertos.contains(nome)) r.emplace(nome, std::move(caminho));
  return r;
}

// Sets mapa[chave] := texto when it differs; true when it changed.
bool gravar_texto(json::Valor& mapa, const std::string& chave, const std::string& texto) {
  // A value of another JSON type is replaced by an empty object, since the lookup and the
  // assignment below need one.
  if (!mapa.is_object()) mapa = json::Valor::object();
  auto it = mapa.find(chave);
  if (it != mapa.end() && it->is_string() && it->get_ref<const std::string&>() == texto) return false;
  mapa[chave] = texto;
  return true;
}

void grupo(std::vector<EntradaAlvo>& l, std::string_view titulo, std::vector<std::string> ids,
           std::unordered_set<std::string>& usados, const std::set<std::string>& com_audio, const MapasApps& mapas,
           bool ordenar) {
  if (ids.empty()) return;
  l.push_back({std::nullopt, std::string(titulo)});
  if (ordenar) {
    std::vector<std::pair<std::string, std::string>> chaves;
    // std::move is only a cast, so the name is computed from `id` before the pair takes the string
    // over.
    for (auto& id : ids) chaves.emplace_back(nome_exibicao_app(mapas, id), std::move(id));
    // Entries with equal names keep the order they came in, which for map keys is by identity.
    std::stable_sort(chaves.begin(), chaves.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    ids.clear();
    for (auto& [_, id] : chaves) ids.push_back(std::move(id));
  }
  for (const auto& id : ids) l.push_back({"app:" + id, rotulo_app(usados, com_audio, mapas, id)});
}

std::vector<std::string> chaves_de(const Mapa& m) {
  std::vector<std::string> l;
  for (const auto& [k, _] : m) l.push_back(k);
  return l;
}

}  // namespace

ListaAlvos listar_alvos_canal(const plataforma::Sistema& s, audio::MotorAudio& motor, json::Valor& nomes,
                              json::Valor& caminhos, const std::array<std::string, 4>& alvos, CacheDescricoes& cache) {
  ListaAlvos r;
  audio::atualizar_sessoes(motor);
  Mapa sessoes;
  for (const auto& sa : motor.sessoes) {
    if (sa.nome == canais::identidade_sistema || sessoes.contains(sa.nome)) continue;
    auto c = motor.caminhos.find(sa.nome);
    sessoes.emplace(sa.nome, c == motor.caminhos.end() ? std::nullopt : std::optional<std::string>(c->second));
  }
  std::set<std::string> com_audio;
  for (const auto& [k, _] : sessoes) com_audio.insert(k);

  Mapa abertos;
  Mapa fundo;
  if (s.processos) {
    const ExclusaoShell exclusao(*s.processos);
    abertos = janelas_de_apps(*s.processos, exclusao);
    // Sessions without a window join the open applications; where both exist, the window's record
    // stays, even if its path is absent.
    for (const auto& [k, v] : sessoes) abertos.try_emplace(k, v);
    if (s.recursos_exe) fundo = segundo_plano(s, exclusao, cache, abertos);
  } else {
    abertos = sessoes;
  }

  // Must run before the groups are built: sorting and labels read `nomes`, so a newly seen
  // application would otherwise be listed under a name derived from its identity.
  if (s.recursos_exe) {
    for (const Mapa* m : {&abertos, &fundo})
      for (const auto& [id, caminho] : *m) {
        if (gravar_texto(nomes, id, nome_amigavel(*s.recursos_exe, cache, id, caminho))) r.config_alterada = true;
        if (caminho && !caminho->empty() && gravar_texto(caminhos, id, *caminho)) r.config_alterada = true;
      }
  }

  const MapasApps mapas{nomes, caminhos};
  std::unordered_set<std::string> usados;
  grupo(r.entradas, "APPS ABERTOS", chaves_de(abertos), usados, com_audio, mapas, true);
  r.entradas.push_back({std::nullopt, "SISTEMA"});
  for (const auto t : canais::tipos_fixos())
    r.entradas.push_back({canais::texto_alvo({t, {}}), std::string(canais::dados_tipo(t).rotulo)});
  grupo(r.entradas, "EM SEGUNDO PLANO", chaves_de(fundo), usados, com_audio, mapas, true);
  std::vector<std::string> fechados;
  for (const auto& alvo : alvos) {
    if (!alvo.starts_with("app:")) continue;
    auto id = alvo.substr(4);
    if (id.empty() || id == canais::identidade_sistema || abertos.contains(id) || fundo.contains(id)) continue;
    if (std::find(fechados.begin(), fechados.end(), id) == fechados.end()) fechados.push_back(std::move(id));
  }
  // Left unsorted, so these follow the order of the channels that chose them.
  grupo(r.entradas, "ESCOLHIDOS (FECHADOS)", std::move(fechados), usados, com_audio, mapas, false);
  return r;
}

}  // namespace apps
