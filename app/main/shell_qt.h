#pragma once
// The shell on Linux: verbs become the desktop's default handler (URLs and
// documents) or a program started directly, never through a command
// interpreter; also the work area and the destruction of a window.
#include <QWindow>

#include "nucleo/plataforma/janelas.h"
#include "nucleo/plataforma/shell.h"

namespace app::main {

class ShellLinux final : public plataforma::Shell {
 public:
  // "open" or "": a URL or a document goes to the desktop's handler (XDG), an
  // executable file or a command on PATH is started with the parameters
  // split into arguments, a desktop entry as the desktop starts it.
  // "runas" starts the program the same way: Linux has no elevation verb.
  // Other verbs have no handler. Results follow the shell's codes: above 32
  // is success, 2 file not found, 5 access denied, 31 no handler.
  int64_t executar(const std::string& verbo, const std::string& arquivo, const std::optional<std::string>& parametros,
                   const std::optional<std::string>& pasta, int mostrar) override;
  // Detached: the program outlives us and is never waited for. The program
  // is an executable file, a command on PATH or a desktop entry (its file,
  // or its id with or without ".desktop"), which starts as its Exec line
  // says, the arguments left out. The Windows sound panel's recording tab
  // ("control" "mmsys.cpl,,1") is the desktop's sound settings, and a folder
  // shown with a file selected ("explorer" "/select,<file>") is the file's
  // folder opened by the desktop.
  bool iniciar_processo(const std::string& programa, const std::vector<std::string>& argumentos) override;
  // An executable file, a command found on PATH, or a desktop entry whose
  // program is found.
  bool programa_disponivel(const std::string& programa) override;
  // Downloads are Linux programs or documents, never Windows installers.
  bool instalador_windows() const override { return false; }
  // An ELF file or a "#!" script, given its owner's execute permission.
  bool preparar_programa(const std::string& arquivo) override;
};

// The work area of the screen that holds the focused window (else the
// primary screen's), in physical pixels of the virtual desktop.
plataforma::Retangulo area_de_trabalho();

// Releases the window's platform resources; 1 on success, 0 without a window.
int destruir_janela(QWindow* janela);

}  // namespace app::main
