#pragma once
// Applications behind processes and windows: the process record, the owner,
// and the top-level windows that count as the user's applications.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "nucleo/plataforma/processos.h"

namespace apps {

struct IdentidadeProcesso {
  std::string identidade;
  std::optional<std::string> caminho;
};

// identity -> executable path (the first one stored stays), by identity bytes.
using MapaJanelas = std::map<std::string, std::optional<std::string>>;

// Executables of the shell and of this program, never the user's
// applications. The running program's own name counts beside "pravex.exe".
class ExclusaoShell {
 public:
  explicit ExclusaoShell(plataforma::Processos& p);
  bool contem(const std::string& nome_exe) const;

 private:
  std::optional<std::string> proprio_;
};

std::optional<IdentidadeProcesso> identificar_processo(plataforma::Processos& p, uint32_t pid);
std::optional<std::vector<uint8_t>> sid_dono(plataforma::Processos& p, uint32_t pid);

// One step of the top-level window enumeration; true: go on.
bool visitar_janela(plataforma::Processos& p, const ExclusaoShell& exclusao, const plataforma::JanelaTopo& janela,
                    MapaJanelas& mapa);
// One child window of a Store application's frame: false when its process is
// not the frame host, with that process's record in `achado`.
bool visitar_filho_quadro(plataforma::Processos& p, uint32_t pid_filho, uint32_t pid_quadro,
                          std::optional<IdentidadeProcesso>& achado);
// Appends a visible, unowned window whose process runs `nome_exe`; true.
bool coletar_janelas_exe(plataforma::Processos& p, const plataforma::JanelaTopo& janela, const std::string& nome_exe,
                         std::vector<plataforma::JanelaTopo>& lista);

// The whole enumeration: every application window's identity and path.
MapaJanelas janelas_de_apps(plataforma::Processos& p, const ExclusaoShell& exclusao);

}  // namespace apps
