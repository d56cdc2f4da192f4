#pragma once
// The View's cover at the sizes its layers ask for, cached by side.
#include <cstddef>
#include <memory>
#include <optional>
#include <unordered_map>

#include "nucleo/imagem/imagem_rgba.h"
#include "nucleo/pil/pil.h"

namespace modo_view {

// Part of the View session's state: the square cover the renderer set (none
// without a cover) and the pictures made from it. The renderer empties
// `por_lado` whenever the cover changes.
struct CapasModoView {
  std::optional<ImagemRgba> capa;
  std::unordered_map<size_t, std::shared_ptr<const ImagemPil>> por_lado;
};

// The cover as an n x n picture (the warm-to-dark placeholder gradient
// without a cover), shared with the cache. A cache past 40 entries is emptied
// before a new one is stored.
std::shared_ptr<const ImagemPil> capa_redimensionada(CapasModoView& estado, size_t n);

}  // namespace modo_view
