#include "plataforma/linux/vigia_caminho.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace plataforma::nativo {

namespace fs = std::filesystem;

Parada::Parada() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

Parada::~Parada() {
  if (fd_ >= 0) ::close(fd_);
}

void Parada::sinalizar() {
  const uint64_t um = 1;
  if (fd_ >= 0) (void)!::write(fd_, &um, sizeof um);
}

namespace {

// Anything at the path counts, a dangling link as well: its target would
// appear somewhere no watch here sees, so such a path is left to the timer.
bool existe(const fs::path& p) {
  struct stat st {};
  return ::lstat(p.c_str(), &st) == 0;
}

void esvaziar(int fd) {
  alignas(inotify_event) char buf[4096];
  while (::read(fd, buf, sizeof buf) > 0) {
  }
}

}  // namespace

FimVigia esperar_caminho(const fs::path& caminho, const Parada& parada) {
  if (existe(caminho)) return FimVigia::ja_existia;
  if (!caminho.is_absolute() || parada.fd() < 0) return FimVigia::sem_vigia;
  const int in = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  if (in < 0) return FimVigia::sem_vigia;
  constexpr uint32_t mascara = IN_CREATE | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
  FimVigia fim = FimVigia::sem_vigia;
  for (;;) {
    if (existe(caminho)) {
      fim = FimVigia::apareceu;
      break;
    }
    fs::path pasta = caminho.parent_path();
    while (pasta != pasta.root_path() && !existe(pasta)) pasta = pasta.parent_path();
    fs::path proximo = caminho;
    while (proximo.parent_path() != pasta) proximo = proximo.parent_path();
    const int w = ::inotify_add_watch(in, pasta.c_str(), mascara);
    if (w < 0) break;
    // Something made between the look above and the watch is seen here
    // rather than waited for.
    if (!existe(proximo)) {
      pollfd fds[2] = {{in, POLLIN, 0}, {parada.fd(), POLLIN, 0}};
      int r;
      while ((r = ::poll(fds, 2, -1)) < 0 && errno == EINTR) {
      }
      if (r < 0) break;
      if (fds[1].revents != 0) {
        fim = FimVigia::parada;
        break;
      }
    }
    // Whatever changed, the path is looked at again from the top; a folder
    // that went takes its watch with it, so this may fail harmlessly.
    ::inotify_rm_watch(in, w);
    esvaziar(in);
  }
  ::close(in);
  return fim;
}

}  // namespace plataforma::nativo
