/*
 * Serves exact-length reads of standard input from one process-wide buffered reader, and sends
 * messages as whole frames on standard output. The two directions take separate locks, so a reader
 * blocked on the pipe never holds up a sender.
 */
#include "app/widget/entrada_saida.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <mutex>

namespace app::widget {

namespace {

std::mutex trava_saida;

}  // namespace

bool LeitorEntrada::ler(char* destino, std::size_t n) {
  std::lock_guard l(trava_);
  while (n > 0) {
    if (inicio_ == fim_) {
      // A large piece (a cover) goes straight to its place.
      const bool direto = n >= bytes_.size();
      const ssize_t r = ::read(fd_, direto ? destino : bytes_.data(), direto ? n : bytes_.size());
      if (r < 0 && errno == EINTR) continue;
      // On failure, bytes already copied to destino stay consumed, so the caller cannot retry the
      // same piece.
      if (r <= 0) return false;
      const auto lidos = static_cast<std::size_t>(r);
      if (direto) {
        destino += lidos;
        n -= lidos;
        continue;
      }
      inicio_ = 0;
      fim_ = lidos;
    }
    const std::size_t k = std::min(n, fim_ - inicio_);
    std::memcpy(destino, bytes_.data() + inicio_, k);
    inicio_ += k;
    destino += k;
    n -= k;
  }
  return true;
}

bool ler_entrada(char* destino, std::size_t n) {
  static LeitorEntrada entrada(STDIN_FILENO);
  return entrada.ler(destino, n);
}

void enviar_ao_app(const json::Valor& mensagem) {
  const std::string quadro = ::widget::montar_quadro(mensagem);
  // Held over the whole loop: a write may take only part of the frame, and another thread's frame
  // must not land in between.
  std::lock_guard l(trava_saida);
  std::size_t escritos = 0;
  while (escritos < quadro.size()) {
    const ssize_t r = ::write(STDOUT_FILENO, quadro.data() + escritos, quadro.size() - escritos);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return;
    escritos += static_cast<std::size_t>(r);
  }
}

}  // namespace app::widget
