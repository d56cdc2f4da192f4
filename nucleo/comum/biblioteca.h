#pragma once
#include <dlfcn.h>

#include <expected>
#include <string>

namespace comum {

// A shared library opened when first needed instead of linked, so that it
// and what it pulls in are mapped only by the runs that use it. It stays
// loaded for the rest of the run (the handle is never closed).
class BibliotecaTardia {
 public:
  // The library by its soname, or the loader's reason.
  static std::expected<BibliotecaTardia, std::string> abrir(const char* soname) {
    void* b = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!b) return std::unexpected(std::string(dlerror()));
    return BibliotecaTardia(b);
  }

  // Points `destino` at the function `nome`; a missing one leaves it null and
  // the library incomplete.
  template <typename F>
  void carregar(F& destino, const char* nome) {
    destino = reinterpret_cast<F>(dlsym(b_, nome));
    completa_ = completa_ && destino;
  }
  // Whether every function asked for was found.
  bool completa() const { return completa_; }

 private:
  explicit BibliotecaTardia(void* b) : b_(b) {}
  void* b_;
  bool completa_ = true;
};

}  // namespace comum
