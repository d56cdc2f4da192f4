/*
 * Builds the JSON replies that carry a cover: a base64 JPEG for the phone, and a square palette
 * picture for the display. Both start from the encoded bytes in the media snapshot and answer with
 * id 0 when there is no cover or it cannot be decoded. The phone's reply is computed on each call,
 * while the display's picture is kept in a cache owned by the caller and rebuilt when the cover id
 * changes.
 */
#include "nucleo/capa/respostas.h"

#include <algorithm>
#include <cmath>

#include "nucleo/capa/paleta.h"
#include "nucleo/comum/base64.h"
#include "nucleo/erros/registro.h"
#include "nucleo/imagem/codificar_jpeg.h"
#include "nucleo/imagem/decodificar.h"
#include "nucleo/imagem/redimensionar.h"

namespace capa {
namespace {

constexpr uint32_t lado_celular = 360;
constexpr int qualidade_celular = 82;

// The longer side brought down to 360; at least 1 pixel on the other.
std::pair<uint32_t, uint32_t> tamanho_celular(uint32_t w, uint32_t h) {
  // Small covers keep their size; nothing is enlarged.
  if (w <= lado_celular && h <= lado_celular) return {w, h};
  auto lado = [](uint32_t curto, uint32_t longo) {
    // 1000 x 500 becomes 360 x 180. For 2000 x 2 the short side works out at 0.36 and rounds to 0,
    // which the minimum raises to 1.
    return std::max<uint32_t>(1, uint32_t(std::round(double(curto) * lado_celular / double(longo))));
  };
  if (w >= h) return {lado_celular, lado(h, w)};
  return {lado(w, h), lado_celular};
}

// Drops the alpha byte without blending, so a translucent pixel keeps its stored colour.
std::vector<uint8_t> sem_alfa(const ImagemRgba& img) {
  std::vector<uint8_t> rgb(size_t(img.largura) * img.altura * 3);
  for (size_t i = 0, j = 0; j < rgb.size(); i += 4, j += 3) {
    rgb[j] = img.pixels[i];
    rgb[j + 1] = img.pixels[i + 1];
    rgb[j + 2] = img.pixels[i + 2];
  }
  return rgb;
}

json::Valor sem_capa_display() { return json::Valor{{"capa_id", 0}}; }

}  // namespace

json::Valor get_capa(const std::optional<midia::EstadoMidia>& estado) {
  const json::Valor nada{{"capa_id", 0}, {"jpg", ""}};
  if (!estado || !estado->capa) return nada;
  auto img = imagem::decodificar(*estado->capa, pixels_capa);
  if (!img) return nada;
  const auto [w, h] = tamanho_celular(img->largura, img->altura);
  if (w != img->largura || h != img->altura) img = imagem::redimensionar(*img, w, h);
  const auto jpeg = imagem::codificar_jpeg(sem_alfa(*img), w, h, qualidade_celular);
  // The encoder's output buffer bound: the raw size (at least 4096) + 8192.
  const size_t limite = std::max<size_t>(size_t(w) * h * 3, 4096) + 8192;
  // For 360 x 360 the limit is 388800 + 8192 = 396992 bytes; a larger result is answered as if
  // there were no cover.
  if (!jpeg || jpeg->size() > limite) return nada;
  return json::Valor{{"capa_id", estado->capa_id}, {"jpg", base64::codificar(*jpeg)}};
}

CapaDisplay preparar_capa_display(const ImagemRgba& imagem, uint64_t capa_id) {
  // Centred square, fully opaque.
  const uint32_t lado = std::min(imagem.largura, imagem.altura);
  // 640 x 480 gives a side of 480 starting at column 80, row 0. An odd surplus leaves its extra
  // pixel on the right or at the bottom.
  const uint32_t esquerda = (imagem.largura - lado) / 2, topo = (imagem.altura - lado) / 2;
  ImagemRgba quadrado;
  quadrado.largura = quadrado.altura = lado;
  quadrado.pixels.resize(size_t(lado) * lado * 4);
  for (uint32_t y = 0; y < lado; ++y) {
    const uint8_t* origem = &imagem.pixels[((size_t(topo) + y) * imagem.largura + esquerda) * 4];
    uint8_t* destino = &quadrado.pixels[size_t(y) * lado * 4];
    std::copy(origem, origem + size_t(lado) * 4, destino);
    // Done before the resize, so the resizer is given only opaque pixels.
    for (uint32_t x = 0; x < lado; ++x) destino[x * 4 + 3] = 255;
  }
  const ImagemRgba pequena = imagem::redimensionar(quadrado, lado_display, lado_display);
  std::vector<Rgb> pixels(size_t(lado_display) * lado_display);
  for (size_t i = 0; i < pixels.size(); ++i)
    pixels[i] = {pequena.pixels[i * 4], pequena.pixels[i * 4 + 1], pequena.pixels[i * 4 + 2]};

  const auto paleta = corte_mediano(pixels, cores_display);
  CapaDisplay c;
  c.capa_id = capa_id;
  // Diffusion compares against the full 8-bit palette; the colours are packed to 16 bits only
  // afterwards, in the same order, so the indices stay valid.
  c.indices = difundir(pixels, lado_display, lado_display, paleta);
  // The median cut may return fewer colours than asked for. No index points past the entries
  // filled here.
  for (size_t i = 0; i < paleta.size(); ++i) c.paleta[i] = rgb565(paleta[i]);
  return c;
}

json::Valor get_capa_display(const plataforma::Sistema& sistema, const std::optional<midia::EstadoMidia>& estado,
                             std::optional<CapaDisplay>& cache) {
  if (!estado || !estado->capa) return sem_capa_display();
  // The id alone decides whether the cache is reused; the cover's bytes are not compared.
  if (!cache || cache->capa_id != estado->capa_id) {
    const auto img = imagem::decodificar(*estado->capa, pixels_capa);
    // A failure leaves the cache as it was, so the next request for this cover decodes it, and
    // notes the failure, again.
    if (!img) {
      erros::anotar(sistema, "capa do display: não consegui preparar a imagem");
      return sem_capa_display();
    }
    cache = preparar_capa_display(*img, estado->capa_id);
  }
  // Each palette entry high byte first.
  std::vector<uint8_t> pal;
  pal.reserve(cache->paleta.size() * 2);
  // Entry k lands at bytes 2k and 2k + 1: 0xF81F is sent as F8, 1F.
  for (uint16_t c : cache->paleta) pal.insert(pal.end(), {uint8_t(c >> 8), uint8_t(c & 0xff)});
  return json::Valor{{"capa_id", cache->capa_id},
                     {"w", lado_display},
                     {"h", lado_display},
                     {"pal", base64::codificar(pal)},
                     {"d", base64::codificar(cache->indices)}};
}

}  // namespace capa
