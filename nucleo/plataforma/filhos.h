#pragma once
// Child processes of our own program with pipes on their standard input and
// output (the desktop widget's process). The three ends are separate objects
// so that each can belong to its own thread: the writer owns the input, the
// reader the output, and the waiter the process itself.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace plataforma {

// The child's standard input. Closed when destroyed.
class EntradaFilho {
 public:
  virtual ~EntradaFilho() = default;
  // Writes every byte, going on after interrupted writes; false on any error
  // (the child closed its input, a write of zero bytes).
  virtual bool escrever(const char* dados, std::size_t n) = 0;
};

// The child's standard output. Closed when destroyed.
class SaidaFilho {
 public:
  virtual ~SaidaFilho() = default;
  // Blocks until some bytes come; 0 at the end of output or on an error.
  virtual std::size_t ler(char* destino, std::size_t n) = 0;
};

// The process. Destroying it closes its handles without stopping it.
class Filho {
 public:
  virtual ~Filho() = default;
  // The process has ended and its exit code could be read (a 0 ms wait).
  virtual bool terminou() = 0;
  // Ends it with the exit code; one that has already ended counts as done.
  virtual void terminar(uint32_t codigo) = 0;
};

struct FilhoIniciado {
  std::unique_ptr<Filho> processo;
  std::unique_ptr<EntradaFilho> entrada;
  std::unique_ptr<SaidaFilho> saida;
};

class ProcessosFilhos {
 public:
  virtual ~ProcessosFilhos() = default;
  // Our own executable's path; none when it cannot be found.
  virtual std::optional<std::string> executavel_proprio() = 0;
  // Starts the program with these arguments (no shell), the environment and
  // current folder inherited, no window, stdin and stdout new pipes and
  // stderr appended to `log_erros` (created when missing), or the null
  // device when that cannot be opened. None when it cannot be started.
  virtual std::optional<FilhoIniciado> iniciar(const std::string& programa, const std::vector<std::string>& argumentos,
                                               const std::string& log_erros) = 0;
};

}  // namespace plataforma
