/*
 * Advances the animation from the bass and bar levels, then composes the centre picture and
 * publishes it as a window layer. The step leaves bars, waves, flash, bass level, rotation and
 * fade in the shared state, where drawing reads them, so a step made first shows in the same
 * frame. Drawing crops the background and adds either the cover square or the coloured ring,
 * shadow and disc, in that order. The hue map and the disc pictures stay in the state between
 * frames to spare rebuilding them.
 */
#include "nucleo/modo_view/visual.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "nucleo/comum/numeros.h"
#include "nucleo/letra/capa.h"
#include "nucleo/modo_view/unidades.h"

namespace modo_view {

namespace {

constexpr size_t discos_maximos = 13;
constexpr uint32_t cor_sombra = 0x0C0408;
constexpr size_t lado_mapa = 48;
constexpr size_t lado_sombra_base = 96;

// A 48 x 48 hue ramp around the middle, enlarged to the square.
std::shared_ptr<const ImagemPil> mapa_matiz(EstadoModoView& e, int64_t matiz, size_t lado) {
  // One map is kept, so a change of hue or side replaces it; the shared pointer keeps a map
  // already handed out alive.
  if (e.mapa_matiz.imagem && e.mapa_matiz.matiz == matiz && e.mapa_matiz.lado == lado) return e.mapa_matiz.imagem;
  ImagemPil base{std::vector<uint8_t>(lado_mapa * lado_mapa * 4), lado_mapa, lado_mapa, 4};
  for (size_t r = 0; r < lado_mapa; ++r)
    for (size_t c = 0; c < lado_mapa; ++c) {
      const double x = static_cast<double>(c) - 24 + 0.5, y = static_cast<double>(r) - 24 + 0.5;
      const double a = std::atan2(y, x);
      // The quarter turn puts f = 0 at the top and 0.5 at the bottom. With matiz 0 the hue runs
      // from 300 at the top through 280 at the sides to 260 at the bottom, and the symmetry hides
      // the seam where f wraps.
      double f = std::fmod(a / (2 * std::numbers::pi) + 0.25, 1.0);
      if (f < 0) f += 1;
      double h = std::fmod(static_cast<double>(matiz) + 260 + 40 * std::abs(2 * f - 1), 360.0);
      // fmod keeps the sign, so a negative hue setting needs this turn back into range.
      if (h < 0) h += 360;
      const uint32_t cor = letra::cor_hsl(static_cast<float>(h / 360), 0.73f, 1.0f);
      uint8_t* p = &base.bytes[(r * lado_mapa + c) * 4];
      p[0] = cor & 0xFF;
      p[1] = (cor >> 8) & 0xFF;
      p[2] = (cor >> 16) & 0xFF;
      p[3] = 255;
    }
  e.mapa_matiz.imagem = std::make_shared<const ImagemPil>(pil::redimensionar(base, lado, lado));
  e.mapa_matiz.matiz = matiz;
  e.mapa_matiz.lado = lado;
  return e.mapa_matiz.imagem;
}

// The key is the diameter alone: an entry keeps the cover it was built with until the map is
// cleared.
std::shared_ptr<const DiscoCache> disco(EstadoModoView& e, size_t d) {
  if (auto it = e.discos.find(d); it != e.discos.end()) return it->second;
  auto novo = std::make_shared<DiscoCache>();
  novo->capa = capa_redimensionada(e.capas, d);
  const double dd = static_cast<double>(d);
  novo->mascara = retangulo_arredondado(static_cast<uint32_t>(d), static_cast<uint32_t>(d), dd / 2, 1.0 / 3);
  // Kept even so that half of it centres exactly: d = 200 gives S = 280.
  const size_t S = 2 * numeros::saturar<size_t>(std::floor(1.4 * dd / 2));
  novo->lado_sombra = S;
  ImagemPil sombra{std::vector<uint8_t>(lado_sombra_base * lado_sombra_base), lado_sombra_base, lado_sombra_base, 1};
  if (S > 0) {
    // The disc's radius on the 96-pixel grid, enlarged by 4%: for d = 200 and S = 280 it is about
    // 35.7. Blurring at this small size, before enlarging, keeps the cost independent of d.
    const double k = dd * 96 / static_cast<double>(S) * 0.5 * 1.04;
    for (size_t r = 0; r < lado_sombra_base; ++r)
      for (size_t c = 0; c < lado_sombra_base; ++c) {
        const double x = static_cast<double>(c) + 0.5 - 48, y = static_cast<double>(r) + 0.5 - 48;
        if (std::hypot(x, y) <= k) sombra.bytes[r * lado_sombra_base + c] = 215;
      }
    novo->sombra = pil::redimensionar(pil::desfocar(sombra, 5.0), S, S);
  }
  if (e.discos.size() >= discos_maximos) e.discos.clear();
  e.discos.emplace(d, novo);
  return novo;
}

constexpr size_t bloco_mistura = 256;

// The glow's weights scaled by 7/5 and capped at 255.
[[gnu::target_clones("avx2", "default")]] void pesos_brilho(const uint8_t* __restrict brilho, uint8_t* __restrict pesos,
                                                            size_t n) {
  for (size_t i = 0; i < n; ++i) {
    const uint32_t g7 = uint32_t{brilho[i]} * 7;
    // Multiplying by 3277 and shifting by 14 divides by 5 exactly in this range: 100 becomes 700,
    // then 140. From 183 up the result is 255.
    pesos[i] = static_cast<uint8_t>(g7 >= 1275 ? 255 : (g7 * 3277) >> 14);
  }
}

}  // namespace

void misturar_visual(uint8_t* d, const uint8_t* s, const uint8_t* brilho, const uint8_t* forma, size_t n) {
  uint8_t pesos[bloco_mistura];
  for (size_t i = 0; i < n; i += bloco_mistura) {
    const size_t m = std::min(bloco_mistura, n - i);
    pesos_brilho(brilho + i, pesos, m);
    misturar_linha_duas(d + i * 4, s + i * 4, pesos, forma + i, m);
  }
}

bool passo_visual(EstadoModoView& e, double agora, double dt) {
  const double b = e.midia.grave;
  const auto& barras = e.midia.barras;
  for (size_t k = 0; k < e.barras.size(); ++k) {
    // The second half mirrors the first: bar 60 reads level 59 again and bar 119 reads level 0.
    const size_t idx = k < 60 ? k : 119 - k;
    const double g = idx < barras.size() ? barras[idx] : 0.0;
    double& v = e.barras[k];
    const double taxa = g > v ? 16 : 7;
    // The exponential makes the smoothing independent of how dt is split while the target and rate
    // hold; bars rise faster than they fall.
    v += (g - v) * (1 - std::exp(-dt * taxa));
  }
  const double sens = numero_config(cfg_view(e), "sens");
  // Compared before the average takes in this frame's bass, so a beat does not raise its own
  // threshold. A sens of 50 asks for 1.3 times the average, 100 for 1.05 times.
  if (b > 0.18 && b > (1.55 - sens / 200) * e.grave_medio && agora - e.ultima_batida > 0.28) {
    e.ondas.push_back({0, std::min(1.4 * b, 1.0)});
    e.ultima_batida = agora;
    e.flash = 1;
  }
  e.grave_medio += (b - e.grave_medio) * std::min(2.5 * dt, 1.0);
  e.flash *= std::pow(0.12, dt);
  e.flash_suave += (e.flash - e.flash_suave) * std::min(6 * dt, 1.0);
  const double alvo_grave = std::min(1.3 * b, 1.0);
  // Capping the weight at 1 keeps a long dt from overshooting the target.
  e.nivel_grave += (alvo_grave - e.nivel_grave) * std::min((alvo_grave > e.nivel_grave ? 9 : 3.5) * dt, 1.0);
  for (auto& o : e.ondas) o.first += 0.7 * dt;
  std::erase_if(e.ondas, [](const auto& o) { return o.first >= 1; });
  if (e.midia.tocando) e.rotacao += dt * numero_config(cfg_view(e), "giro") / 100 * 1.2;
  const double nivel_antes = e.nivel_tocar;
  e.nivel_tocar = std::clamp(e.nivel_tocar + (e.midia.tocando ? dt : -dt) / 0.4, 0.0, 1.0);
  // Checking the level from before the step as well lets the frame in which the fade reaches 0
  // count as active, so the faded ring can still be drawn.
  return !e.midia.tocando && nivel_antes == 0 && e.nivel_tocar == 0 && e.ondas.empty() && e.nivel_grave < 0.01;
}

void desenhar_visual(EstadoModoView& e) {
  if (e.atual.tipo == 2 || !e.fundo) return;
  const LayoutView& l = e.atual;
  const double H = e.altura;
  const bool capa = ligado(cfg_view(e), "capa");
  int64_t n = std::max<int64_t>(numeros::saturar<int64_t>(std::round(l.meio)), 8);
  if (!capa) {
    const double limite = l.tipo == 1 && !l.lado ? static_cast<double>(l.letra_y) : H - un(e, 146);
    // Leaves room for the glow and waves, up to 2.35 radii, but stops at the limit below the
    // centre unless the layout's own half side is already larger.
    n = std::max(n, numeros::saturar<int64_t>(std::min(2.35 * l.raio, limite - l.centro_y)));
  }
  const size_t lado = static_cast<size_t>(2 * n);
  const int64_t X = numeros::saturar<int64_t>(l.centro_x) - n, Y = numeros::saturar<int64_t>(l.centro_y) - n;
  const double nd = static_cast<double>(n);
  ImagemPil q;
  if (capa) {
    q = recortar(*e.fundo, X, Y, lado, lado);
    int64_t lado_capa = numeros::saturar<int64_t>(l.lado_capa * (1 + 0.012 * e.nivel_grave));
    // An even side centres exactly on n: 301 becomes 300.
    lado_capa -= lado_capa % 2;
    if (lado_capa < 10) lado_capa = 8;
    const auto sc = static_cast<uint32_t>(lado_capa);
    const auto mascara = retangulo_arredondado(sc, sc, un(e, 10), 0);
    const auto imagem = capa_redimensionada(e.capas, sc);
    colar_imagem(q, *imagem, mascara, n - lado_capa / 2, n - lado_capa / 2);
  } else {
    const double R = l.raio * (1 + 0.025 * e.flash_suave);
    const std::vector<double> barras(e.barras.begin(), e.barras.end());
    const ImagemPil forma = widget::mascaras::desenhar_visualizador(barras, e.ondas, "barras", lado, R, nd, e.rotacao,
                                                                    e.nivel_tocar, 1.0, 1.0);
    const auto mapa = mapa_matiz(e, numeros::saturar<int64_t>(numero_config(cfg_view(e), "matiz")), lado);
    const ImagemPil brilho = brilho_desfocado(forma, 8, 2.0, lado, lado);
    // Each row of the crop is coloured as soon as it is copied, while it is
    // still in cache, rather than in a second pass over the whole square.
    const bool colorir = forma.bytes.size() == lado * lado && brilho.bytes.size() == lado * lado &&
                         mapa->bytes.size() == lado * lado * 4;
    q = recortar(*e.fundo, X, Y, lado, lado, [&](uint8_t* linha, size_t k) {
      if (colorir)
        misturar_visual(linha, mapa->bytes.data() + k * lado * 4, brilho.bytes.data() + k * lado,
                        forma.bytes.data() + k * lado, lado);
    });
    const int64_t tr = numeros::saturar<int64_t>(R);
    // Only even diameters are requested, so the pulsing radius needs few cached discs: whole radii
    // 200 to 205 make six.
    const int64_t d = tr < 5 ? 8 : 2 * tr;
    const auto entrada = disco(e, static_cast<size_t>(d));
    const int64_t S = static_cast<int64_t>(entrada->lado_sombra);
    // Painted before the cover, which hides its middle, and shifted down by 5% of the radius, at
    // least one pixel.
    if (S > 0)
      pintar_mascara(q, entrada->sombra.bytes, entrada->sombra.largura, entrada->sombra.altura, n - S / 2,
                     n - S / 2 + std::max<int64_t>(numeros::saturar<int64_t>(0.05 * R), 1), cor_sombra);
    colar_imagem(q, *entrada->capa, entrada->mascara, n - d / 2, n - d / 2);
  }
  if (e.janela)
    e.janela->definir_camada(2,
                             publicar_imagem(std::move(q), static_cast<double>(X), static_cast<double>(Y), e.escala));
}

}  // namespace modo_view
