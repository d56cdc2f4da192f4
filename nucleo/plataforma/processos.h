#pragma once
// Process inspection: executable path, command line, owner, the process
// snapshot, the foreground window's process and the top-level windows with
// what the application listing needs of them. Every answer may be absent
// (a process that is gone, of another user, or elevated). Also the trim of
// the program's own working set.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace plataforma {

struct EntradaProcesso {
  uint32_t pid = 0;
  std::string exe;  // the snapshot's file name field, as given
};

// A top-level window, in EnumWindows order (topmost first).
struct JanelaTopo {
  uint64_t id = 0;
  uint32_t pid = 0;
  bool visivel = true;
  std::string titulo;
  bool tem_dono = false;
  bool ferramenta = false;  // WS_EX_TOOLWINDOW
  // Processes of its child windows, in EnumChildWindows order.
  std::vector<uint32_t> pids_filhos;
};

class Processos {
 public:
  virtual ~Processos() = default;
  // QueryFullProcessImageNameW (Win32 form).
  virtual std::optional<std::string> caminho_imagem(uint32_t pid) = 0;
  // The command line from the process's parameters; absent when its memory
  // cannot be read.
  virtual std::optional<std::string> linha_comando(uint32_t pid) = 0;
  // The owner's SID bytes (TokenUser).
  virtual std::optional<std::vector<uint8_t>> sid_dono(uint32_t pid) = 0;
  // CreateToolhelp32Snapshot; absent when no snapshot can be taken.
  virtual std::optional<std::vector<EntradaProcesso>> instantaneo() = 0;
  virtual uint32_t processo_atual() = 0;
  // The process of GetForegroundWindow; absent when there is no window.
  virtual std::optional<uint32_t> processo_janela_frente() = 0;
  virtual std::vector<JanelaTopo> janelas() = 0;
  // The parent of a process; none when the system does not tell (the other
  // system's stand-in never does).
  virtual std::optional<uint32_t> processo_pai(uint32_t) { return std::nullopt; }
  // EmptyWorkingSet of the current process; a failure is ignored.
  virtual void aparar_memoria() = 0;
};

}  // namespace plataforma
