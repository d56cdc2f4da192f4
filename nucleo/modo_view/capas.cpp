/*
 * Serves a square cover at a requested side from a cache in the caller's state, resizing the cover
 * or drawing a gradient on a miss. The cache is consulted before the cover, so an entry left from
 * an earlier cover would still be returned.
 */
#include "nucleo/modo_view/capas.h"

#include <algorithm>

#include "nucleo/comum/numeros.h"
#include "nucleo/imagem/redimensionar.h"

namespace modo_view {

namespace {

constexpr size_t entradas_maximas = 40;

// (255, 150, 107) at the top to (42, 22, 80) at the bottom.
ImagemPil gradiente(size_t n) {
  ImagemPil im{std::vector<uint8_t>(n * n * 4), n, n, 4};
  // Mixes linearly from top to bottom: in the middle row of three, green is (150 + 22) / 2 = 86.
  auto canal = [](double b, double topo, double fundo) {
    return numeros::saturar<uint8_t>(std::clamp(numeros::arredondar((1 - b) * topo + b * fundo), 0.0, 255.0));
  };
  for (size_t i = 0; i < n; ++i) {
    // A one-row picture would divide 0 by 0; it takes the top colour.
    const double b = n > 1 ? static_cast<double>(i) / static_cast<double>(n - 1) : 0.0;
    const uint8_t px[4] = {canal(b, 255, 42), canal(b, 150, 22), canal(b, 107, 80), 255};
    for (size_t j = 0; j < n; ++j) std::copy_n(px, 4, im.bytes.data() + (i * n + j) * 4);
  }
  return im;
}

}  // namespace

std::shared_ptr<const ImagemPil> capa_redimensionada(CapasModoView& estado, size_t n) {
  if (auto achada = estado.por_lado.find(n); achada != estado.por_lado.end()) return achada->second;
  std::shared_ptr<const ImagemPil> feita;
  if (estado.capa) {
    const uint32_t lado = numeros::saturar<uint32_t>(static_cast<double>(n));
    ImagemRgba r = imagem::redimensionar(*estado.capa, lado, lado);
    feita = std::make_shared<const ImagemPil>(pil::imagem_de_bytes(std::move(r.pixels), r.largura, r.altura, 4));
  } else {
    feita = std::make_shared<const ImagemPil>(gradiente(n));
  }
  // The test precedes the insert, so the map can reach 41 entries. Clearing drops only the cache's
  // references; pictures already handed out live on with their holders.
  if (estado.por_lado.size() > entradas_maximas) estado.por_lado.clear();
  estado.por_lado.emplace(n, feita);
  return feita;
}

}  // namespace modo_view
