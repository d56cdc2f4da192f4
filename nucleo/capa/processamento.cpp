#include "nucleo/capa/processamento.h"

#include <algorithm>
#include <cmath>

#include "nucleo/comum/utf.h"
#include "nucleo/graficos/cor.h"
#include "nucleo/imagem/redimensionar.h"

namespace capa {

namespace {

constexpr std::string_view reticencias = "…";

// destino[j] += peso * fonte[j]: one multiply and one add per float
// whatever the vector width, so every build of it gives the same floats; the
// AVX one is used where the processor has it.
__attribute__((target_clones("avx", "default"))) void somar_linha(float* destino, const float* fonte, size_t n,
                                                                  float peso) {
  for (size_t j = 0; j < n; ++j) destino[j] += peso * fonte[j];
}

}  // namespace

ImagemRgba ajustar_proporcao(const ImagemRgba& imagem, uint32_t largura, uint32_t altura) {
  const uint64_t tw = std::max<uint32_t>(largura, 1), th = std::max<uint32_t>(altura, 1);
  const uint64_t w = imagem.largura, h = imagem.altura;
  if (w == 0 || h == 0 || imagem.pixels.size() < w * h * 4) {
    // Nothing to crop: a transparent picture of the size asked for.
    ImagemRgba vazia;
    vazia.largura = static_cast<uint32_t>(tw);
    vazia.altura = static_cast<uint32_t>(th);
    vazia.pixels.assign(tw * th * 4, 0);
    return vazia;
  }
  // Integer products: the image is wider than the target when tw * h < th * w.
  uint64_t cw = w, ch = h;
  if (tw * h < th * w)
    cw = std::max<uint64_t>(tw * h / th, 1);
  else
    ch = std::max<uint64_t>(th * w / tw, 1);
  const uint64_t x0 = (w - cw) / 2, y0 = (h - ch) / 2;
  ImagemRgba recorte;
  recorte.largura = static_cast<uint32_t>(cw);
  recorte.altura = static_cast<uint32_t>(ch);
  recorte.pixels.resize(cw * ch * 4);
  for (uint64_t y = 0; y < ch; ++y)
    std::copy_n(imagem.pixels.data() + ((y0 + y) * w + x0) * 4, cw * 4, recorte.pixels.data() + y * cw * 4);
  return imagem::redimensionar(recorte, static_cast<uint32_t>(tw), static_cast<uint32_t>(th));
}

std::vector<float> desfocar_passada(size_t largura, size_t altura, std::span<const float> nucleo, size_t centro,
                                    std::span<const float> plano, Direcao direcao) {
  std::vector<float> saida(largura * altura * 3);
  if (plano.size() < saida.size() || largura == 0 || altura == 0) return saida;
  const int64_t w = static_cast<int64_t>(largura), h = static_cast<int64_t>(altura);
  const int64_t c = static_cast<int64_t>(std::min(centro, size_t{1} << 40));
  // Each output adds its taps in kernel order, as one loop over the taps per
  // pixel would, so the sums are the same floats; the loops only run the
  // taps outside and whole rows inside, which the compiler vectorises (the
  // media card's background is blurred before the window's first frame).
  if (direcao == Direcao::horizontal) {
    for (int64_t y = 0; y < h; ++y) {
      const float* linha = plano.data() + y * w * 3;
      float* o = saida.data() + y * w * 3;
      for (size_t i = 0; i < nucleo.size(); ++i) {
        const int64_t d = static_cast<int64_t>(i) - c;
        const float k = nucleo[i];
        // Columns x whose source x + d lies inside: [x0, x1).
        const int64_t x0 = std::clamp<int64_t>(-d, 0, w), x1 = std::clamp<int64_t>(w - d, x0, w);
        // Columns past an edge all read the edge pixel.
        const auto repetir = [&](int64_t de, int64_t ate, const float* p) {
          for (int64_t x = de; x < ate; ++x)
            for (int64_t j = 0; j < 3; ++j) o[x * 3 + j] += k * p[j];
        };
        repetir(0, x0, linha);
        somar_linha(o + x0 * 3, linha + (x0 + d) * 3, static_cast<size_t>(x1 - x0) * 3, k);
        repetir(x1, w, linha + (w - 1) * 3);
      }
    }
  } else {
    const size_t n = static_cast<size_t>(w) * 3;
    for (int64_t y = 0; y < h; ++y) {
      float* o = saida.data() + y * w * 3;
      for (size_t i = 0; i < nucleo.size(); ++i) {
        const int64_t sy = std::clamp<int64_t>(y + static_cast<int64_t>(i) - c, 0, h - 1);
        somar_linha(o, plano.data() + sy * w * 3, n, nucleo[i]);
      }
    }
  }
  return saida;
}

std::string encurtar_texto(std::string_view texto, size_t n) {
  if (utf::contar_caracteres(texto) <= n) return std::string(texto);
  std::string curto = n == 0 ? std::string() : utf::prefixo_caracteres(texto, n - 1);
  curto += reticencias;
  return curto;
}

uint32_t cor_por_nome(std::string_view texto) {
  if (texto == "capa") return graficos::cor_rgba(255, 154, 107, 255);
  return graficos::cor_hex(texto);
}

Distancia distancia_segmento(float px, float py, float ax, float ay, float bx, float by) {
  const float ex = bx - ax, ey = by - ay;
  const float L = ex * ex + ey * ey;
  const float t = L > 0 ? std::clamp(((px - ax) * ex + (py - ay) * ey) / L, 0.0f, 1.0f) : 0.0f;
  const float dx = px - (ax + t * ex), dy = py - (ay + t * ey);
  const float q = dx * dx + dy * dy;
  return {std::sqrt(q), q};
}

}  // namespace capa
