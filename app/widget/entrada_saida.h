#pragma once
// The widget process's ends of the pipe: the host's frames read from
// standard input, its own frames written to standard output.
#include <array>
#include <cstddef>
#include <mutex>

#include "nucleo/widget/pipe.h"

namespace app::widget {

// Exact reads of a descriptor through a buffer. A message arrives as a few
// pieces (two lengths, its text, its payload): one read takes whatever the
// pipe holds and the pieces are served from it, so a message costs one system
// call instead of one per piece. A read returns as soon as anything is
// there, so nothing waits for more than the pipe has.
class LeitorEntrada {
 public:
  explicit LeitorEntrada(int fd) : fd_(fd) {}
  // Exactly n bytes; false at the end of input or on an error.
  bool ler(char* destino, std::size_t n);

 private:
  int fd_;
  std::mutex trava_;
  std::array<char, 64 * 1024> bytes_{};
  std::size_t inicio_ = 0, fim_ = 0;
};

// Reads exactly n bytes of standard input; false at its end or on an error.
bool ler_entrada(char* destino, std::size_t n);

// One frame of a message to the host on standard output (JSON length, a zero
// payload length, the JSON text), written under a lock and flushed; write
// errors are not reported.
void enviar_ao_app(const json::Valor& mensagem);

}  // namespace app::widget
