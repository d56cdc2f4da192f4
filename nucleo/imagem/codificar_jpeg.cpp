/*
 * Compresses RGB pixels through TurboJPEG and copies the result into a vector, so the library's
 * own buffer never leaves the function.
 */
#include "nucleo/imagem/codificar_jpeg.h"

#include <turbojpeg.h>

#include <new>

#include "nucleo/imagem/decodificar.h"

namespace imagem {

std::optional<std::vector<uint8_t>> codificar_jpeg(std::span<const uint8_t> rgb, uint32_t largura, uint32_t altura,
                                                   int qualidade) {
  // Rows carry no padding: 16 x 8 pixels must be exactly 384 bytes.
  if (largura == 0 || altura == 0 || largura > lado_maximo || altura > lado_maximo ||
      rgb.size() != size_t(largura) * altura * 3 || qualidade < 1 || qualidade > 100)
    return std::nullopt;
  tjhandle tj = tjInitCompress();
  if (!tj) return std::nullopt;
  // Left null, so TurboJPEG allocates the output and tjFree must release it.
  unsigned char* saida = nullptr;
  unsigned long tamanho = 0;
  const int r = tjCompress2(tj, rgb.data(), int(largura), int(largura * 3), int(altura), TJPF_RGB, &saida, &tamanho,
                            TJSAMP_420, qualidade, TJFLAG_ACCURATEDCT);
  std::optional<std::vector<uint8_t>> jpeg;
  // A copy that runs out of memory must still reach both releases below.
  try {
    if (r == 0 && saida) jpeg.emplace(saida, saida + tamanho);
  } catch (const std::bad_alloc&) {
    jpeg.reset();
  }
  tjFree(saida);
  tjDestroy(tj);
  return jpeg;
}

}  // namespace imagem
