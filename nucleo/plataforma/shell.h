#pragma once
// The shell: performing a verb on a file (open, runas, or the default verb)
// and starting a program with arguments.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace plataforma {

class Shell {
 public:
  virtual ~Shell() = default;
  // The shell's own result: above 32 is success (5 is access denied).
  // An empty verb is the file's default verb.
  virtual int64_t executar(const std::string& verbo, const std::string& arquivo,
                           const std::optional<std::string>& parametros, const std::optional<std::string>& pasta,
                           int mostrar) = 0;
  // Starts a program with its arguments; its handles are closed at once.
  virtual bool iniciar_processo(const std::string& programa, const std::vector<std::string>& argumentos) = 0;
  // Whether the system can start a program named so other than by a file
  // path ending in ".exe" or ".lnk" (an executable file, a command found on
  // the program search path, a desktop entry); the Windows shell names
  // programs by those files only.
  virtual bool programa_disponivel(const std::string& /*programa*/) { return false; }
  // Whether a downloaded update is a Windows installer: saved under the
  // installer's name and run with its switches, as the Windows shell does.
  // Elsewhere the file keeps the name its address gives and runs only when
  // preparar_programa finds a program of this system.
  virtual bool instalador_windows() const { return true; }
  // Whether the file is a program of this system (on Linux an ELF file or a
  // script starting with "#!"), then made executable; false for any other
  // file, which the desktop opens with the handler for its type.
  virtual bool preparar_programa(const std::string& /*arquivo*/) { return false; }
};

}  // namespace plataforma
