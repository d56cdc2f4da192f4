#pragma once
// Caches of the pictures the theme drawing code makes for the main window.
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

// Drawn volume pictures, emptied by every theme application and before an
// insertion once it holds 81.
struct CacheAneis {
  std::map<ChaveAnel, app::janela::Imagem> imagens;
};

}  // namespace graficos
