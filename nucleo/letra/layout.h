#pragma once
// A lyric line laid out in a text box: wrapped into lines centred on the
// box's middle row and cut into word pieces, each with its own cropped
// coverage mask, so that readers can colour and animate the words one by one.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "nucleo/letra/fontes.h"
#include "nucleo/letra/glifos.h"

namespace letra {

// One laid-out word (or one character of a word too wide for a line).
struct PecaTexto {
  std::optional<Mascara> mascara;  // none when the piece drew no pixel
  int64_t x = 0;                   // top-left corner of the mask in the box
  int64_t y = 0;
  float base = 0;  // baseline of the piece's line
};

// Lines top to bottom, pieces left to right; empty for a text without words
// or when no face loads. `alinhar`: "esq", "centro", anything else right.
std::vector<PecaTexto> renderizar_texto(CacheFontes& cache, std::string_view familia, bool maiusculas, float larg,
                                        float alt, float tam, std::string_view texto, std::string_view alinhar);

}  // namespace letra
