// Cover and icon bytes from other programs, decoded; what decodes is within
// the size limits and holds exactly its pixels.
#include <cstddef>
#include <cstdint>
#include <span>

#include "nucleo/imagem/decodificar.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, std::size_t n) {
  const auto img = imagem::decodificar(std::span(dados, n));
  if (!img) return 0;
  if (img->largura == 0 || img->altura == 0 || img->largura > imagem::lado_maximo || img->altura > imagem::lado_maximo)
    __builtin_trap();
  if (img->pixels.size() != std::size_t{img->largura} * img->altura * 4) __builtin_trap();
  return 0;
}
