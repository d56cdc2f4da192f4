#pragma once
// Caches of the pictures the theme drawing code makes for the main window.
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <tuple>

#include "app/janela/tipos_raiz.h"

namespace graficos {

struct ChaveAnel {
  uint32_t tamanho = 0;
  int32_t nivel = 0;
  bool vivo = false;
  bool mudo = false;  // counts only in the slider style
  std::optional<int32_t> pot;
  bool deslizante = false;
  friend auto operator<=>(const ChaveAnel&, const ChaveAnel&) = default;
};

// Drawn volume pictures, emptied by every theme application. A drag or a
// phone's slider walks through every level of one ring, so the cache holds
// whole sweeps: it is bounded by its pictures' bytes, and the picture used
// longest ago goes first.
struct CacheAneis {
  static constexpr size_t bytes_maximo = size_t{16} << 20;
  struct Entrada {
    app::janela::Imagem imagem;
    uint64_t uso = 0;
  };
  std::map<ChaveAnel, Entrada> imagens;
  size_t bytes = 0;
  uint64_t relogio = 0;
};

}  // namespace graficos
