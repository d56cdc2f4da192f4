// The widget's cover asset, drawn in software from the cover square.
#include "nucleo/widget/capa.h"

#include <algorithm>
#include <cmath>

#include "nucleo/comum/numeros.h"
#include "nucleo/imagem/redimensionar.h"
#include "nucleo/pil/pil.h"

namespace widget {

namespace {

// Turns a cover picture, or a plain colour when there is none, into one byte payload and a header
// describing it. preparar_capa scales the picture to an even square side, grooves it through
// desenhar_disco for the disc form, then takes each pixel's alpha from cobertura_forma. The same
// coverage function draws the shadow's silhouette, which is blurred, trimmed to its bounding box
// and appended. The payload holds no offsets, so a reader needs the header's sizes and the fixed
// order of the parts.
constexpr int64_t lado_minimo = 8;
// `r` and `m` arrive over the pipe; these bounds keep a bogus request from
// allocating gigabytes. The widget never asks for more than a few hundred.
constexpr int64_t lado_maximo = 4096;
constexpr uint64_t margem_maxima = 2048;
constexpr std::array<uint8_t, 3> cor_espera = {42, 22, 80};
constexpr std::array<uint8_t, 3> cor_rotulo = {235, 235, 240};
constexpr std::array<uint8_t, 3> cor_furo = {18, 14, 22};
constexpr std::array<uint8_t, 3> cor_sombra = {8, 4, 12};

inline double limitar01(double v) { return std::clamp(v, 0.0, 1.0); }

inline uint8_t byte_arredondado(double v) { return numeros::saturar<uint8_t>(std::clamp(std::round(v), 0.0, 255.0)); }

// Grooves, label and hole of the vinyl disc, on the picture's colours.
void desenhar_disco(std::vector<uint8_t>& px, int64_t v) {
  const int64_t b0 = numeros::saturar<int64_t>(0.46 * static_cast<double>(v));
  const int64_t passo = std::max<int64_t>(v / 14, 8);
  const double largura_sulco = static_cast<double>(std::max<int64_t>(v / 110, 2)) / 2;
  std::vector<double> sulcos;
  // Diameters step outwards and are halved into radii: v = 200 gives 92, 106 and so on to 190, so
  // radii 46 to 95. The 6 keeps the last groove more than 3 pixels inside the rim; v = 8 gets no
  // groove.
  for (int64_t b = b0; b + 6 < v; b += passo) sulcos.push_back(static_cast<double>(b) / 2);
  const double centro = static_cast<double>(v) / 2;
  const double rotulo = 0.17 * static_cast<double>(v) / 2, furo = 0.12 * static_cast<double>(v) / 2;
  for (int64_t y = 0; y < v; ++y)
    for (int64_t x = 0; x < v; ++x) {
      const double ex = static_cast<double>(x) + 0.5 - centro, ey = static_cast<double>(y) + 0.5 - centro;
      const double H = std::sqrt(ex * ex + ey * ey);
      uint8_t* p = px.data() + static_cast<size_t>(y * v + x) * 4;
      double t = 0;
      // A groove is the band from g - largura_sulco to g with soft edges. Taking the largest
      // value, not the sum, keeps t within 1.
      for (double g : sulcos) t = std::max(t, std::min(limitar01(largura_sulco - g + H + 0.5), limitar01(g - H + 0.5)));
      if (t > 0) {
        // A full groove scales colours by 175/255, so 200 becomes 137.
        const double f = 1 - 80 * t / 255;
        for (size_t k = 0; k < 3; ++k) p[k] = byte_arredondado(p[k] * f);
      }
      // The hole is blended after the label and leaves only a ring of it, radii 12 to 17 for v =
      // 200.
      const double cr = limitar01(rotulo - H + 0.5), cf = limitar01(furo - H + 0.5);
      for (size_t k = 0; k < 3; ++k) p[k] = byte_arredondado((cor_rotulo[k] - p[k]) * cr + p[k]);
      for (size_t k = 0; k < 3; ++k) p[k] = byte_arredondado((cor_furo[k] - p[k]) * cf + p[k]);
    }
}

}  // namespace

double cobertura_forma(double px, double py, double lado, bool quadrado, double canto) {
  const double h = lado / 2, dx = px - h, dy = py - h;
  double d;
  if (!quadrado) {
    d = std::sqrt(dx * dx + dy * dy) - h;
  } else {
    const double q = h - canto;
    const double gx = std::fabs(dx) - q, gy = std::fabs(dy) - q;
    const double ex = std::max(gx, 0.0), ey = std::max(gy, 0.0);
    // Signed distance to the outline, negative inside. With lado 200 and canto 20, (0.5, 100.5)
    // gives 19.5 - 20 = -0.5, full coverage, while the corner pixel (0.5, 0.5) gives about 7.6,
    // none.
    d = std::min(std::max(gx, gy), 0.0) + std::sqrt(ex * ex + ey * ey) - canto;
  }
  return limitar01(0.5 - d);
}

CapaPreparada preparar_capa(const std::optional<ImagemRgba>& capa, std::string_view forma, double sombra, bool gira,
                            double r, uint64_t m) {
  const int64_t metade = std::clamp<int64_t>(numeros::saturar<int64_t>(r), 0, lado_maximo / 2);
  const int64_t v = std::clamp<int64_t>(2 * metade, lado_minimo, lado_maximo);
  const uint32_t lado = static_cast<uint32_t>(v);
  const size_t n = static_cast<size_t>(v * v);
  const bool quadrada = forma == "quadrada";

  std::vector<uint8_t> px;
  if (capa && capa->largura > 0 && capa->altura > 0) {
    px = imagem::redimensionar(*capa, lado, lado).pixels;
    // The loops below index n * 4 bytes, whatever size the scaler returned.
    px.resize(n * 4);
  } else {
    px.resize(n * 4);
    for (size_t i = 0; i < n; ++i) {
      std::copy(cor_espera.begin(), cor_espera.end(), px.begin() + static_cast<std::ptrdiff_t>(i * 4));
      px[i * 4 + 3] = 255;
    }
  }
  if (forma == "disco") desenhar_disco(px, v);

  std::vector<uint8_t> mascara(n);
  const double vd = static_cast<double>(v);
  for (int64_t y = 0; y < v; ++y)
    for (int64_t x = 0; x < v; ++x) {
      const size_t i = static_cast<size_t>(y * v + x);
      const double c =
          cobertura_forma(static_cast<double>(x) + 0.5, static_cast<double>(y) + 0.5, vd, quadrada, vd / 10);
      mascara[i] = byte_arredondado(c * 255);
      // Replaces the picture's own alpha; the colours are not premultiplied.
      px[i * 4 + 3] = mascara[i];
    }

  CapaPreparada saida;
  saida.cabecalho = {{"w", static_cast<uint64_t>(v)}, {"sombra", nullptr}};
  saida.carga = std::move(px);
  saida.carga.insert(saida.carga.end(), mascara.begin(), mascara.end());
  // The negated test also stops a NaN; the header's "sombra" then stays null.
  if (!(sombra > 0) || m == 0) return saida;

  const uint64_t mm = std::min(m, margem_maxima);
  const size_t lado_sombra = static_cast<size_t>(2 * mm);
  const double md = static_cast<double>(mm), R = 1.05 * r;
  // A turning square gets a round shadow.
  const bool sombra_quadrada = quadrada && !gira;
  const double forca = std::min(2.86 * sombra, 255.0);
  ImagemPil tela{std::vector<uint8_t>(lado_sombra * lado_sombra), lado_sombra, lado_sombra, 1};
  for (size_t y = 0; y < lado_sombra; ++y)
    for (size_t x = 0; x < lado_sombra; ++x) {
      // Moves the canvas centre to the shape's centre, with the shadow 0.05 * r lower: r = 100 and
      // m = 150 centre it at (150, 155).
      const double c = cobertura_forma(static_cast<double>(x) + 0.5 - md + R,
                                       static_cast<double>(y) + 0.5 - md - 0.05 * r + R, 2 * R, sombra_quadrada, R / 5);
      tela.bytes[y * lado_sombra + x] = byte_arredondado(c * forca);
    }
  const ImagemPil borrada = pil::desfocar(tela, std::max(0.08 * r, 2.0));
  // An empty shadow still yields a 1 x 1 box, so header and payload agree.
  const pil::Caixa caixa = pil::caixa_limite(borrada).value_or(pil::Caixa{0, 0, 1, 1});
  for (size_t y = caixa.topo; y < caixa.baixo; ++y)
    for (size_t x = caixa.esquerda; x < caixa.direita; ++x) {
      saida.carga.insert(saida.carga.end(), cor_sombra.begin(), cor_sombra.end());
      saida.carga.push_back(borrada.bytes.empty() ? 0 : borrada.bytes[y * lado_sombra + x]);
    }
  saida.cabecalho["sombra"] = {
      {"w", caixa.direita - caixa.esquerda}, {"h", caixa.baixo - caixa.topo}, {"x", caixa.esquerda}, {"y", caixa.topo}};
  return saida;
}

}  // namespace widget
