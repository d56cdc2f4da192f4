#pragma once
// Waiting for a device node or a socket to appear without looking again on
// a timer: a service reached through a path cannot answer while the path is
// missing, so a search can sleep until the kernel says something was made
// on the way to it.
#include <filesystem>

namespace plataforma::nativo {

// A flag another thread raises to end a wait; readable as a descriptor so a
// poll can wait on it beside what it watches.
class Parada {
 public:
  Parada();
  ~Parada();
  Parada(const Parada&) = delete;
  Parada& operator=(const Parada&) = delete;
  void sinalizar();
  int fd() const { return fd_; }

 private:
  int fd_ = -1;
};

enum class FimVigia {
  ja_existia,  // nothing to wait for
  apareceu,
  parada,     // `parada` was raised first
  sem_vigia,  // no watch could be made: the caller looks on its own timer
};

// Waits until `caminho` exists, watching the deepest of its folders that
// exists and moving down (or back up, when a folder goes) as they change.
FimVigia esperar_caminho(const std::filesystem::path& caminho, const Parada& parada);

}  // namespace plataforma::nativo
