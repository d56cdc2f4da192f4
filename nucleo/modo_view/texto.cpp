/*
 * Measures a label, allocates a coverage mask on whole frame pixels with a margin around it,
 * rasterises the glyphs there and paints the mask onto the frame in one colour. Both drawing
 * functions check size and position before asking the font cache for a face, and leave the frame
 * untouched when no mask can be made. One uses a single face throughout; the other splits the text
 * into runs by face, after shortening it if needed.
 */
#include "nucleo/modo_view/texto.h"

#include <cmath>
#include <string>

#include "nucleo/comum/numeros.h"
#include "nucleo/comum/utf.h"
#include "nucleo/letra/glifos.h"
#include "nucleo/modo_view/desenho.h"

namespace modo_view {

namespace {

// Label sizes come from settings; beyond these a label would need a mask of
// many megabytes, so it is not drawn.
constexpr float tamanho_maximo = 1024;
// Counted in pixels: 2^26 still admits a mask of 8192 x 8192.
constexpr int64_t area_maxima = int64_t{1} << 26;
// A title longer than this cannot show at any frame width; shortening starts
// from this prefix so a huge title costs no quadratic measuring.
constexpr std::size_t caracteres_maximos = 512;
constexpr std::string_view reticencias = "\u2026";

struct Mascara {
  letra::Mascara m;
  // Frame position of the mask's top-left pixel; negative when the margin reaches past the frame's
  // edge.
  int64_t esq = 0, topo = 0;
};

// The label mask: room for the text plus its size around it on every side.
std::optional<Mascara> mascara_rotulo(double inicio, double topo_texto, double w, float tamanho) {
  const auto borda = numeros::saturar<int64_t>(std::ceil(tamanho));
  const int64_t pad = borda + 2;
  const int64_t largura = numeros::saturar<int64_t>(std::ceil(w)) + 2 * borda + 4;
  const int64_t altura = numeros::saturar<int64_t>(1.9 * tamanho) + 2 * borda + 4;
  // Dividing instead of multiplying keeps the area test from overflowing, and the sign checks
  // before it rule out a zero divisor.
  if (largura <= 0 || altura <= 0 || largura > area_maxima / altura) return std::nullopt;
  // The floor drops the fraction of the start, which callers restore in the pen position: a start
  // of 10.4 at size 20 gives esq = 10 - 22 = -12 and a pen at 22.4.
  Mascara r{letra::Mascara(static_cast<std::size_t>(largura), static_cast<std::size_t>(altura)),
            numeros::saturar<int64_t>(std::floor(inicio)) - pad,
            numeros::saturar<int64_t>(std::floor(topo_texto)) - pad};
  return r;
}

void pintar(ImagemPil &quadro, const Mascara &m, uint32_t cor) {
  pintar_mascara(quadro, m.m.bytes, m.m.largura, m.m.altura, m.esq, m.topo, cor);
}

// NaN fails the first comparison, so it is refused too.
bool tamanho_valido(float t) { return t > 0 && t <= tamanho_maximo; }

}  // namespace

void desenhar_texto(letra::CacheFontes &cache, ImagemPil &quadro, double x, double y, std::string_view texto,
                    std::string_view arquivo, float tamanho, uint32_t cor, int alinhamento) {
  if (!tamanho_valido(tamanho) || !std::isfinite(x) || !std::isfinite(y)) return;
  const auto face = letra::carregar_fonte(cache, arquivo, 0);
  if (!face) return;
  const auto [sobe, desce] = letra::medir_altura(*face, tamanho);
  // Centres the ascent-to-descent band on y.
  const double m = std::round(static_cast<double>(sobe - desce) / 2);
  const double w = letra::medir_texto(*face, tamanho, texto);
  if (alinhamento == 1)
    x -= w / 2;
  else if (alinhamento != 0)
    x -= w;
  auto mascara = mascara_rotulo(x, y + m - 1.3 * tamanho, w, tamanho);
  if (!mascara) return;
  letra::rasterizar_glifos(mascara->m, *face, tamanho, texto, static_cast<float>(x - static_cast<double>(mascara->esq)),
                           static_cast<float>(y + m - static_cast<double>(mascara->topo)));
  pintar(quadro, *mascara, cor);
}

void desenhar_texto_fallback(letra::CacheFontes &cache, ImagemPil &quadro, std::string_view texto, double x, double y,
                             std::string_view arquivo, float tamanho, uint32_t cor, double largura_maxima) {
  if (!tamanho_valido(tamanho) || !std::isfinite(x) || !std::isfinite(y)) return;
  const auto face = letra::carregar_fonte(cache, arquivo, 0);
  if (!face) return;
  const auto largura = [&](std::string_view t) {
    return static_cast<double>(letra::medir_trechos(letra::fontes_por_caractere(cache, t, face), tamanho));
  };
  std::string final(texto);
  if (largura(final) > largura_maxima) {
    if (utf::contar_caracteres(final) > caracteres_maximos) final = utf::prefixo_caracteres(final, caracteres_maximos);
    auto n = utf::contar_caracteres(final);
    // Tests the width with the ellipsis included and stops unmeasured at 4 characters, so the
    // result can still exceed the maximum.
    while (n >= 5 && largura(final + std::string(reticencias)) > largura_maxima) {
      --n;
      final = utf::prefixo_caracteres(final, n);
    }
    final += reticencias;
  }
  const auto trechos = letra::fontes_por_caractere(cache, final, face);
  const double w = letra::medir_trechos(trechos, tamanho);
  const double e = x - w / 2;
  // A fixed share of the size, not face metrics, sets the baseline, so fallback faces cannot shift
  // it: size 50 puts it 17 below y.
  const double base = y + 0.34 * tamanho;
  auto mascara = mascara_rotulo(e, base - 1.3 * tamanho, w, tamanho);
  if (!mascara) return;
  auto pena = static_cast<float>(e - static_cast<double>(mascara->esq));
  const auto linha = static_cast<float>(base - static_cast<double>(mascara->topo));
  for (const auto &t : trechos) {
    // A run without a face leaves no gap, since the pen does not advance.
    if (!t.fonte) continue;
    letra::rasterizar_glifos(mascara->m, *t.fonte, tamanho, t.texto, pena, linha);
    pena += letra::medir_texto(*t.fonte, tamanho, t.texto);
  }
  pintar(quadro, *mascara, cor);
}

}  // namespace modo_view
