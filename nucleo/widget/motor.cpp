// One frame of the widget: bars, visual (ring, glow, colour, cover) and title.
#include "nucleo/widget/motor.h"

#include <fmt/format.h>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "nucleo/comum/numeros.h"
#include "nucleo/widget/perf.h"
#include "nucleo/widget/visualizador.h"

namespace widget::motor {

namespace {

constexpr std::string_view cor_padrao = "#c77bff";
constexpr size_t lado_mapa = 48;
// Beyond any screen; a visual larger than this is not drawn.
constexpr int64_t lado_maximo = 16384;

double modulo_1(double v) {
  double m = std::fmod(v, 1.0);
  if (m < 0) m += 1;
  return m;
}

// Truncated into 0..255; NaN gives 0.
uint8_t byte_saturado(double v) { return numeros::saturar<uint8_t>(v); }
uint8_t byte_canal(double v) { return byte_saturado(v * 255); }

// Standard RGB to HLS: (hue, lightness, saturation).
std::tuple<double, double, double> rgb_para_hls(Cor cor) {
  const double r = cor[0] / 255.0, g = cor[1] / 255.0, b = cor[2] / 255.0;
  const double mx = std::max({r, g, b}), mn = std::min({r, g, b}), d = mx - mn;
  const double l = (mx + mn) / 2;
  if (d == 0) return {0, l, 0};
  const double s = l <= 0.5 ? d / (mx + mn) : d / (2 - mx - mn);
  const double rc = (mx - r) / d, gc = (mx - g) / d, bc = (mx - b) / d;
  double h = r == mx ? bc - gc : g == mx ? 2 + rc - bc : 4 + gc - rc;
  return {modulo_1(h / 6), l, s};
}

ImagemPil construir_mapa(Cor cor, bool padrao, size_t lado) {
  const auto [h, l, s] = rgb_para_hls(cor);
  std::vector<uint8_t> bytes(lado_mapa * lado_mapa * 4);
  for (size_t y = 0; y < lado_mapa; ++y)
    for (size_t x = 0; x < lado_mapa; ++x) {
      const double a = modulo_1(
          std::atan2(static_cast<double>(y) - 24 + 0.5, static_cast<double>(x) - 24 + 0.5) / 6.283185307179586 + 0.25);
      const double v = std::abs(2 * a - 1);
      double cr, cg, cb;
      if (padrao)
        std::tie(cr, cg, cb) = hsl_para_rgb((v * 40 + 260) / 360, 0.73, 1);
      else if (s < 0.1)
        cr = cg = cb = l;
      else
        std::tie(cr, cg, cb) = hsl_para_rgb(modulo_1((v - 0.5) * 0.09 + h), l, s);
      uint8_t* p = &bytes[(y * lado_mapa + x) * 4];
      p[0] = byte_canal(cr);
      p[1] = byte_canal(cg);
      p[2] = byte_canal(cb);
      p[3] = 255;
    }
  const ImagemPil grande =
      pil::redimensionar(pil::imagem_de_bytes(std::move(bytes), lado_mapa, lado_mapa, 4), lado, lado);
  // Kept without its alpha, always 255 and replaced on every use: the map
  // is read whole on every frame, after a pause that empties the caches.
  std::vector<uint8_t> rgb(lado * lado * 3);
  for (size_t i = 0; i < lado * lado; ++i) std::memcpy(&rgb[i * 3], &grande.bytes[i * 4], 3);
  return pil::imagem_de_bytes(std::move(rgb), lado, lado, 3);
}

// The glow of the shape at the shape's size; the shape's alpha is the larger
// of the two, taken where the visual is filled in.
void brilho(const ImagemPil& forma, double intensidade, ImagemPil& halo) {
  ImagemPil reduzido;
  {
    perf::Etapa etapa("brilho-reduce+blur");
    reduzido = pil::desfocar(pil::reduzir_blocos(forma, 8), 2);
  }
  const double k = intensidade / 60;
  if (k != 1)
    for (auto& b : reduzido.bytes) b = byte_saturado(b * k);
  perf::Etapa etapa("brilho-resize");
  pil::redimensionar(reduzido, forma.largura, forma.altura, halo);
}

json::Valor numero_ou_nulo(double v) { return std::isfinite(v) ? json::Valor(v) : json::Valor(nullptr); }

std::string texto_real(double v) {
  char b[32];
  auto [fim, erro] = std::to_chars(b, b + sizeof b, v);
  return erro == std::errc{} ? std::string(b, fim) : std::string("nan");
}

// Each row's first run of opaque pixels [a, b) (empty where none) within its
// visible pixels [z0, z1).
std::vector<motor::FaixasLinha> opacos_por_linha(const ImagemPil& imagem) {
  std::vector<motor::FaixasLinha> faixas(imagem.altura);
  const size_t w = imagem.largura;
  for (size_t y = 0; y < imagem.altura; ++y) {
    const uint8_t* alfa = imagem.bytes.data() + y * w * 4 + 3;
    size_t z0 = 0;
    while (z0 < w && alfa[z0 * 4] == 0) ++z0;
    size_t z1 = w;
    while (z1 > z0 && alfa[(z1 - 1) * 4] == 0) --z1;
    size_t a = z0;
    while (a < z1 && alfa[a * 4] != 255) ++a;
    size_t b = a;
    while (b < z1 && alfa[b * 4] == 255) ++b;
    faixas[y] = {z0, a, b, z1};
  }
  return faixas;
}

// The rows' runs of a picture, found again only for another picture.
const std::vector<FaixasLinha>& faixas(FaixasDe& cache, const std::shared_ptr<const ImagemPil>& imagem) {
  if (cache.imagem != imagem) {
    cache.linhas = opacos_por_linha(*imagem);
    cache.imagem = imagem;
  }
  return cache.linhas;
}

bool rgba_inteira(const ImagemPil& i) { return i.canais == 4 && i.bytes.size() == i.largura * i.altura * 4; }

// The cover's asset and the picture drawn of it (kept alive by its owner),
// its top-left corner on the visual.
struct CapaNoVisual {
  std::shared_ptr<const AssetCapa> asset;
  std::shared_ptr<const ImagemPil> desenho;
  int64_t x = 0, y = 0;
};

// The shadow's alphas, found again only for another asset.
const AlfasSombra& alfas_sombra(EstadoRender& r, const std::shared_ptr<const AssetCapa>& asset) {
  AlfasSombra& a = r.alfas_sombra;
  if (a.asset == asset) return a;
  a = {asset, false, {}, {}};
  const ImagemPil& sombra = *asset->sombra;
  const size_t n = sombra.largura * sombra.altura;
  if (n == 0) return a;
  const uint8_t* p = sombra.bytes.data();
  a.cor = {p[0], p[1], p[2]};
  a.alfas.resize(n);
  for (size_t i = 0; i < n; ++i) {
    if (p[i * 4] != a.cor[0] || p[i * 4 + 1] != a.cor[1] || p[i * 4 + 2] != a.cor[2]) {
      a.alfas.clear();
      return a;
    }
    a.alfas[i] = p[i * 4 + 3];
  }
  a.uniforme = true;
  return a;
}

// Whether the cover and its shadow can go by their rows' runs (whole RGBA
// pictures); else they are pasted whole.
bool por_faixas(const CapaNoVisual& capa) {
  return rgba_inteira(*capa.desenho) && (!capa.asset->sombra || rgba_inteira(*capa.asset->sombra));
}

// The shadow, then the cover over it, one row of the visual at a time. Each
// pixel's blend depends on that pixel alone, so the pictures may go in
// pieces: the shadow leaves out what the cover's opaque pixels hide (they
// replace whatever lies under them), and those pixels are copied apart from
// the cover's edge, which alone is blended.
class SombraECapa {
 public:
  SombraECapa(EstadoRender& r, const CapaNoVisual& capa) : capa_(capa), inteiras_(!por_faixas(capa)) {
    if (inteiras_) return;
    // Found once per picture: they change only with the asset or the angle.
    opacos_ = &faixas(r.faixas_capa, capa.desenho);
    if (capa.asset->sombra) {
      visiveis_ = &faixas(r.faixas_sombra, std::shared_ptr<const ImagemPil>(capa.asset, &*capa.asset->sombra));
      if (const auto& a = alfas_sombra(r, capa.asset); a.uniforme) alfas_ = &a;
    }
  }

  // Where the cover's opaque run lies on row y of the visual, [de, ate) of
  // its S columns (empty where none): the fill may leave it out, as the
  // cover replaces it.
  std::pair<int64_t, int64_t> opaco(int64_t y, int64_t S) const {
    const int64_t j = y - capa_.y;
    if (!opacos_ || j < 0 || j >= static_cast<int64_t>(opacos_->size())) return {S, S};
    const auto& f = (*opacos_)[static_cast<size_t>(j)];
    const int64_t de = std::clamp<int64_t>(capa_.x + static_cast<int64_t>(f.a), 0, S);
    return {de, std::clamp<int64_t>(capa_.x + static_cast<int64_t>(f.b), de, S)};
  }

  // Whether they go by rows (whole RGBA pictures); else only whole, onto
  // the whole visual.
  bool por_linhas() const { return !inteiras_; }
  void colar_inteiras(ImagemPil& visual) const {
    if (capa_.asset->sombra) pil::colar(visual, *capa_.asset->sombra, capa_.asset->sombra_x, capa_.asset->sombra_y);
    pil::colar(visual, *capa_.desenho, capa_.x, capa_.y);
  }

  // Onto row y of the visual, which `destino` holds at its row yd.
  void colar(ImagemPil& destino, int64_t y, int64_t yd) const {
    const auto& asset = *capa_.asset;
    const ImagemPil& desenho = *capa_.desenho;
    const int64_t cx = capa_.x;
    auto linha_de = [&](const ImagemPil& i, int64_t topo) -> std::optional<size_t> {
      const int64_t j = y - topo;
      if (j < 0 || j >= static_cast<int64_t>(i.altura)) return std::nullopt;
      return static_cast<size_t>(j);
    };
    auto trecho = [&](const ImagemPil& origem, int64_t x, size_t j, size_t de, size_t ate) {
      if (de < ate) pil::colar(destino, origem, x + static_cast<int64_t>(de), yd, pil::Recorte{de, j, ate, j + 1});
    };
    const auto k = linha_de(desenho, capa_.y);
    if (asset.sombra)
      if (const auto j = linha_de(*asset.sombra, asset.sombra_y)) {
        const auto sx = asset.sombra_x;
        const auto z0 = static_cast<int64_t>((*visiveis_)[*j].z0), z1 = static_cast<int64_t>((*visiveis_)[*j].z1);
        int64_t p0 = z1, p1 = z1;
        if (k) {
          const auto& f = (*opacos_)[*k];
          p0 = std::clamp<int64_t>(cx + static_cast<int64_t>(f.a) - sx, z0, z1);
          p1 = std::clamp<int64_t>(cx + static_cast<int64_t>(f.b) - sx, p0, z1);
        }
        if (alfas_) {
          // Clipped to the row as pil::colar clips.
          const auto largura = static_cast<int64_t>(destino.largura);
          auto de_cor = [&](int64_t de, int64_t ate) {
            de = std::max(de, -sx);
            ate = std::min(ate, largura - sx);
            if (de < ate && yd >= 0 && yd < static_cast<int64_t>(destino.altura))
              colar_cor(
                  destino.bytes.data() + (static_cast<size_t>(yd) * destino.largura + static_cast<size_t>(sx + de)) * 4,
                  alfas_->alfas.data() + *j * asset.sombra->largura + static_cast<size_t>(de), alfas_->cor,
                  static_cast<size_t>(ate - de));
          };
          de_cor(z0, p0);
          de_cor(p1, z1);
        } else {
          trecho(*asset.sombra, sx, *j, static_cast<size_t>(z0), static_cast<size_t>(p0));
          trecho(*asset.sombra, sx, *j, static_cast<size_t>(p1), static_cast<size_t>(z1));
        }
      }
    if (k) {
      const auto& f = (*opacos_)[*k];
      trecho(desenho, cx, *k, f.z0, f.a);
      // The opaque run is known so: copied without the blend's look at it.
      if (f.a < f.b)
        pil::copiar(destino, desenho, cx + static_cast<int64_t>(f.a), yd, pil::Recorte{f.a, *k, f.b, *k + 1});
      trecho(desenho, cx, *k, f.b, f.z1);
    }
  }

 private:
  const CapaNoVisual& capa_;
  bool inteiras_;
  const std::vector<FaixasLinha>* opacos_ = nullptr;
  const std::vector<FaixasLinha>* visiveis_ = nullptr;
  const AlfasSombra* alfas_ = nullptr;  // the shadow's, when of one colour
};

// The cover to go on the visual, when its asset has arrived.
std::optional<CapaNoVisual> capa_do_visual(EstadoRender& r, const modelo::ConfigWidget& c,
                                           const janela::LayoutWidget& l, int64_t metade) {
  const json::Valor dados{{"r", numero_ou_nulo(l.raio)},        {"m", metade},    {"forma", c.forma},
                          {"sombra", numero_ou_nulo(c.sombra)}, {"gira", c.gira}, {"cid", r.capa_id}};
  const auto chave = pedir_asset(r, "capa", dados);
  const auto it = r.capas.find(chave);
  if (it == r.capas.end()) return std::nullopt;
  const auto asset = it->second;
  Imagem capa;
  if (c.gira || c.forma == "disco") {
    perf::Etapa etapa("girar");
    const double angulo = std::nearbyint(r.angulo_capa * 2) * 0.5;
    const auto chave_girada = fmt::format("{}@{}", chave, texto_real(angulo));
    if (r.capa_girada && r.capa_girada->first == chave_girada) {
      capa = r.capa_girada->second;
    } else {
      const size_t w = asset->capa.largura;
      ImagemPil girada;
      if (c.forma == "quadrada") {
        const size_t T = static_cast<size_t>(static_cast<double>(w) * 1.45) & ~size_t{1};
        ImagemPil tela = pil::imagem_de_bytes(std::vector<uint8_t>(T * T * 4), T, T, 4);
        pil::colar(tela, asset->capa, static_cast<int64_t>((T - w) / 2), static_cast<int64_t>((T - w) / 2));
        girada = pil::girar(tela, -angulo);
      } else {
        girada = pil::girar(asset->capa, -angulo);
        if (asset->mascara.bytes.size() * 4 == girada.bytes.size())
          for (size_t i = 0; i < asset->mascara.bytes.size(); ++i) girada.bytes[i * 4 + 3] = asset->mascara.bytes[i];
      }
      capa = compartilhar_imagem(std::move(girada));
      r.capa_girada = std::pair{chave_girada, capa};
    }
  }
  std::shared_ptr<const ImagemPil> desenho = capa ? capa : std::shared_ptr<const ImagemPil>(asset, &asset->capa);
  const auto canto = metade - static_cast<int64_t>(desenho->largura / 2);
  return CapaNoVisual{asset, std::move(desenho), canto, canto};
}

void colar_cor_pixels(uint8_t* __restrict d, const uint8_t* __restrict alfas, Cor c, size_t n) {
  for (size_t i = 0; i < n; ++i, d += 4) pil::colar_pixel(d, c.data(), alfas[i]);
}

#if defined(__x86_64__)
// Eight pixels a step; the quotient estimated in single precision is off by
// less than one (the numerator is below 2^31, the divisor at least 255), so
// one step on the remainder makes it exact, as in pil::colar.
[[gnu::target("avx2")]] void colar_cor_avx2(uint8_t* __restrict d, const uint8_t* __restrict alfas, Cor c, size_t n) {
  const __m256i zero = _mm256_setzero_si256(), c255 = _mm256_set1_epi32(255), byte = _mm256_set1_epi32(0xff);
  const __m256i total = _mm256_set1_epi32(static_cast<int32_t>(pil::colar_total)), meio = _mm256_set1_epi32(16384);
  const __m256i k32640 = _mm256_set1_epi32(32640), um = _mm256_set1_epi32(1);
  const __m256i cor[3] = {_mm256_set1_epi32(c[0]), _mm256_set1_epi32(c[1]), _mm256_set1_epi32(c[2])};
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m128i a8 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(alfas + i));
    if (_mm_testz_si128(a8, _mm_set_epi64x(0, -1))) continue;
    const __m256i sa = _mm256_cvtepu8_epi32(a8);
    const __m256i px = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i * 4));
    const __m256i da = _mm256_srli_epi32(px, 24);
    const __m256i o =
        _mm256_add_epi32(_mm256_mullo_epi32(_mm256_sub_epi32(c255, sa), da), _mm256_mullo_epi32(sa, c255));
    const __m256i divisor = _mm256_max_epi32(o, um);
    const __m256i num = _mm256_mullo_epi32(sa, total);
    __m256i q = _mm256_cvttps_epi32(_mm256_div_ps(_mm256_cvtepi32_ps(num), _mm256_cvtepi32_ps(divisor)));
    const __m256i resto = _mm256_sub_epi32(num, _mm256_mullo_epi32(q, divisor));
    q = _mm256_add_epi32(q, _mm256_cmpgt_epi32(zero, resto));  // -1 where the remainder is negative
    q = _mm256_sub_epi32(q,
                         _mm256_cmpgt_epi32(resto, _mm256_sub_epi32(divisor, um)));  // +1 where it reaches the divisor
    const __m256i resto_q = _mm256_sub_epi32(k32640, q);
    __m256i saida = zero;
    for (int b = 0; b < 3; ++b) {
      const __m256i db = _mm256_and_si256(_mm256_srli_epi32(px, 8 * b), byte);
      const __m256i t =
          _mm256_add_epi32(_mm256_add_epi32(_mm256_mullo_epi32(cor[b], q), _mm256_mullo_epi32(db, resto_q)), meio);
      const __m256i v = _mm256_srli_epi32(_mm256_add_epi32(t, _mm256_srli_epi32(t, 8)), 15);
      saida = _mm256_or_si256(saida, _mm256_slli_epi32(v, 8 * b));
    }
    const __m256i o2 = _mm256_add_epi32(o, _mm256_set1_epi32(128));
    const __m256i alfa = _mm256_srli_epi32(_mm256_add_epi32(o2, _mm256_srli_epi32(o2, 8)), 8);
    saida = _mm256_or_si256(saida, _mm256_slli_epi32(alfa, 24));
    // A transparent source leaves its pixel as it was.
    saida = _mm256_blendv_epi8(saida, px, _mm256_cmpeq_epi32(sa, zero));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i * 4), saida);
  }
  colar_cor_pixels(d + i * 4, alfas + i, c, n - i);
}
#endif

void cor_rgb_com_alfa_pixels(const uint8_t* __restrict m, const uint8_t* __restrict a, const uint8_t* __restrict h,
                             uint8_t* __restrict v, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    const uint8_t px[4] = {m[i * 3], m[i * 3 + 1], m[i * 3 + 2], std::max(a[i], h[i])};
    std::memcpy(v + i * 4, px, 4);
  }
}

#if defined(__x86_64__)
// Four pixels' three bytes from each of two 16-byte loads, spread to words
// within each half: eight pixels a step. Each load reads 4 bytes past its
// pixels, so the step runs while 10 pixels are left.
[[gnu::target("avx2")]] void cor_rgb_com_alfa_avx2(const uint8_t* __restrict m, const uint8_t* __restrict a,
                                                   const uint8_t* __restrict h, uint8_t* __restrict v, size_t n) {
  const __m256i palavras = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1, 0, 1, 2, -1, 3, 4, 5,
                                            -1, 6, 7, 8, -1, 9, 10, 11, -1);
  size_t i = 0;
  for (; i + 10 <= n; i += 8) {
    const __m256i bytes =
        _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(m + i * 3))),
                                _mm_loadu_si128(reinterpret_cast<const __m128i*>(m + i * 3 + 12)), 1);
    const __m128i maior = _mm_max_epu8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(a + i)),
                                       _mm_loadl_epi64(reinterpret_cast<const __m128i*>(h + i)));
    const __m256i alfa = _mm256_slli_epi32(_mm256_cvtepu8_epi32(maior), 24);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(v + i * 4),
                        _mm256_or_si256(_mm256_shuffle_epi8(bytes, palavras), alfa));
  }
  cor_rgb_com_alfa_pixels(m + i * 3, a + i, h + i, v + i * 4, n - i);
}
#endif

// The visual, its top-left corner at (x, y) in the frame; into `direto`
// when given, else into a picture of its own.
Imagem desenhar_visual(EstadoRender& r, const modelo::ConfigWidget& c, const janela::LayoutWidget& l, int64_t metade,
                       int64_t x, int64_t y, const LinhasDiretas* direto) {
  const size_t S = metade < 0 || metade > lado_maximo / 2 ? 0 : static_cast<size_t>(2 * metade);
  ImagemPil forma;
  {
    perf::Etapa etapa("vu-gdi+");
    forma = mascaras::desenhar_visualizador(r.barras, r.ondas, c.estilo, S, l.raio, static_cast<double>(metade),
                                            r.rotacao, r.nivel, c.esp / 100, c.alt / 100);
  }
  if (forma.largura != S) forma = pil::imagem_de_bytes(std::vector<uint8_t>(S * S), S, S, 1);
  const bool sem_brilho = c.brilho == 0 || (r.ondas.empty() && (c.estilo == "off" || r.nivel <= 0.01));
  // The glow's buffer is kept from frame to frame (it is the visual's size).
  ImagemPil& halo = r.halo;
  bool com_halo = false;
  if (!sem_brilho && S > 0) {
    brilho(forma, c.brilho, halo);
    com_halo = halo.bytes.size() == forma.bytes.size() && !halo.bytes.empty();
  }

  const auto capa = c.capa ? capa_do_visual(r, c, l, metade) : std::nullopt;
  ImagemPil visual;
  // The last frame's visual, which no layer holds any more, lends its buffer:
  // a new one of this size every frame costs its page faults.
  if (r.visual && r.visual.use_count() == 1) visual = std::move(const_cast<ImagemPil&>(*r.visual));
  {
    // The colour, the shadow and the cover (and, straight, the rows into the
    // bitmap).
    perf::Etapa etapa("mapa+alfa+capa");
    const Cor cor = modelo::ler_cor(c.cor, r.cor_destaque);
    const bool padrao = c.cor == cor_padrao;
    const auto chave = fmt::format("({}, {}, {})-{}-{}", cor[0], cor[1], cor[2], S, padrao);
    const auto it = r.mapas_cor.find(chave);
    Imagem mapa = it != r.mapas_cor.end() ? it->second : nullptr;
    // A kept map that does not cover the visual whole is made again rather
    // than read past its end.
    if (!mapa || mapa->canais != 3 || mapa->bytes.size() != S * S * 3) {
      mapa = compartilhar_imagem(construir_mapa(cor, padrao, S));
      imagem_em_cache(r.mapas_cor, chave, mapa);
    }
    const uint8_t* __restrict a = forma.bytes.data();
    const uint8_t* __restrict h = com_halo ? halo.bytes.data() : a;
    std::optional<SombraECapa> sombra_e_capa;
    if (capa) sombra_e_capa.emplace(r, *capa);
    const auto lado = static_cast<int64_t>(S);
    // Row y: the map's colour with the shape (or its glow, the larger) as
    // alpha, one word a pixel, into `p`. Where the cover's opaque run will
    // be copied over it, nothing under it shows: the fill leaves it out.
    auto encher = [&](size_t y, uint8_t* p) {
      const auto [de, ate] =
          sombra_e_capa ? sombra_e_capa->opaco(static_cast<int64_t>(y), lado) : std::pair<int64_t, int64_t>{lado, lado};
      const size_t i = y * S, p0 = static_cast<size_t>(de), p1 = static_cast<size_t>(ate);
      cor_rgb_com_alfa(mapa->bytes.data() + i * 3, a + i, h + i, p, p0);
      cor_rgb_com_alfa(mapa->bytes.data() + (i + p1) * 3, a + i + p1, h + i + p1, p + p1 * 4, S - p1);
    };
    visual.largura = visual.altura = S;
    visual.canais = 4;
    // Pictures that go only whole need the visual whole.
    if (sombra_e_capa && !sombra_e_capa->por_linhas()) direto = nullptr;
    if (direto) {
      // Each row finished and handed on while it is at hand: no picture
      // of the visual's size is written and read back.
      ImagemPil& linha = r.linha_visual;
      linha.bytes.resize(S * 4);
      linha.largura = S;
      linha.altura = 1;
      linha.canais = 4;
      for (size_t k = 0; k < S; ++k) {
        encher(k, linha.bytes.data());
        if (sombra_e_capa) sombra_e_capa->colar(linha, static_cast<int64_t>(k), 0);
        (*direto)(x, y + static_cast<int64_t>(k), linha);
      }
      visual.bytes.clear();
    } else {
      visual.bytes.resize(S * S * 4);
      for (size_t k = 0; k < S; ++k) encher(k, visual.bytes.data() + k * S * 4);
      if (sombra_e_capa && !sombra_e_capa->por_linhas())
        sombra_e_capa->colar_inteiras(visual);
      else if (sombra_e_capa)
        for (size_t k = 0; k < S; ++k) sombra_e_capa->colar(visual, static_cast<int64_t>(k), static_cast<int64_t>(k));
    }
  }
  r.visual_direto = direto != nullptr;
  r.visual = compartilhar_imagem(std::move(visual));
  ++r.versao_visual;
  return r.visual;
}

}  // namespace

void cor_rgb_com_alfa(const uint8_t* m, const uint8_t* a, const uint8_t* h, uint8_t* v, size_t n) {
#if defined(__x86_64__)
  static const bool avx2 = __builtin_cpu_supports("avx2");
  if (avx2) return cor_rgb_com_alfa_avx2(m, a, h, v, n);
#endif
  cor_rgb_com_alfa_pixels(m, a, h, v, n);
}

void colar_cor(uint8_t* d, const uint8_t* alfas, Cor cor, size_t n) {
#if defined(__x86_64__)
  static const bool avx2 = __builtin_cpu_supports("avx2");
  if (avx2) return colar_cor_avx2(d, alfas, cor, n);
#endif
  colar_cor_pixels(d, alfas, cor, n);
}

double canal_hue(double m1, double m2, double matiz) {
  matiz = modulo_1(matiz);
  if (matiz < 1.0 / 6) return m1 + (m2 - m1) * matiz * 6;
  if (matiz < 0.5) return m2;
  if (matiz < 2.0 / 3) return m1 + (m2 - m1) * (2.0 / 3 - matiz) * 6;
  return m1;
}

std::tuple<double, double, double> hsl_para_rgb(double matiz, double luz, double saturacao) {
  if (saturacao == 0) return {luz, luz, luz};
  const double m2 = luz <= 0.5 ? luz * (1 + saturacao) : luz + saturacao - luz * saturacao;
  const double m1 = 2 * luz - m2;
  return {canal_hue(m1, m2, matiz + 1.0 / 3), canal_hue(m1, m2, matiz), canal_hue(m1, m2, matiz - 1.0 / 3)};
}

bool suavizar_barras(EstadoRender& r, const modelo::ConfigWidget& c, const EstadoWidget& est, double dt, double agora) {
  // 1. Count, at least 8 (a NaN gives 8); bounded so a wild setting cannot exhaust memory.
  const double qtd = std::isnan(c.qtd) ? 8 : std::clamp(std::trunc(c.qtd), 8.0, 4096.0);
  const auto n = static_cast<size_t>(qtd);
  if (r.barras.size() != n) r.barras.assign(n, 0);
  // 2, 3. Mirrored targets, smoothed up fast and down slowly.
  const auto& q = est.barras;
  const size_t m = q.size();
  for (size_t j = 0; j < n; ++j) {
    double f = 0;
    if (m > 0) {
      double g = static_cast<double>(std::min(j, n - 1 - j)) * static_cast<double>(m) / (static_cast<double>(n) / 2);
      if (!(g <= static_cast<double>(m - 1))) g = static_cast<double>(m - 1);
      const auto e = static_cast<size_t>(g);
      f = q[e] + (g - static_cast<double>(e)) * (q[std::min(e + 1, m - 1)] - q[e]);
    }
    const double k = f > r.barras[j] ? 16 : 7;
    r.barras[j] += (f - r.barras[j]) * (1 - std::exp(-k * dt));
  }
  // 4, 5, 6. Bass waves.
  const double b = est.grave;
  if (b > 0.18 && c.ondas && b > r.grave_medio * 1.27 && agora - r.ultima_onda > 0.28) {
    r.ondas.emplace_back(0.0, std::min(1.4 * b, 1.0));
    r.ultima_onda = agora;
  }
  r.grave_medio += std::min(2.5 * dt, 1.0) * (b - r.grave_medio);
  for (auto& onda : r.ondas) onda.first += 0.7 * dt;
  std::erase_if(r.ondas, [](const auto& o) { return o.first >= 1; });
  // 7. Rotation and cover angle.
  if (est.tocando) {
    r.rotacao += c.giro * dt / 100 * 1.2;
    r.angulo_capa = std::fmod(r.angulo_capa + 34 * dt, 360.0);
    if (r.angulo_capa < 0) r.angulo_capa += 360;
  }
  // A speed that is not a number must not poison the drawing for good.
  if (!std::isfinite(r.rotacao)) r.rotacao = 0;
  if (!std::isfinite(r.angulo_capa)) r.angulo_capa = 0;
  // 8. Presence level.
  const double antes = r.nivel;
  const bool subir = est.tocando || (c.pausa == "nada" && !est.titulo.empty());
  r.nivel = std::clamp(r.nivel + (subir ? dt : -dt) / 0.4, 0.0, 1.0);
  // 9.
  const bool visivel = r.nivel > 0 && c.estilo != "off";
  const bool movendo = !r.barras.empty() && *std::max_element(r.barras.begin(), r.barras.end()) > 0.002;
  return (visivel && (est.tocando || movendo)) || (est.tocando && c.capa && (c.gira || c.forma == "disco")) ||
         !r.ondas.empty() || r.nivel != antes;
}

std::vector<CamadaWidget> renderizar(EstadoRender& r, const modelo::ConfigWidget& c, const modelo::EstiloLetra& e,
                                     const janela::LayoutWidget& l, const EstadoWidget& est, bool forcar,
                                     const LinhasDiretas* direto) {
  const int64_t metade = r.ondas.empty() ? l.metade_sem_ondas : l.metade;
  Imagem visual = r.visual;
  // A visual drawn only into a bitmap has no pixels to reuse but there.
  if (forcar || !visual || static_cast<int64_t>(visual->largura) != 2 * metade || (r.visual_direto && !direto)) {
    // Let go first: desenhar_visual takes the old picture's buffer back
    // only when nothing else holds it.
    visual.reset();
    visual = desenhar_visual(r, c, l, metade, l.ancora_x - metade, l.ancora_y - metade, direto);
  }
  std::vector<CamadaWidget> camadas;
  camadas.push_back({std::to_string(r.versao_visual), "visual", visual, l.ancora_x - metade, l.ancora_y - metade});

  if (!est.titulo.empty() && l.tem_titulo) {
    std::string texto = est.titulo;
    if (!est.artista.empty()) texto += " · " + est.artista;
    const json::Valor dados{
        {"texto", texto}, {"larg", l.titulo_largura}, {"alt", l.titulo_altura}, {"sombra", numero_ou_nulo(e.sombra)}};
    const auto chave = pedir_asset(r, "titulo", dados);
    if (const auto it = r.titulos.find(chave); it != r.titulos.end())
      camadas.push_back({fmt::format("{}|{}|{}", est.titulo, est.artista, texto_real(e.sombra)), "titulo", it->second,
                         l.titulo_x, l.titulo_y});
  }
  if (!r.linhas.empty() && l.tem_letra)
    if (auto camada = camada_letra(r, c, e, l, est)) camadas.push_back(std::move(*camada));
  return camadas;
}

QuadroWidget desenhar_quadro(EstadoRender& r, const EntradaQuadro& e, const AtenderPedidos& atender) {
  const bool forcar = suavizar_barras(r, e.config, e.estado, e.dt, e.agora) || r.nivel > 0;
  QuadroWidget q;
  q.opacidade = perf::opacidade_byte(r.nivel, e.config);
  perf::Etapa etapa("pecas");
  q.camadas = renderizar(r, e.config, e.estilo, e.layout, e.estado, forcar, e.direto);
  if (atender && atender(r)) q.camadas = renderizar(r, e.config, e.estilo, e.layout, e.estado, true, e.direto);
  return q;
}

}  // namespace widget::motor

namespace widget::modelo {

motor::Cor ler_cor(std::string_view texto, motor::Cor destaque) {
  if (texto == "capa") return destaque;
  constexpr motor::Cor branco{255, 255, 255};
  if (texto.size() <= 6 || texto[0] != '#') return branco;
  motor::Cor cor{};
  for (size_t i = 0; i < 3; ++i) {
    unsigned v = 0;
    const char* inicio = texto.data() + 1 + 2 * i;
    auto [fim, erro] = std::from_chars(inicio, inicio + 2, v, 16);
    if (erro != std::errc{} || fim != inicio + 2) return branco;
    cor[i] = static_cast<uint8_t>(v);
  }
  return cor;
}

}  // namespace widget::modelo
