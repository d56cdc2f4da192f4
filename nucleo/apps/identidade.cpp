/*
 * Decides which processes and windows stand for the user's applications. A top-level window is
 * tested, traced to its process, swapped for the hosted process when it is a Store frame, and
 * stored by identity unless excluded. The visitors work like enumeration callbacks: their bool
 * says whether to go on, and results leave through reference parameters.
 */
#include "nucleo/apps/identidade.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "nucleo/processos/processos.h"

namespace apps {

namespace {
// The shell, consoles and this program itself (with its earlier release).
constexpr std::array<std::string_view, 26> lista_shell = {"explorer.exe",
                                                          "applicationframehost.exe",
                                                          "textinputhost.exe",
                                                          "shellexperiencehost.exe",
                                                          "startmenuexperiencehost.exe",
                                                          "searchhost.exe",
                                                          "searchapp.exe",
                                                          "systemsettings.exe",
                                                          "lockapp.exe",
                                                          "taskmgr.exe",
                                                          "pravex.exe",
                                                          "pravexapp.exe",
                                                          "python.exe",
                                                          "pythonw.exe",
                                                          "py.exe",
                                                          "cmd.exe",
                                                          "windowsterminal.exe",
                                                          "conhost.exe",
                                                          "openconsole.exe",
                                                          "widgets.exe",
                                                          "widgetservice.exe",
                                                          "phoneexperiencehost.exe",
                                                          "gamebar.exe",
                                                          "gamebarftserver.exe",
                                                          "smartscreen.exe",
                                                          "securityhealthsystray.exe"};
}  // namespace

// The program's own name is looked up once, here; if that fails, only the fixed list applies.
ExclusaoShell::ExclusaoShell(plataforma::Processos& p) : proprio_(processos::nome_exe(p, p.processo_atual())) {}

// Exact comparison against a list in lower case, so callers must pass the name in lower case.
bool ExclusaoShell::contem(const std::string& nome) const {
  if (proprio_ && nome == *proprio_) return true;
  return std::find(lista_shell.begin(), lista_shell.end(), nome) != lista_shell.end();
}

// A process without a readable name gives nothing; one without a readable path still gives a
// record, with `caminho` absent.
std::optional<IdentidadeProcesso> identificar_processo(plataforma::Processos& p, uint32_t pid) {
  auto nome = processos::nome_exe(p, pid);
  if (!nome) return std::nullopt;
  return IdentidadeProcesso{processos::identidade_app(p, pid, *nome), processos::caminho_exe(p, pid)};
}

// Turns an empty owner into an absent one, so callers have a single failure value to test.
std::optional<std::vector<uint8_t>> sid_dono(plataforma::Processos& p, uint32_t pid) {
  auto s = p.sid_dono(pid);
  if (!s || s->empty()) return std::nullopt;
  return s;
}

// True means keep looking: for children of the frame's own process, and for those whose process
// cannot be identified.
bool visitar_filho_quadro(plataforma::Processos& p, uint32_t pid_filho, uint32_t pid_quadro,
                          std::optional<IdentidadeProcesso>& achado) {
  if (pid_filho == pid_quadro) return true;
  auto r = identificar_processo(p, pid_filho);
  if (!r) return true;
  achado = std::move(r);
  return false;
}

bool visitar_janela(plataforma::Processos& p, const ExclusaoShell& exclusao, const plataforma::JanelaTopo& j,
                    MapaJanelas& mapa) {
  // Hidden, untitled, owned and tool windows are passed over before any process is queried.
  if (!j.visivel || j.titulo.empty() || j.tem_dono || j.ferramenta) return true;
  auto r = identificar_processo(p, j.pid);
  if (!r) return true;
  // Must come before the exclusion test: the frame host is itself on the shell list, so without
  // the swap its hosted applications would be dropped.
  if (r->identidade == "applicationframehost.exe") {
    std::optional<IdentidadeProcesso> hospedado;
    for (uint32_t f : j.pids_filhos)
      if (!visitar_filho_quadro(p, f, j.pid, hospedado)) break;
    // A frame in which no other process was found names no application.
    if (!hospedado) return true;
    r = std::move(hospedado);
  }
  if (exclusao.contem(r->identidade)) return true;
  // With several windows of one application, the first in enumeration order supplies the path.
  mapa.try_emplace(r->identidade, r->caminho);
  return true;
}

// Unlike visitar_janela, this accepts untitled and tool windows. An absent process name compares
// unequal to `nome`, so unreadable processes are left out.
bool coletar_janelas_exe(plataforma::Processos& p, const plataforma::JanelaTopo& j, const std::string& nome,
                         std::vector<plataforma::JanelaTopo>& lista) {
  if (j.visivel && !j.tem_dono && processos::nome_exe(p, j.pid) == nome) lista.push_back(j);
  return true;
}

MapaJanelas janelas_de_apps(plataforma::Processos& p, const ExclusaoShell& exclusao) {
  MapaJanelas mapa;
  for (const auto& j : p.janelas())
    if (!visitar_janela(p, exclusao, j, mapa)) break;
  return mapa;
}

}  // namespace apps
