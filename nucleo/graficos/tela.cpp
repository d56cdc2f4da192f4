// The float canvas's operations.
#include "nucleo/graficos/tela.h"

#include <algorithm>
#include <cmath>

#include "nucleo/comum/numeros.h"

namespace graficos {

namespace {

// Taps past any canvas add nothing; the bound only keeps a wild sigma from
// asking for billions of weights. Exact for every sigma up to 1365.
constexpr size_t raio_maximo = 4096;

}  // namespace

void misturar_pixel(Tela& tela, size_t x, size_t y, CorRgb cor, float cobertura) {
  if (!(cobertura > 0)) return;
  const size_t i = y * tela.largura + x;
  if (x >= tela.largura || i >= tela.pixels.size()) return;
  pintar(tela.pixels[i], Tinta(cor), cobertura);
}

void ocupar(Regiao& g, size_t x, size_t y) {
  g.x0 = std::min(g.x0, x), g.y0 = std::min(g.y0, y);
  g.x1 = std::max(g.x1, x + 1), g.y1 = std::max(g.y1, y + 1);
}

void compor_regiao(Tela& destino, const Tela& origem, Regiao g, float opacidade) {
  const size_t w = destino.largura;
  for (size_t y = g.y0; y < g.y1 && g.x0 < g.x1; ++y)
    compor_linha(std::span(destino.pixels).subspan(y * w + g.x0, g.x1 - g.x0),
                 std::span(origem.pixels).subspan(y * w + g.x0, g.x1 - g.x0), opacidade);
}

void compor_linha(std::span<PixelTela> destino, std::span<const PixelTela> origem, float opacidade) {
  const size_t n = std::min(destino.size(), origem.size());
  for (size_t i = 0; i < n; ++i) compor_sobre(destino[i], origem[i], opacidade);
}

void aproximar_pixel(std::span<PixelTela> pixels, size_t indice, CorRgba cor, float cobertura) {
  if (!(cobertura > 0) || indice >= pixels.size()) return;
  const float a = cor[3] / 255;
  const PixelTela c{cor[0] / 255 * a, cor[1] / 255 * a, cor[2] / 255 * a, a};
  PixelTela& p = pixels[indice];
  p.r = p.r + (c.r - p.r) * cobertura;
  p.g = p.g + (c.g - p.g) * cobertura;
  p.b = p.b + (c.b - p.b) * cobertura;
  p.a = p.a + (c.a - p.a) * cobertura;
}

std::vector<float> nucleo_gaussiano(float sigma) {
  // A sigma that is not a number blurs nothing (the kernel 0, 1, 0).
  if (!std::isfinite(sigma)) sigma = 0;
  const size_t raio = std::clamp<size_t>(numeros::saturar<size_t>(std::ceil(3 * sigma)), 1, raio_maximo);
  std::vector<float> nucleo(2 * raio + 1);
  const float dois_sigma2 = 2 * sigma * sigma;
  float soma = 0;
  for (size_t i = 0; i < nucleo.size(); ++i) {
    const float k = static_cast<float>(i) - static_cast<float>(raio);
    // The centre weighs exp(0) = 1 even for sigma 0, where -0/0 is NaN.
    nucleo[i] = i == raio ? 1.0f : std::exp(-(k * k) / dois_sigma2);
    soma += nucleo[i];
  }
  for (float& w : nucleo) w /= soma;
  return nucleo;
}

namespace {

inline bool nulo(const PixelTela& p) { return p.r == 0 && p.g == 0 && p.b == 0 && p.a == 0; }

inline void somar(PixelTela& acc, float wk, const PixelTela& p) {
  acc.r += wk * p.r;
  acc.g += wk * p.g;
  acc.b += wk * p.b;
  acc.a += wk * p.a;
}

// Both passes spread each source pixel over the outputs it reaches instead
// of gathering each output's taps. Sources are taken in increasing order, so
// every output still adds its taps from k = -r up, as the direct sum does,
// and the result is the same to the bit; a zero source adds exactly nothing
// and is skipped. The overlay's layers are mostly empty, so most of the work
// goes.
// Sources are read only in columns [x0, x1) and rows [y0, y1): the caller
// knows the rest is zero, so the result is the same.
struct Fontes {
  int64_t x0, y0, x1, y1;
};

// AVX2 takes two pixels an instruction; it brings no FMA, so each product
// and sum is rounded as before and the result is the same to the bit.
[[gnu::target_clones("avx2", "default")]] void passo_linhas(std::span<const float> nucleo, int64_t r, int64_t w,
                                                            Fontes f, const PixelTela* __restrict origem,
                                                            PixelTela* __restrict saida) {
  for (int64_t y = f.y0; y < f.y1; ++y) {
    const PixelTela* p = origem + y * w;
    PixelTela* d = saida + y * w;
    for (int64_t s = f.x0; s < f.x1; ++s) {
      if (nulo(p[s])) continue;
      // Output x takes this source as tap k = s - x.
      const int64_t a = std::max<int64_t>(0, s - r), b = std::min(w - 1, s + r);
      const float* k = nucleo.data() + (s - a + r);
      for (int64_t x = a; x <= b; ++x, --k) somar(d[x], *k, p[s]);
    }
  }
}

// Whole runs of a source row's non-zero pixels at once, so that the inner
// loop walks neighbouring pixels; a ring's rows are two runs with nothing
// between them. Gaps of a few pixels stay in their run.
[[gnu::target_clones("avx2", "default")]] void passo_colunas(std::span<const float> nucleo, int64_t r, int64_t w,
                                                             int64_t h, Fontes f, const PixelTela* __restrict origem,
                                                             PixelTela* __restrict saida) {
  constexpr int64_t vao_minimo = 8;
  struct Trecho {
    int64_t x0, x1;
  };
  std::vector<Trecho> trechos;
  for (int64_t s = f.y0; s < f.y1; ++s) {
    const PixelTela* p = origem + s * w;
    trechos.clear();
    for (int64_t x = f.x0; x < f.x1;) {
      if (nulo(p[x])) {
        ++x;
        continue;
      }
      int64_t fim = x, vao = 0;
      for (int64_t k = x + 1; k < f.x1 && vao < vao_minimo; ++k)
        if (nulo(p[k]))
          ++vao;
        else
          fim = k, vao = 0;
      trechos.push_back({x, fim});
      x = fim + 1;
    }
    if (trechos.empty()) continue;
    for (int64_t y = std::max<int64_t>(0, s - r); y <= std::min(h - 1, s + r); ++y) {
      const float wk = nucleo[static_cast<size_t>(s - y + r)];
      PixelTela* d = saida + y * w;
      for (const Trecho& t : trechos)
        for (int64_t x = t.x0; x <= t.x1; ++x) somar(d[x], wk, p[x]);
    }
  }
}

}  // namespace

std::vector<PixelTela> passo_desfoque(std::span<const float> nucleo, size_t raio, size_t largura, size_t altura,
                                      std::span<const PixelTela> origem, size_t passo_coluna, size_t passo_linha) {
  std::vector<PixelTela> saida(largura * altura);
  if (origem.size() < largura * altura || nucleo.size() < 2 * raio + 1) return saida;
  const int64_t r = static_cast<int64_t>(raio);
  const int64_t w = static_cast<int64_t>(largura), h = static_cast<int64_t>(altura);
  const int64_t pc = static_cast<int64_t>(passo_coluna), pl = static_cast<int64_t>(passo_linha);
  if ((pc == 1 && pl == 0) || (pc == 0 && pl == 1)) {
    if (pc == 1)
      passo_linhas(nucleo, r, w, {0, 0, w, h}, origem.data(), saida.data());
    else
      passo_colunas(nucleo, r, w, h, {0, 0, w, h}, origem.data(), saida.data());
    return saida;
  }
  const int64_t salto = pl * w + pc;  // index step of one tap
  for (int64_t y = 0; y < h; ++y)
    for (int64_t x = 0; x < w; ++x) {
      // Taps k in [k0, k1] stay inside the canvas.
      int64_t k0 = -r, k1 = r;
      if (pc > 0) k0 = std::max(k0, -x / pc), k1 = std::min(k1, (w - 1 - x) / pc);
      if (pl > 0) k0 = std::max(k0, -y / pl), k1 = std::min(k1, (h - 1 - y) / pl);
      PixelTela acc;
      const PixelTela* p = origem.data() + (y * w + x) + k0 * salto;
      for (int64_t k = k0; k <= k1; ++k, p += salto) somar(acc, nucleo[static_cast<size_t>(k + r)], *p);
      saida[static_cast<size_t>(y * w + x)] = acc;
    }
  return saida;
}

namespace {

Regiao toda(const Tela& t) { return {0, 0, t.largura, t.altura}; }

// The region clipped to the canvas; an empty one stays empty.
Regiao recortar(Regiao g, size_t w, size_t h) {
  g.x1 = std::min(g.x1, w), g.y1 = std::min(g.y1, h);
  g.x0 = std::min(g.x0, g.x1), g.y0 = std::min(g.y0, g.y1);
  return g;
}

// The blurred region: every output the region's taps reach.
Regiao alcance(Regiao g, size_t r, size_t w, size_t h) {
  if (g.x0 == g.x1 || g.y0 == g.y1) return {};
  return {g.x0 - std::min(g.x0, r), g.y0 - std::min(g.y0, r), std::min(w, g.x1 + r), std::min(h, g.y1 + r)};
}

Regiao desfocar_passos(std::span<const PixelTela> origem, size_t w, size_t h, float sigma, Regiao ocupada,
                       std::vector<PixelTela>& meio, std::vector<PixelTela>& saida) {
  const std::vector<float> nucleo = nucleo_gaussiano(sigma);
  const size_t raio = nucleo.size() / 2;
  const int64_t r = static_cast<int64_t>(raio);
  // assign keeps the buffers' storage: a picture redrawn every frame then
  // allocates nothing here.
  meio.assign(w * h, PixelTela{});
  saida.assign(w * h, PixelTela{});
  if (origem.size() < w * h) return {};
  const Regiao fora = alcance(ocupada, raio, w, h);
  if (fora == Regiao{}) return {};
  const int64_t sw = static_cast<int64_t>(w), sh = static_cast<int64_t>(h);
  const auto i64 = [](size_t v) { return static_cast<int64_t>(v); };
  // The rows pass fills the region's rows across its reach; the columns
  // pass reads those and fills the whole reach.
  passo_linhas(nucleo, r, sw, {i64(ocupada.x0), i64(ocupada.y0), i64(ocupada.x1), i64(ocupada.y1)}, origem.data(),
               meio.data());
  passo_colunas(nucleo, r, sw, sh, {i64(fora.x0), i64(ocupada.y0), i64(fora.x1), i64(ocupada.y1)}, meio.data(),
                saida.data());
  return fora;
}

}  // namespace

Regiao alcance_desfoque(Regiao ocupada, float sigma, size_t largura, size_t altura) {
  return alcance(recortar(ocupada, largura, altura), nucleo_gaussiano(sigma).size() / 2, largura, altura);
}

void desfocar_em(const Tela& tela, float sigma, Tela& saida, std::vector<PixelTela>& meio) {
  desfocar_em(tela, sigma, saida, meio, toda(tela));
}

Regiao desfocar_em(const Tela& tela, float sigma, Tela& saida, std::vector<PixelTela>& meio, Regiao ocupada) {
  saida.largura = tela.largura;
  saida.altura = tela.altura;
  return desfocar_passos(tela.pixels, tela.largura, tela.altura, sigma, recortar(ocupada, tela.largura, tela.altura),
                         meio, saida.pixels);
}

void desfocar_reto_em(const Tela& tela, float sigma, Tela& saida, std::vector<PixelTela>& meio,
                      std::vector<PixelTela>& reta) {
  desfocar_reto_em(tela, sigma, saida, meio, reta, toda(tela));
}

Regiao desfocar_reto_em(const Tela& tela, float sigma, Tela& saida, std::vector<PixelTela>& meio,
                        std::vector<PixelTela>& reta, Regiao ocupada) {
  const size_t w = tela.largura, h = tela.altura;
  ocupada = recortar(ocupada, w, h);
  // Only the region is read back, so only it is converted.
  reta.resize(tela.pixels.size());
  if (tela.pixels.size() >= w * h)
    for (size_t y = ocupada.y0; y < ocupada.y1; ++y)
      for (size_t x = ocupada.x0; x < ocupada.x1; ++x) {
        const PixelTela& p = tela.pixels[y * w + x];
        reta[y * w + x] = p.a > 0 ? PixelTela{p.r / p.a, p.g / p.a, p.b / p.a, p.a} : PixelTela{};
      }
  saida.largura = w;
  saida.altura = h;
  const Regiao fora = desfocar_passos(reta, w, h, sigma, ocupada, meio, saida.pixels);
  for (size_t y = fora.y0; y < fora.y1; ++y)
    for (size_t x = fora.x0; x < fora.x1; ++x) {
      PixelTela& p = saida.pixels[y * w + x];
      p.r *= p.a;
      p.g *= p.a;
      p.b *= p.a;
    }
  return fora;
}

Tela desfocar(const Tela& tela, float sigma) {
  Tela saida;
  std::vector<PixelTela> meio;
  desfocar_em(tela, sigma, saida, meio);
  return saida;
}

Tela desfocar_reto(const Tela& tela, float sigma) {
  Tela saida;
  std::vector<PixelTela> meio, reta;
  desfocar_reto_em(tela, sigma, saida, meio, reta);
  return saida;
}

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

namespace {

// The colour is divided by the alpha as it is or, for the overlay, by the
// alpha clamped to 0..1; the rounding is the caller's.
template <uint8_t (*byte)(float), bool alfa_limitado>
inline void converter_pixel(const PixelTela& p, uint8_t* d) {
  const float a = alfa_limitado ? std::clamp(p.a, 0.0f, 1.0f) : p.a;
  if (a > 0) {
    d[0] = byte(std::clamp(p.r / a, 0.0f, 1.0f) * 255);
    d[1] = byte(std::clamp(p.g / a, 0.0f, 1.0f) * 255);
    d[2] = byte(std::clamp(p.b / a, 0.0f, 1.0f) * 255);
  } else {
    d[0] = d[1] = d[2] = 0;
  }
  d[3] = byte(std::clamp(p.a, 0.0f, 1.0f) * 255);
}

// A run's pixels, the conversion chosen once for the run.
template <uint8_t (*byte)(float), bool alfa_limitado>
void converter_linha(std::span<const PixelTela> linha, uint8_t* saida) {
  for (size_t i = 0; i < linha.size(); ++i) converter_pixel<byte, alfa_limitado>(linha[i], saida + i * 4);
}

// Only the pixels that differ from `anterior` when `saida` holds its bytes
// (same size), else every pixel.
template <uint8_t (*byte)(float), bool alfa_limitado>
void converter(const Tela& tela, const Tela* anterior, ImagemRgba& saida) {
  const uint32_t w = numeros::saturar<uint32_t>(static_cast<double>(tela.largura));
  const uint32_t h = numeros::saturar<uint32_t>(static_cast<double>(tela.altura));
  const size_t total = tela.largura * tela.altura;
  const size_t n = std::min(tela.pixels.size(), total);
  const bool mudados = anterior && anterior->largura == tela.largura && anterior->altura == tela.altura &&
                       anterior->pixels.size() >= n && saida.largura == w && saida.altura == h &&
                       saida.pixels.size() == total * 4;
  if (!mudados) {
    saida.largura = w;
    saida.altura = h;
    saida.pixels.assign(total * 4, 0);
  }
  for (size_t i = 0; i < n; ++i)
    if (!mudados || !(tela.pixels[i] == anterior->pixels[i]))
      converter_pixel<byte, alfa_limitado>(tela.pixels[i], saida.pixels.data() + i * 4);
}

void converter(const Tela& tela, const Tela* anterior, Conversao conversao, ImagemRgba& saida) {
  if (conversao == Conversao::meio_acima)
    converter<numeros::byte_meio_acima, false>(tela, anterior, saida);
  else
    converter<numeros::byte_arredondado, true>(tela, anterior, saida);
}

}  // namespace

ImagemRgba para_bytes(const Tela& tela, Conversao conversao) {
  ImagemRgba saida;
  converter(tela, nullptr, conversao, saida);
  return saida;
}

void para_bytes_mudados(const Tela& tela, const Tela& anterior, Conversao conversao, ImagemRgba& saida) {
  converter(tela, &anterior, conversao, saida);
}

void para_bytes_linha(std::span<const PixelTela> linha, Conversao conversao, std::span<uint8_t> saida) {
  const size_t n = std::min(linha.size(), saida.size() / 4);
  if (conversao == Conversao::meio_acima)
    converter_linha<numeros::byte_meio_acima, false>(linha.first(n), saida.data());
  else
    converter_linha<numeros::byte_arredondado, true>(linha.first(n), saida.data());
}

ImagemRgba imagem_para_ui(const Tela& tela) { return para_bytes(tela, Conversao::meio_acima); }

}  // namespace graficos
