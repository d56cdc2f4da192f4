// The overlay's two card styles, its text and its glyph tiles.
#include "nucleo/mostrador/desenho.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <span>
#include <utility>

#include "nucleo/comum/numeros.h"
#include "nucleo/graficos/formas.h"

namespace mostrador {

namespace {

constexpr double grau = std::numbers::pi / 180.0;
constexpr float escala_maxima = 8;

double limitar01(double v) { return std::clamp(v, 0.0, 1.0); }

struct Tema {
  CorRgba sombra, fundo, contorno, trilho, aro, topo, base, contorno_disco;
};
constexpr Tema tema_claro{{0, 0, 0, 55},        {246, 246, 252, 205}, {0, 0, 0, 30},        {188, 190, 214, 180},
                          {205, 207, 225, 130}, {255, 255, 255, 255}, {230, 231, 242, 255}, {0, 0, 0, 30}};
constexpr Tema tema_escuro{{0, 0, 0, 120},    {16, 17, 30, 170}, {255, 255, 255, 34}, {60, 63, 98, 150},
                           {10, 11, 20, 150}, {44, 45, 66, 255}, {21, 22, 35, 255},   {255, 255, 255, 40}};

CorRgba opaca(Rgb c) { return {c[0], c[1], c[2], 255}; }

CorRgba rumo(CorRgba de, CorRgba para, double k) {
  CorRgba r;
  for (size_t i = 0; i < 4; ++i) r[i] = float(de[i] + (para[i] - de[i]) * k);
  return r;
}

struct Tela2 {
  Tela& t;
  void misturar(size_t x, size_t y, CorRgba c, double cob) {
    if (cob > 0) misturar_pixel(t.pixels, y * t.largura + x, c, static_cast<float>(cob));
  }
};

CorRgba cor_texto(const EstadoMostrador& e, const EstiloMostrador& estilo) {
  if (e.mudo) return {0xff, 0x6b, 0x81, 255};
  return estilo.tema_claro ? CorRgba{0x18, 0x18, 0x22, 255} : CorRgba{0xec, 0xec, 0xf4, 255};
}

int64_t arredondar(double v) { return numeros::saturar<int64_t>(std::round(v)); }
size_t tamanho(double v) { return numeros::saturar<size_t>(std::max(std::round(v), 0.0)); }

using graficos::ocupar;
using graficos::Regiao;

// Where a text's coverage centred on (cx, cy) starts.
std::pair<int64_t, int64_t> origem_mascara(const MascaraTexto& m, double cx, double cy) {
  const size_t tw = std::max<size_t>(m.largura, 1), th = std::max<size_t>(m.altura, 1);
  return {arredondar(cx - tw / 2.0), arredondar(cy - th / 2.0)};
}

// A text's coverage from (x0, y0), mixed into the canvas in straight colour.
void colar_mascara_em(Tela& tela, const MascaraTexto& m, CorRgba cor, int64_t x0, int64_t y0) {
  const size_t tw = std::max<size_t>(m.largura, 1), th = std::max<size_t>(m.altura, 1);
  if (m.cobertura.size() < tw * th) return;
  const int64_t lw = static_cast<int64_t>(tela.largura), lh = static_cast<int64_t>(tela.altura);
  for (size_t j = 0; j < th; ++j)
    for (size_t i = 0; i < tw; ++i) {
      const uint8_t k = m.cobertura[j * tw + i];
      const int64_t x = x0 + static_cast<int64_t>(i), y = y0 + static_cast<int64_t>(j);
      if (k == 0 || x < 0 || y < 0 || x >= lw || y >= lh) continue;
      PixelTela& p = tela.pixels[static_cast<size_t>(y * lw + x)];
      PixelTela reta = p.a > 0 ? PixelTela{p.r / p.a, p.g / p.a, p.b / p.a, p.a} : PixelTela{};
      const float f = k / 255.0f;
      reta.r += (cor[0] / 255 - reta.r) * f;
      reta.g += (cor[1] / 255 - reta.g) * f;
      reta.b += (cor[2] / 255 - reta.b) * f;
      reta.a += (cor[3] / 255 - reta.a) * f;
      p = {reta.r * reta.a, reta.g * reta.a, reta.b * reta.a, reta.a};
    }
}

void colar_mascara(Tela& tela, const MascaraTexto& m, CorRgba cor, double cx, double cy) {
  const auto [x0, y0] = origem_mascara(m, cx, cy);
  colar_mascara_em(tela, m, cor, x0, y0);
}

// The value's text at the card's size, rasterised once per text: a pot
// turning back and forth shows the same few texts again and again, and the
// text renderer draws a text the same way each time. Null when there is none.
const MascaraTexto* mascara_valor(const EstadoMostrador& estado, const RasterizarTexto& rasterizar,
                                  MolduraMostrador& moldura) {
  constexpr size_t textos_maximos = 256;
  const std::string texto = texto_valor(estado);
  if (!rasterizar || texto.empty()) return nullptr;
  auto it = moldura.textos.find(texto);
  if (it == moldura.textos.end()) {
    if (moldura.textos.size() >= textos_maximos) moldura.textos.clear();
    const int altura = int(arredondar(12 * estado.escala));
    it = moldura.textos.emplace(texto, rasterizar(texto, "Segoe UI", altura, peso_negrito)).first;
  }
  return &it->second;
}

// The pixels of a w x h picture placed at (x, y) that fall on a lw x lh
// canvas; empty when none.
Regiao caixa(int64_t x, int64_t y, size_t w, size_t h, size_t lw, size_t lh) {
  constexpr int64_t limite = int64_t{1} << 40;
  const auto cortar = [](int64_t v, size_t fim) {
    return static_cast<size_t>(std::clamp<int64_t>(v, 0, static_cast<int64_t>(fim)));
  };
  x = std::clamp(x, -limite, limite), y = std::clamp(y, -limite, limite);
  const auto i64 = [](size_t v) { return static_cast<int64_t>(std::min<size_t>(v, limite)); };
  const Regiao g{cortar(x, lw), cortar(y, lh), cortar(x + i64(w), lw), cortar(y + i64(h), lh)};
  return g.x0 < g.x1 && g.y0 < g.y1 ? g : Regiao{};
}

// The two ends of cor_nivel's gradient, looked up once for a frame's pixels.
std::pair<Rgb, Rgb> gradiente_nivel(const EstiloMostrador& estilo, bool vivo) {
  return vivo ? cores_destaque(estilo.cor) : std::pair(estilo.cinza_inicio, estilo.cinza_fim);
}

bool vazia(const Regiao& g) { return !(g.x0 < g.x1 && g.y0 < g.y1); }

Regiao unir(const Regiao& a, const Regiao& b) {
  if (vazia(a)) return b;
  if (vazia(b)) return a;
  return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

bool nulo(const PixelTela& p) { return p.r == 0 && p.g == 0 && p.b == 0 && p.a == 0; }

// The blur's two passes over a run. AVX2 takes two pixels an instruction;
// it brings no FMA, so each product and sum is rounded as the whole layer's
// blur rounds them. The kernel runs backwards: output o takes the source as
// the tap k[-o].
[[gnu::target_clones("avx2", "default")]] void espalhar(const float* k, PixelTela p, PixelTela* __restrict d,
                                                        size_t n) {
  for (size_t o = 0; o < n; ++o, --k) {
    d[o].r += *k * p.r;
    d[o].g += *k * p.g;
    d[o].b += *k * p.b;
    d[o].a += *k * p.a;
  }
}

[[gnu::target_clones("avx2", "default")]] void somar_linha(float wk, const PixelTela* __restrict m,
                                                           PixelTela* __restrict d, size_t n) {
  for (size_t x = 0; x < n; ++x) {
    d[x].r += wk * m[x].r;
    d[x].g += wk * m[x].g;
    d[x].b += wk * m[x].b;
    d[x].a += wk * m[x].a;
  }
}

// The level's layer (lw x lh, its pixels gathered in r.pontos in the order
// of their rows) and its glow, made a row at a time: a row of the glow needs
// the rows of the blur's first pass within its radius, which a ring of 2r + 1
// rows keeps, so the frame touches a few rows instead of four layers of the
// size of the glow's reach. Each output adds its taps in the order the whole
// layer's blur adds them, from the first source up, and skips only zero
// sources, so the glow is the same to the bit. For every row of the part the
// glow may reach (the returned region), linha(y, x0, brilho, camada) gets
// the glow's and the layer's pixels of columns x0... (camada null where the
// layer's row is empty).
template <class Linha>
Regiao nivel_em_linhas(MolduraMostrador::Rascunho& r, size_t lw, size_t lh, float sigma, bool reto,
                       const Linha& linha) {
  if (r.pontos.empty()) return {};
  Regiao ocupada{lw, lh, 0, 0};
  for (const MolduraMostrador::PontoNivel& p : r.pontos) ocupar(ocupada, p.x, p.y);
  const Regiao fora = graficos::alcance_desfoque(ocupada, sigma, lw, lh);
  const std::vector<float> nucleo = graficos::nucleo_gaussiano(sigma);
  const size_t raio = nucleo.size() / 2, fw = fora.x1 - fora.x0;
  const size_t anel = std::min(2 * raio + 1, ocupada.y1 - ocupada.y0);
  r.camada.resize(anel * fw);
  r.meio.resize(anel * fw);
  r.reta.resize(fw);
  r.brilho.resize(fw);
  r.trechos.resize(anel);
  const auto fatia = [&](std::vector<PixelTela>& v, size_t y) {
    return std::span(v).subspan((y - ocupada.y0) % anel * fw, fw);
  };
  size_t ponto = 0, feitas = ocupada.y0;
  // The layer's row s and the first pass's, with the runs where that is not
  // zero (columns relative to fora.x0).
  const auto fazer = [&](size_t s) {
    const std::span<PixelTela> camada = fatia(r.camada, s), meio = fatia(r.meio, s);
    std::fill(camada.begin(), camada.end(), PixelTela{});
    std::fill(meio.begin(), meio.end(), PixelTela{});
    for (; ponto < r.pontos.size() && r.pontos[ponto].y == s; ++ponto) {
      const MolduraMostrador::PontoNivel& p = r.pontos[ponto];
      misturar_pixel(camada, p.x - fora.x0, p.cor, p.cobertura);
    }
    std::span<const PixelTela> origem = camada;
    if (reto) {
      for (size_t x = ocupada.x0 - fora.x0; x < ocupada.x1 - fora.x0; ++x) {
        const PixelTela& p = camada[x];
        r.reta[x] = p.a > 0 ? PixelTela{p.r / p.a, p.g / p.a, p.b / p.a, p.a} : PixelTela{};
      }
      origem = r.reta;
    }
    std::vector<MolduraMostrador::Trecho>& trechos = r.trechos[(s - ocupada.y0) % anel];
    trechos.clear();
    for (size_t x = ocupada.x0 - fora.x0; x < ocupada.x1 - fora.x0; ++x) {
      if (nulo(origem[x])) continue;
      // Output columns a..b take this source; the kernel runs backwards.
      const size_t g = x + fora.x0, a = g - std::min(g, raio), b = std::min(lw - 1, g + raio);
      espalhar(nucleo.data() + (g - a + raio), origem[x], meio.data() + (a - fora.x0), b - a + 1);
      if (!trechos.empty() && a - fora.x0 <= trechos.back().x1)
        trechos.back().x1 = std::max(trechos.back().x1, b - fora.x0 + 1);
      else
        trechos.push_back({a - fora.x0, b - fora.x0 + 1});
    }
  };
  const std::span<PixelTela> brilho(r.brilho);
  for (size_t y = fora.y0; y < fora.y1; ++y) {
    const size_t s0 = std::max(y - std::min(y, raio), ocupada.y0), s1 = std::min(y + raio + 1, ocupada.y1);
    for (; feitas < s1; ++feitas) fazer(feitas);
    std::fill(brilho.begin(), brilho.end(), PixelTela{});
    for (size_t s = s0; s < s1; ++s) {
      const float wk = nucleo[s + raio - y];
      const std::span<PixelTela> meio = fatia(r.meio, s);
      for (const MolduraMostrador::Trecho& t : r.trechos[(s - ocupada.y0) % anel])
        somar_linha(wk, meio.data() + t.x0, brilho.data() + t.x0, t.x1 - t.x0);
    }
    if (reto)
      for (PixelTela& p : brilho) p.r *= p.a, p.g *= p.a, p.b *= p.a;
    const bool tem_camada = y >= ocupada.y0 && y < ocupada.y1;
    linha(y, fora.x0, brilho, tem_camada ? fatia(r.camada, y).data() : nullptr);
  }
  return fora;
}

// The last frame's bytes where they differ from the fixed picture's are put
// back, so that the kept bytes are the fixed picture again.
void restaurar(MolduraMostrador& m) {
  MolduraMostrador::Rascunho& r = m.rascunho;
  const size_t w = m.fixo.largura;
  for (const Regiao& g : r.sujas)
    for (size_t y = g.y0; y < g.y1; ++y)
      std::copy_n(m.bytes_fixos.pixels.begin() + static_cast<std::ptrdiff_t>((y * w + g.x0) * 4), (g.x1 - g.x0) * 4,
                  r.bytes.pixels.begin() + static_cast<std::ptrdiff_t>((y * w + g.x0) * 4));
  r.sujas.clear();
}

// The frame's bytes. Pixel(y, x, brilho, camada, p) composes the canvas
// pixel (x, y) before the icon and the text into p from the glow and the
// layer at the layer's pixel (x - margem, y - margem); where both are zero
// it is the fixed picture's. In the level's part only the pixels the glow or
// the layer reach are converted, run by run: the others already hold the
// fixed picture's bytes. The icon and the text are pasted on a canvas of
// their own part (colar, with the part's offset), which is converted whole.
template <class Pixel, class Colar>
ImagemRgba entregar(MolduraMostrador& m, size_t lw, size_t lh, size_t margem, float sigma, bool reto,
                    const Regiao& parte, const Pixel& pixel, const Colar& colar) {
  MolduraMostrador::Rascunho& r = m.rascunho;
  const size_t w = m.fixo.largura;
  restaurar(m);
  Tela& t = r.parte;
  t.largura = parte.x1 - parte.x0, t.altura = parte.y1 - parte.y0;
  t.pixels.resize(t.largura * t.altura);
  for (size_t y = parte.y0; y < parte.y1; ++y)
    std::copy_n(m.fixo.pixels.begin() + static_cast<std::ptrdiff_t>(y * w + parte.x0), t.largura,
                t.pixels.begin() + static_cast<std::ptrdiff_t>((y - parte.y0) * t.largura));
  const auto linha = [&](size_t yl, size_t x0, std::span<const PixelTela> brilho, const PixelTela* camada) {
    const size_t y = yl + margem, n = brilho.size();
    const std::span<uint8_t> bytes = std::span(r.bytes.pixels).subspan((y * w + x0 + margem) * 4, n * 4);
    r.linha.resize(n);
    const bool na_parte = y >= parte.y0 && y < parte.y1;
    size_t inicio = 0;
    const auto converter = [&](size_t fim) {
      if (inicio < fim) linha_para_bytes(std::span(r.linha).subspan(inicio, fim - inicio), bytes.subspan(inicio * 4));
    };
    for (size_t i = 0; i < n; ++i) {
      const PixelTela nada{};
      const PixelTela& l = camada ? camada[i] : nada;
      if (nulo(brilho[i]) && nulo(l)) {
        converter(i);
        inicio = i + 1;
        continue;
      }
      const size_t x = x0 + i + margem;
      pixel(y, x, brilho[i], l, r.linha[i]);
      if (na_parte && x >= parte.x0 && x < parte.x1) t.pixels[(y - parte.y0) * t.largura + (x - parte.x0)] = r.linha[i];
    }
    converter(n);
  };
  const Regiao fora = nivel_em_linhas(r, lw, lh, sigma, reto, linha);
  if (!vazia(fora)) r.sujas.push_back({fora.x0 + margem, fora.y0 + margem, fora.x1 + margem, fora.y1 + margem});
  if (!vazia(parte)) {
    colar(t, -static_cast<int64_t>(parte.x0), -static_cast<int64_t>(parte.y0));
    for (size_t y = parte.y0; y < parte.y1; ++y)
      linha_para_bytes(std::span(t.pixels).subspan((y - parte.y0) * t.largura, t.largura),
                       std::span(r.bytes.pixels).subspan((y * w + parte.x0) * 4, t.largura * 4));
    r.sujas.push_back(parte);
  }
  return r.bytes;
}

// The picture at level 0 without icon and text, and its bytes, which each
// frame starts from.
void fixar(MolduraMostrador& m) {
  m.bytes_fixos = tela_para_bytes(m.fixo);
  m.rascunho.bytes = m.bytes_fixos;
}

// The bar's shadow and card, which the value does not change.
void desenhar_moldura_barra(MolduraMostrador& m, double s, const Tema& cores) {
  const size_t wi = tamanho(68 * s), hi = tamanho(230 * s), mi = tamanho(16 * s);
  const double W = wi, H = hi, M = mi;
  const size_t lw = wi + 2 * mi, lh = hi + 2 * mi;
  Tela sombra(lw, lh);
  for (size_t y = 0; y < lh; ++y)
    for (size_t x = 0; x < lw; ++x)
      Tela2{sombra}.misturar(
          x, y, cores.sombra,
          limitar01(cobertura_retangulo(x + 0.5, y + 0.5, M, 1.25 * M, M + W, 1.25 * M + H, 0.42 * W) + 0.5));
  m.fixo = desfocar(sombra, float(0.45 * M));
  const double tx0 = M + 0.5 * W - 0.08 * W, tx1 = M + 0.5 * W + 0.08 * W;
  const double ty0 = M + 0.8 * W, ty1 = M + H - 0.95 * W;
  for (size_t y = 0; y < lh; ++y)
    for (size_t x = 0; x < lw; ++x) {
      const double px = x + 0.5, py = y + 0.5;
      const double d = cobertura_retangulo(px, py, M, M, M + W, M + H, 0.42 * W);
      Tela2{m.fixo}.misturar(x, y, cores.fundo, limitar01(d + 0.5));
      Tela2{m.fixo}.misturar(x, y, cores.contorno, limitar01(std::min(d, 1 - d) + 0.5));
      Tela2{m.fixo}.misturar(x, y, cores.trilho,
                             limitar01(cobertura_retangulo(px, py, tx0, ty0, tx1, ty1, 0.08 * W) + 0.5));
    }
  fixar(m);
}

// The first and last pixel index whose centre lies within 2 of [a, b]: a
// rounded rectangle inside that span covers nothing beyond them.
std::pair<size_t, size_t> perto(double a, double b, size_t fim) {
  const auto de = [&](double v) { return static_cast<size_t>(std::clamp(v, 0.0, double(fim))); };
  return {de(std::floor(a) - 2), de(std::ceil(b) + 2)};
}

ImagemRgba desenhar_barra(const EstadoMostrador& estado, const EstiloMostrador& estilo, const ImagemRgba& icone,
                          const RasterizarTexto& rasterizar, MolduraMostrador& moldura, double n, bool vivo) {
  const double s = estado.escala;
  const size_t wi = tamanho(68 * s), hi = tamanho(230 * s), mi = tamanho(16 * s);
  const double W = wi, H = hi, M = mi;
  const size_t lw = wi + 2 * mi, lh = hi + 2 * mi;
  MolduraMostrador::Rascunho& r = moldura.rascunho;
  const double tx0 = M + 0.5 * W - 0.08 * W, tx1 = M + 0.5 * W + 0.08 * W;
  const double ty0 = M + 0.8 * W, ty1 = M + H - 0.95 * W;
  r.pontos.clear();
  if (n > 0) {
    const double topo = ty1 - n * (ty1 - ty0);
    const auto [xa, xb] = perto(tx0, tx1, lw);
    const auto [ya, yb] = perto(topo, ty1, lh);
    const auto [ini, fim] = gradiente_nivel(estilo, vivo);
    for (size_t y = ya; y < yb; ++y) {
      const double py = y + 0.5;
      const CorRgba c = opaca(misturar_cores(ini, fim, float((ty1 - py) / std::max(ty1 - ty0, 1.0))));
      for (size_t x = xa; x < xb; ++x) {
        const double cob = limitar01(cobertura_retangulo(x + 0.5, py, tx0, topo, tx1, ty1, 0.08 * W) + 0.5);
        if (cob > 0) r.pontos.push_back({uint32_t(x), uint32_t(y), c, static_cast<float>(cob)});
      }
    }
  }
  const float opacidade = vivo ? 1.0f : 0.35f;
  auto pixel = [&](size_t y, size_t x, const PixelTela& b, const PixelTela& l, PixelTela& p) {
    p = moldura.fixo.pixels[y * lw + x];
    graficos::compor_sobre(p, b, opacidade);
    graficos::compor_sobre(p, l, 1.0f);
  };
  const MascaraTexto* texto = mascara_valor(estado, rasterizar, moldura);
  const int64_t ix = arredondar(M + 0.5 * W - icone.largura / 2.0),
                iy = arredondar(M + H - 0.5 * W - icone.altura / 2.0);
  Regiao parte = caixa(ix, iy, icone.largura, icone.altura, lw, lh);
  std::pair<int64_t, int64_t> tp{};
  if (texto) {
    tp = origem_mascara(*texto, M + 0.5 * W, M + 0.42 * W + s);
    parte = unir(parte, caixa(tp.first, tp.second, std::max<size_t>(texto->largura, 1),
                              std::max<size_t>(texto->altura, 1), lw, lh));
  }
  return entregar(moldura, lw, lh, 0, float(0.08 * W), true, parte, pixel, [&](Tela& t, int64_t dx, int64_t dy) {
    if (texto) colar_mascara_em(t, *texto, cor_texto(estado, estilo), tp.first + dx, tp.second + dy);
    colar_imagem(t, icone, ix + dx, iy + dy);
  });
}

// The round card's shadow, its disc with the track, and the mixes of the
// centre drawn over the arc: none of them depends on the value.
void desenhar_moldura_redonda(MolduraMostrador& m, double s, const Tema& cores) {
  const size_t di = tamanho(132 * s), mi = tamanho(16 * s), si = di + 2 * mi;
  const double D = di, M = mi, S = si, c = S / 2, h = D / 2;
  Tela sombra(si, si);
  for (size_t y = 0; y < si; ++y)
    for (size_t x = 0; x < si; ++x)
      Tela2{sombra}.misturar(x, y, cores.sombra,
                             limitar01(0.47 * D - graficos::comprimento(x + 0.5 - c, y + 0.5 - c - 0.25 * M) + 0.5));
  m.base = desfocar(sombra, float(0.45 * M));

  m.disco = Tela(di, di);
  const double R = 0.485 * D, r = 0.405 * D;
  const double w = std::max(std::floor(4 * D * 0.058), 2.0) / 4;
  for (size_t y = 0; y < di; ++y)
    for (size_t x = 0; x < di; ++x) {
      const double dx = x + 0.5 - h, dy = y + 0.5 - h, d = graficos::comprimento(dx, dy);
      Tela2{m.disco}.misturar(x, y, cores.fundo, limitar01(R - d + 0.5));
      Tela2{m.disco}.misturar(x, y, cores.contorno, limitar01(std::min(d - (R - 1), R - d) + 0.5));
      const double banda = w / 2 - std::abs(d - r);
      if (!(banda + 0.5 > 0)) continue;  // off the ring: no angle needed
      const double th = graficos::angulo_medidor(dx, dy);
      if (th <= 270)
        Tela2{m.disco}.misturar(x, y, cores.trilho,
                                limitar01(std::min(banda, std::min(th, 270 - th) * grau * d) + 0.5));
    }
  // Every pixel the arc can cover: its band around the ring and its round
  // start. The round end sits on the ring, so the band's reach holds it; the
  // margin keeps rounding from losing a pixel at the edge.
  const double ix = h - 0.7071 * r, iy = h + 0.7071 * r;
  m.arco.clear();
  for (size_t y = 0; y < di; ++y)
    for (size_t x = 0; x < di; ++x) {
      const double px = x + 0.5, py = y + 0.5, dx = px - h, dy = py - h, d = graficos::comprimento(dx, dy);
      const double banda = w / 2 - std::abs(d - r);
      const double I = w / 2 - graficos::comprimento(px - ix, py - iy);
      if (!(banda + 0.5 > -1e-6) && !(I + 0.5 > 0)) continue;
      m.arco.push_back({y * di + x, d, banda, I, graficos::angulo_medidor(dx, dy)});
    }
  const double K = 0.3 * D;
  m.aro.clear();
  m.aro_linhas.assign(di + 1, 0);
  for (size_t y = 0; y < di; ++y) {
    m.aro_linhas[y] = m.aro.size();
    for (size_t x = 0; x < di; ++x) {
      const double d = graficos::comprimento(x + 0.5 - h, y + 0.5 - h);
      const double aro = limitar01(0.03 * D + K - d + 0.5);
      if (!(aro > 0)) continue;
      CorRgba cor = cores.aro;
      const double i = limitar01(K - d + 0.5);
      if (i > 0) {
        const double p = limitar01((K - h + y + 0.5) / (2 * K));
        cor = rumo(cor, rumo(cores.topo, cores.base, p), i * 200 / 255);
        const double i2 = std::min(i, limitar01(d - (K - 1) + 0.5));
        if (i2 > 0) cor = rumo(cor, cores.contorno_disco, i2);
      }
      m.aro.push_back({y * di + x, cor, static_cast<float>(aro)});
    }
  }
  m.aro_linhas[di] = m.aro.size();
  // The disc with the centre's mixes over the shadow, as a frame without a
  // level composes them.
  m.fixo = m.base;
  Tela disco = m.disco;
  for (const MolduraMostrador::Mistura& a : m.aro) misturar_pixel(disco.pixels, a.indice, a.cor, a.cobertura);
  for (size_t y = 0; y < di; ++y)
    compor_linha(std::span(m.fixo.pixels).subspan((y + mi) * si + mi, di), std::span(disco.pixels).subspan(y * di, di),
                 1.0f);
  fixar(m);
}

ImagemRgba desenhar_redondo(const EstadoMostrador& estado, const EstiloMostrador& estilo, const ImagemRgba& icone,
                            const RasterizarTexto& rasterizar, MolduraMostrador& moldura, double n, bool vivo) {
  const double s = estado.escala;
  const size_t di = tamanho(132 * s), mi = tamanho(16 * s), si = di + 2 * mi;
  const double D = di, S = si, c = S / 2, h = D / 2;
  MolduraMostrador::Rascunho& rr = moldura.rascunho;
  const double r = 0.405 * D;
  const double w = std::max(std::floor(4 * D * 0.058), 2.0) / 4;
  rr.pontos.clear();
  if (n > 0) {
    const double phi = 270 * n, fim = (135 + phi) * grau;
    const double fx = h + r * std::cos(fim), fy = h + r * std::sin(fim);
    const auto [ini, fim_cor] = gradiente_nivel(estilo, vivo);
    for (const MolduraMostrador::PontoArco& p : moldura.arco) {
      const size_t x = p.indice % di, y = p.indice / di;
      const double px = x + 0.5, py = y + 0.5;
      const double banda = p.banda, I = p.inicio, J = w / 2 - graficos::comprimento(px - fx, py - fy);
      if (!(std::max({banda, I, J}) + 0.5 > 0)) continue;
      const double th = p.angulo;
      const double e = th > phi ? -1.0 : std::min(banda, std::min(th, phi - th) * grau * p.d);
      double f;
      if (J > I && e < J)
        f = n;
      else if (e < I)
        f = 0;
      else
        f = std::min(th / 270, n);
      const double cob = limitar01(std::max({e, I, J}) + 0.5);
      if (!(cob > 0)) continue;
      rr.pontos.push_back({uint32_t(x), uint32_t(y), opaca(misturar_cores(ini, fim_cor, float(f))), float(cob)});
    }
  }
  const float opacidade = vivo ? 1.0f : 0.35f;
  const bool de_novo = !estilo.tema_claro && vivo;
  // Where the level and its glow add nothing the disc, its centre and the
  // shadow are the fixed picture's; elsewhere they are composed again as the
  // whole card would be: glow and level on the disc, the centre's mix, the
  // disc over the shadow.
  auto pixel = [&](size_t y, size_t x, const PixelTela& b, const PixelTela& l, PixelTela& p) {
    const size_t xd = x - mi, yd = y - mi, indice = yd * di + xd;
    PixelTela d = moldura.disco.pixels[indice];
    graficos::compor_sobre(d, b, opacidade);
    if (de_novo) graficos::compor_sobre(d, b, 1.0f);
    graficos::compor_sobre(d, l, 1.0f);
    // The centre's mixes of a row are in the order of their columns, one a
    // column from the first: a disc's row has no gaps.
    const size_t a0 = moldura.aro_linhas[yd], a1 = moldura.aro_linhas[yd + 1];
    if (a0 < a1 && indice >= moldura.aro[a0].indice && indice - moldura.aro[a0].indice < a1 - a0) {
      const MolduraMostrador::Mistura& a = moldura.aro[a0 + (indice - moldura.aro[a0].indice)];
      if (a.indice == indice) misturar_pixel(std::span(&d, 1), 0, a.cor, a.cobertura);
    }
    p = moldura.base.pixels[y * si + x];
    graficos::compor_sobre(p, d, 1.0f);
  };
  const MascaraTexto* texto = mascara_valor(estado, rasterizar, moldura);
  const int64_t ix = arredondar(c - icone.largura / 2.0), iy = arredondar(c - 0.07 * D - icone.altura / 2.0);
  Regiao parte = caixa(ix, iy, icone.largura, icone.altura, si, si);
  std::pair<int64_t, int64_t> tp{};
  if (texto) {
    tp = origem_mascara(*texto, c, c + 0.17 * D);
    parte = unir(parte, caixa(tp.first, tp.second, std::max<size_t>(texto->largura, 1),
                              std::max<size_t>(texto->altura, 1), si, si));
  }
  return entregar(moldura, di, di, mi, float(0.032 * D), !estilo.tema_claro, parte, pixel,
                  [&](Tela& t, int64_t dx, int64_t dy) {
                    colar_imagem(t, icone, ix + dx, iy + dy);
                    if (texto) colar_mascara_em(t, *texto, cor_texto(estado, estilo), tp.first + dx, tp.second + dy);
                  });
}

}  // namespace

std::pair<Rgb, Rgb> cores_destaque(std::string_view nome) {
  if (nome == "azul") return {{30, 110, 255}, {0, 200, 255}};
  if (nome == "rosa") return {{255, 70, 150}, {180, 80, 255}};
  if (nome == "verde") return {{20, 190, 110}, {150, 225, 60}};
  if (nome == "ciano") return {{0, 200, 190}, {40, 150, 255}};
  if (nome == "laranja") return {{255, 150, 40}, {255, 70, 90}};
  return {{61, 123, 255}, {140, 82, 255}};
}

Rgb misturar_cores(Rgb inicio, Rgb fim, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  return {inicio[0] + (fim[0] - inicio[0]) * t, inicio[1] + (fim[1] - inicio[1]) * t,
          inicio[2] + (fim[2] - inicio[2]) * t};
}

Rgb cor_nivel(const EstiloMostrador& estilo, bool vivo, float t) {
  if (!vivo) return misturar_cores(estilo.cinza_inicio, estilo.cinza_fim, t);
  const auto [a, b] = cores_destaque(estilo.cor);
  return misturar_cores(a, b, t);
}

double cobertura_retangulo(double x, double y, double esquerda, double topo, double direita, double baixo,
                           double raio) {
  const double hx = (direita - esquerda) / 2, hy = (baixo - topo) / 2;
  const double r = std::max(std::min({raio, hx, hy}), 0.0);
  const double qx = std::abs(x - (esquerda + hx)) - hx + r, qy = std::abs(y - (topo + hy)) - hy + r;
  return r - (graficos::comprimento(std::max(qx, 0.0), std::max(qy, 0.0)) + std::min(std::max(qx, qy), 0.0));
}

std::string texto_valor(const EstadoMostrador& e) {
  if (e.mudo) return "MUDO";
  if (!e.tem_valor) return "—";
  return std::to_string(numeros::saturar<int64_t>(std::nearbyint(e.valor * 100.0 / 127.0))) + "%";
}

void desenhar_texto(Tela& tela, std::string_view texto, std::string_view face, int altura, int peso, CorRgba cor,
                    double cx, double cy, const RasterizarTexto& rasterizar) {
  if (!rasterizar || texto.empty()) return;
  colar_mascara(tela, rasterizar(texto, face, altura, peso), cor, cx, cy);
}

ImagemRgba desenhar_glifo(uint32_t tamanho_px, std::string_view texto, std::string_view face, double fracao,
                          const RasterizarTexto& rasterizar) {
  const size_t n = tamanho_px, g = 3 * n;
  const double G = g;
  Tela grande(g, g);
  const auto [ini, fim] = cores_destaque("roxo");
  const double raio = std::min(0.78 * n, 1.5 * n);
  for (size_t y = 0; y < g; ++y) {
    const CorRgba c = opaca(misturar_cores(ini, fim, float(y / G)));
    for (size_t x = 0; x < g; ++x)
      Tela2{grande}.misturar(x, y, c, limitar01(cobertura_retangulo(x + 0.5, y + 0.5, 0, 0, G, G, raio) + 0.5));
  }
  desenhar_texto(grande, texto, face, numeros::saturar<int>(std::trunc(fracao * G)),
                 face == "Segoe UI" ? peso_negrito : peso_normal, {255, 255, 255, 255}, G / 2, G / 2, rasterizar);
  Tela pequena(n, n);
  for (size_t y = 0; y < n; ++y)
    for (size_t x = 0; x < n; ++x) {
      PixelTela soma;
      for (size_t j = 0; j < 3; ++j)
        for (size_t i = 0; i < 3; ++i) {
          const PixelTela& p = grande.pixels[(3 * y + j) * g + 3 * x + i];
          soma.r += p.r, soma.g += p.g, soma.b += p.b, soma.a += p.a;
        }
      pequena.pixels[y * n + x] = {soma.r / 9, soma.g / 9, soma.b / 9, soma.a / 9};
    }
  return tela_para_bytes(pequena);
}

ImagemRgba desenhar_mostrador(const EstadoMostrador& estado, const EstiloMostrador& estilo, const ImagemRgba& icone,
                              const RasterizarTexto& rasterizar, CacheMostrador& cache) {
  // The scale comes from the window system; a wild one must not ask for a
  // gigantic canvas.
  EstadoMostrador e = estado;
  if (!(e.escala > 0) || !std::isfinite(e.escala)) e.escala = 1;
  e.escala = std::min(e.escala, escala_maxima);
  const double n = e.tem_valor ? std::clamp(e.valor / 127.0, 0.0, 1.0) : 0.0;
  const bool vivo = e.tem_valor && !e.mudo;
  if (!cache || cache->barra != estilo.barra || cache->tema_claro != estilo.tema_claro || cache->escala != e.escala) {
    MolduraMostrador& m = cache.emplace();
    m.barra = estilo.barra;
    m.tema_claro = estilo.tema_claro;
    m.escala = e.escala;
    const Tema& cores = estilo.tema_claro ? tema_claro : tema_escuro;
    if (estilo.barra)
      desenhar_moldura_barra(m, e.escala, cores);
    else
      desenhar_moldura_redonda(m, e.escala, cores);
  }
  return estilo.barra ? desenhar_barra(e, estilo, icone, rasterizar, *cache, n, vivo)
                      : desenhar_redondo(e, estilo, icone, rasterizar, *cache, n, vivo);
}

ImagemRgba desenhar_mostrador(const EstadoMostrador& estado, const EstiloMostrador& estilo, const ImagemRgba& icone,
                              const RasterizarTexto& rasterizar) {
  CacheMostrador cache;
  return desenhar_mostrador(estado, estilo, icone, rasterizar, cache);
}

}  // namespace mostrador
