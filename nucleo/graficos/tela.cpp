// The main window's canvas operations.
#include "nucleo/graficos/tela.h"

#include <algorithm>

#include "nucleo/comum/numeros.h"
#include "nucleo/mostrador/tela.h"

namespace graficos {

namespace {

// Add 0.5, clamp to 0..255, truncate; NaN gives 0.
inline uint8_t byte_meio_acima(float v) { return numeros::saturar<uint8_t>(std::clamp(v + 0.5f, 0.0f, 255.0f)); }

}  // namespace

void misturar_pixel(Tela& tela, size_t x, size_t y, CorRgb cor, float cobertura) {
  if (!(cobertura > 0)) return;
  const size_t i = y * tela.largura + x;
  if (x >= tela.largura || i >= tela.pixels.size()) return;
  PixelTela& p = tela.pixels[i];
  const float c = cobertura, resto = 1 - c;
  p.r = p.r * resto + (cor[0] / 255) * c;
  p.g = p.g * resto + (cor[1] / 255) * c;
  p.b = p.b * resto + (cor[2] / 255) * c;
  p.a = p.a * resto + c;
}

void compor_linha(std::span<PixelTela> destino, std::span<const PixelTela> origem, float opacidade) {
  const size_t n = std::min(destino.size(), origem.size());
  for (size_t i = 0; i < n; ++i) {
    PixelTela& d = destino[i];
    const PixelTela& s = origem[i];
    const float k = s.a * opacidade, resto = 1 - k;
    d.r = d.r * resto + s.r * opacidade;
    d.g = d.g * resto + s.g * opacidade;
    d.b = d.b * resto + s.b * opacidade;
    d.a = d.a * resto + k;
  }
}

// Same kernel, edge rule and pass order as the overlay's blur: one
// implementation serves both.
Tela desfocar(const Tela& tela, float sigma) { return mostrador::desfocar(tela, sigma); }

void desenhar_sombra(const Tela& forma, float escala, size_t largura, size_t altura, std::span<const float> mascara,
                     CorRgb cor, float fator_sigma, float opacidade, std::span<PixelTela> destino) {
  const Tela borrada = desfocar(forma, fator_sigma * escala);
  const size_t n = std::min({largura * altura, borrada.pixels.size(), mascara.size(), destino.size()});
  std::vector<PixelTela> sombra(n);
  for (size_t i = 0; i < n; ++i) {
    const float w = std::min(borrada.pixels[i].a * opacidade, 1.0f) * mascara[i];
    sombra[i] = {cor[0] / 255 * w, cor[1] / 255 * w, cor[2] / 255 * w, w};
  }
  compor_linha(destino.first(n), sombra, 1.0f);
}

ImagemRgba imagem_para_ui(const Tela& tela) {
  ImagemRgba saida;
  saida.largura = numeros::saturar<uint32_t>(static_cast<double>(tela.largura));
  saida.altura = numeros::saturar<uint32_t>(static_cast<double>(tela.altura));
  const size_t total = tela.largura * tela.altura;
  saida.pixels.assign(total * 4, 0);
  const size_t n = std::min(tela.pixels.size(), total);
  for (size_t i = 0; i < n; ++i) {
    const PixelTela& p = tela.pixels[i];
    uint8_t* d = saida.pixels.data() + i * 4;
    if (p.a > 0) {
      d[0] = byte_meio_acima(std::clamp(p.r / p.a, 0.0f, 1.0f) * 255);
      d[1] = byte_meio_acima(std::clamp(p.g / p.a, 0.0f, 1.0f) * 255);
      d[2] = byte_meio_acima(std::clamp(p.b / p.a, 0.0f, 1.0f) * 255);
    }
    d[3] = byte_meio_acima(std::clamp(p.a, 0.0f, 1.0f) * 255);
  }
  return saida;
}

}  // namespace graficos
