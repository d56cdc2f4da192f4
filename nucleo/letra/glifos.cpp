/*
 * Measures and draws text with one shared pen walk: each character becomes a glyph, the kerning
 * with the glyph before it moves the pen, and then its advance does, both passing through
 * `arredondar_avanco`. The drawing and measuring loops must stay in step, because a caller that
 * draws several runs places the next one by the measured width of the last. Nothing is kept
 * between calls; the mask belongs to the caller, and later calls add to what it already holds.
 */
#include "nucleo/letra/glifos.h"

#include <algorithm>
#include <cmath>

#include "nucleo/comum/numeros.h"
#include "nucleo/letra/caracteres.h"

namespace letra {

namespace {
// A glyph box past this many pixels is no text anyone draws; such a glyph is
// skipped rather than handed to the rasteriser with absurd coordinates.
constexpr int64_t lado_maximo_glifo = int64_t{1} << 16;

// Pixels per font unit: at 2048 units per em and a size of 32 the factor is 1/64, so an advance of
// 1024 units is 16 pixels.
float escala(const FonteCarregada& face, float tamanho) { return tamanho / static_cast<float>(face.unidades_em()); }
}  // namespace

float arredondar_avanco(const FonteCarregada& face, float valor) { return face.variavel() ? valor : std::round(valor); }

float medir_texto(const FonteCarregada& face, float tamanho, std::string_view texto) {
  const float s = escala(face, tamanho);
  float largura = 0;
  uint32_t anterior = 0;
  bool primeiro = true;
  for (std::size_t i = 0; i < texto.size();) {
    const uint32_t g = face.glifo(proximo_caractere(texto, i));
    // The first glyph has no left neighbour. Without the flag, the initial 0 in `anterior` would
    // be taken for the missing glyph and kerned against.
    if (!primeiro) largura += arredondar_avanco(face, static_cast<float>(face.kerning(anterior, g)) * s);
    largura += arredondar_avanco(face, static_cast<float>(face.avanco(g)) * s);
    anterior = g;
    primeiro = false;
  }
  return largura;
}

float medir_trechos(const std::vector<TrechoFonte>& trechos, float tamanho) {
  float largura = 0;
  for (const auto& t : trechos)
    if (t.fonte) largura += medir_texto(*t.fonte, tamanho, t.texto);
  return largura;
}

std::pair<int, int> medir_altura(const FonteCarregada& face, float tamanho) {
  const float s = escala(face, tamanho);
  // The descent is negative in font units and is negated before rounding, so -2.25 pixels gives 3.
  return {numeros::saturar<int>(std::ceil(static_cast<float>(face.ascendente()) * s)),
          numeros::saturar<int>(std::ceil(static_cast<float>(-face.descendente()) * s))};
}

void rasterizar_glifos(Mascara& mascara, const FonteCarregada& face, float tamanho, std::string_view texto, float x,
                       float y) {
  const float s = escala(face, tamanho);
  const auto mw = numeros::saturar<int64_t>(static_cast<double>(mascara.largura));
  const auto mh = numeros::saturar<int64_t>(static_cast<double>(mascara.altura));
  float pena = x;
  uint32_t anterior = 0;
  bool primeiro = true;
  for (std::size_t i = 0; i < texto.size();) {
    const uint32_t g = face.glifo(proximo_caractere(texto, i));
    if (!primeiro) pena += arredondar_avanco(face, static_cast<float>(face.kerning(anterior, g)) * s);
    anterior = g;
    primeiro = false;
    // A glyph without an outline draws nothing, yet the pen still moves by its advance at the end
    // of the loop.
    if (const auto c = face.caixa(g)) {
      // Pixel box of the outline with its origin at (pen, y); font units grow
      // upwards, pixels downwards.
      const float tx = std::trunc(pena), fx = pena - tx;
      const float ty = std::trunc(y), fy = y - ty;
      // Whole and fractional parts are kept apart so that rounding acts on a small number. With
      // the pen at 10.6 and a left edge of 0.7 pixels this is 10 + floor(1.3) = 11.
      const auto esq = numeros::saturar<int64_t>(tx + std::floor(fx + static_cast<float>(c->x_min) * s));
      const auto topo = numeros::saturar<int64_t>(ty + std::floor(fy - static_cast<float>(c->y_max) * s));
      const auto dir = numeros::saturar<int64_t>(tx + std::ceil(fx + static_cast<float>(c->x_max) * s));
      const auto baixo = numeros::saturar<int64_t>(ty + std::ceil(fy - static_cast<float>(c->y_min) * s));
      // Only the part of the box inside the mask is rasterised: coverage of a
      // pixel does not depend on the rest, and the mask never grows.
      const int64_t x0 = std::max<int64_t>(esq, 0), y0 = std::max<int64_t>(topo, 0);
      const int64_t x1 = std::min(dir, mw), y1 = std::min(baixo, mh);
      const double lado = std::max(c->x_max - c->x_min, c->y_max - c->y_min) * static_cast<double>(s);
      // Besides the size limit, this stops an infinite or NaN pen from reaching the rasteriser.
      const bool razoavel = lado <= static_cast<double>(lado_maximo_glifo) && std::isfinite(pena) && std::isfinite(y);
      if (razoavel && x0 < x1 && y0 < y1) {
        const int w = static_cast<int>(x1 - x0), h = static_cast<int>(y1 - y0);
        // The origin is given relative to the clipped box and may be negative: a pen at 10.6 with
        // x0 at 11 gives -0.4.
        const auto cob = face.cobertura(g, s, static_cast<double>(pena) - static_cast<double>(x0),
                                        static_cast<double>(y) - static_cast<double>(y0), w, h);
        for (int r = 0; r < h; ++r) {
          auto* linha =
              mascara.bytes.data() + static_cast<std::size_t>(y0 + r) * mascara.largura + static_cast<std::size_t>(x0);
          const auto* fonte = cob.data() + static_cast<std::size_t>(r) * static_cast<std::size_t>(w);
          for (int k = 0; k < w; ++k) {
            if (fonte[k] == 0) continue;
            const double antigo = linha[k];
            // Coverage fills a share of what is still empty, so overlapping glyphs build up
            // without passing 255: 128 over 128 gives 191.75, stored as 192.
            const double novo = std::round(antigo + (255.0 - antigo) * (fonte[k] / 255.0));
            linha[k] = numeros::saturar<uint8_t>(novo);
          }
        }
      }
    }
    pena += arredondar_avanco(face, static_cast<float>(face.avanco(g)) * s);
  }
}

}  // namespace letra
