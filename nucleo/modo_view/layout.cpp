/*
 * Computes where the cover or visual and the lyric go, and draws the static background with the
 * controls. reconstruir runs when size or settings change: it takes a layout from calcular_layout,
 * lets aplicar_layout decide between a jump and an animation, then draws the controls and records
 * their click targets in the same pass. passo_layout afterwards moves `atual` towards `alvo` frame
 * by frame. An `inicio` of kind 2 means that no animation runs.
 */
#include "nucleo/modo_view/layout.h"

#include <algorithm>
#include <cmath>

#include "nucleo/comum/numeros.h"
#include "nucleo/letra/glifos.h"
#include "nucleo/modo_view/texto.h"
#include "nucleo/modo_view/unidades.h"

namespace modo_view {

namespace {

constexpr double duracao_animacao = 0.45;
constexpr double duracao_fade = 0.3;
constexpr uint32_t cor_suave = 0xD0C0C8;
constexpr uint32_t branco = 0xFFFFFF;
constexpr uint32_t escuro = 0x140F14;

int64_t inteiro(double v) { return numeros::saturar<int64_t>(v); }

AlvoPainel alvo(uint8_t codigo, double x0, double y0, double x1, double y1) {
  AlvoPainel a;
  a.codigo = codigo;
  a.x0 = x0;
  a.y0 = y0;
  a.x1 = x1;
  a.y1 = y1;
  return a;
}

// The cover at 160 x 160, its planes blurred, darkened to half, enlarged to
// cover the window and cut to it.
ImagemPil fundo_capa(EstadoModoView& e, uint32_t W, uint32_t H) {
  constexpr size_t lado = 160;
  const auto capa = capa_redimensionada(e.capas, lado);
  // Alpha is set to 255 here and stays so, because the loop below writes only the three colour
  // bytes.
  ImagemPil escura{std::vector<uint8_t>(lado * lado * 4, 255), lado, lado, 4};
  for (size_t k = 0; k < 3; ++k) {
    ImagemPil plano{std::vector<uint8_t>(lado * lado), lado, lado, 1};
    for (size_t i = 0; i < lado * lado; ++i) plano.bytes[i] = capa->bytes[i * 4 + k];
    const ImagemPil borrado = pil::desfocar(plano, 9.0);
    for (size_t i = 0; i < lado * lado; ++i)
      escura.bytes[i * 4 + k] = numeros::saturar<uint8_t>(std::clamp(borrado.bytes[i] * 0.5, 0.0, 255.0));
  }
  // A square 1.2 times the longer side covers the window in both directions. For 1000 x 600 it is
  // 1200, cut at offsets 100 and 300, which keeps the centre.
  const size_t n = numeros::saturar<size_t>(std::max(W, H) * 1.2);
  const ImagemPil grande = pil::redimensionar(escura, n, n);
  return recortar(grande, static_cast<int64_t>((n - W) / 2), static_cast<int64_t>((n - H) / 2), W, H);
}

// A new size or the first layout jumps and cancels a running animation. A requested animation
// starts from `atual`, so one requested midway continues from where things stand. Otherwise the
// layout jumps only when nothing is moving; a running animation just gets the new target.
void aplicar_layout(EstadoModoView& e, const LayoutView& novo, bool tamanho_mudou, double agora) {
  e.alvo = novo;
  if (tamanho_mudou || e.atual.tipo == 2) {
    e.atual = novo;
    e.inicio = LayoutView{};
  } else if (e.animar_proximo) {
    e.inicio = e.atual;
    e.inicio_animacao = agora;
  } else if (!animando(e)) {
    e.atual = novo;
  }
  // The request is used up by this rebuild, even if a size change made it jump.
  e.animar_proximo = false;
  if (novo.tipo != 1 && e.janela) e.janela->definir_camada(3, CamadaModoView{});
}

}  // namespace

// With W 1600, H 900, s 1, the lyric on and "esq", the band runs from 38 to 685. As 1600 exceeds
// 856.25, the side layout is used: the visual is centred at x 1264 and the lyric box is 640 wide
// around 432, so it starts at 112. Values other than "esq" and "centro" mirror this.
LayoutView calcular_layout(double W, double H, double s, bool letra, bool capa, std::string_view pos) {
  const double top = std::round(38 * s), bottom = H - std::round(215 * s);
  LayoutView l;
  l.lado = letra && W > 1.25 * bottom && pos != "centro";
  double limite = 0, area_bottom = bottom;
  if (l.lado) {
    l.centro_x = pos == "esq" ? 0.79 * W : 0.21 * W;
    const double half = (bottom - top) / 2;
    l.raio = std::min({0.105 * W, 0.22 * H, half / 1.84});
    limite = std::min(0.28 * W, 0.55 * H);
    l.lado_capa = std::min(limite, half / 0.56);
  } else {
    // Without the side layout, the lyric takes a strip of 110 units below the visual; its box is
    // 108 high, centred 54 units into it.
    const double faixa = letra ? std::round(110 * s) : 0;
    area_bottom = bottom - faixa;
    l.centro_x = W / 2;
    const double half = (area_bottom - top) / 2;
    // The radius prefers at least 50 units, but the outer minimum wins in a low window so that the
    // visual still fits.
    l.raio = std::min(half / 1.84, std::max(std::round(50 * s), std::min(0.22 * W, 0.27 * (area_bottom - top))));
    limite = std::max(std::round(120 * s), std::min(W - std::round(40 * s), area_bottom - std::round(60 * s)));
    l.lado_capa = std::min(limite, half / 0.56);
  }
  // Half the height the visual takes. Radius and cover side were capped by dividing by these same
  // factors, so this does not exceed half the band.
  l.meio = capa ? 0.56 * l.lado_capa : 1.84 * l.raio;
  double lcx = 0, lcy = 0, lw = 0, lh = 0;
  if (l.lado) {
    l.centro_y = std::max(top + l.meio, std::min(bottom - l.meio, 0.45 * H));
    lw = std::floor(0.4 * W);
    lh = std::floor(std::min(0.44 * H, bottom - top));
    lcx = pos == "esq" ? 0.27 * W : 0.73 * W;
    // The lyric box follows the visual's centre unless that would push it past the band's top or
    // bottom.
    lcy = std::max(top + lh / 2, std::min(l.centro_y, bottom - lh / 2));
    l.letra_tamanho = inteiro(std::floor(std::min(std::round(48 * s), 0.038 * W)));
    l.tipo = 1;
  } else {
    l.centro_y = (top + area_bottom) / 2;
    // Kind 0 has no lyric, so the box fields stay 0.
    if (!letra) {
      l.tipo = 0;
      return l;
    }
    lw = W - std::round(30 * s);
    lh = std::round(108 * s);
    lcx = W / 2;
    lcy = area_bottom + std::round(54 * s);
    l.letra_tamanho = inteiro(std::round(24 * s));
    l.tipo = 1;
  }
  l.letra_largura = inteiro(lw);
  l.letra_altura = inteiro(lh);
  l.letra_x = inteiro(lcx - lw / 2);
  l.letra_y = inteiro(lcy - lh / 2);
  return l;
}

// Needs `fontes` to be set. The old size is compared before it is overwritten near the end, and
// `relayout` is lowered only once the background is complete.
void reconstruir(EstadoModoView& e, uint32_t W, uint32_t H, double agora) {
  const bool tamanho_mudou = W != e.largura || H != e.altura;
  const json::Valor& view = cfg_view(e);
  aplicar_layout(e, calcular_layout(W, H, e.s, ligado(view, "letra"), ligado(view, "capa"), texto_config(view, "pos")),
                 tamanho_mudou, agora);

  ImagemPil f = fundo_capa(e, W, H);
  auto& fontes = *e.fontes;
  const double w = W, h = H;
  // Targets are recorded again beside each control drawn below, so clicks keep matching the
  // picture.
  e.alvos.clear();

  // Title bar.
  {
    double x = un(e, 18);
    const float t = static_cast<float>(un(e, 13));
    const double y = un(e, 19);
    const struct {
      std::string_view texto, arquivo;
      uint32_t cor;
    } partes[] = {{"PRAVEX", "segoeui.ttf", cor_suave},
                  {"  /  ", "segoeui.ttf", cor_suave},
                  {"Modo View", "segoeuib.ttf", branco}};
    for (const auto& p : partes) {
      desenhar_texto(fontes, f, x, y, p.texto, p.arquivo, t, p.cor, 0);
      if (auto face = letra::carregar_fonte(fontes, p.arquivo, 0)) x += letra::medir_texto(*face, t, p.texto);
    }
  }
  // Window buttons, right to left.
  {
    constexpr char32_t glifos[] = {0xE8BB, 0xE922, 0xE921};
    // The index doubles as the action code: 0 closes, 1 maximises or restores, 2 minimises.
    for (int l = 0; l < 3; ++l) {
      desenhar_glifo(e, f, w - l * un(e, 46) - un(e, 23), un(e, 19), glifos[l], static_cast<float>(un(e, 10)), branco);
      e.alvos.push_back(alvo(static_cast<uint8_t>(l), w - (l + 1) * un(e, 46), 0, w - l * un(e, 46), un(e, 38)));
    }
  }
  // Title and subtitle.
  {
    const std::string titulo = e.midia.titulo.empty() ? std::string("Nada tocando") : e.midia.titulo;
    desenhar_texto_fallback(fontes, f, titulo, w / 2, h - un(e, 190), "segoeuib.ttf", static_cast<float>(un(e, 24)),
                            branco, w - un(e, 40));
    std::string sub;
    for (const std::string* p : {&e.midia.artista, &e.midia.app}) {
      if (p->empty()) continue;
      if (!sub.empty()) sub += " \u00B7 ";
      sub += *p;
    }
    if (!sub.empty())
      desenhar_texto_fallback(fontes, f, sub, w / 2, h - un(e, 163), "segoeui.ttf", static_cast<float>(un(e, 13)),
                              cor_suave, w - un(e, 40));
  }
  // Media buttons.
  {
    const double y = h - un(e, 82);
    const struct {
      double x, r;
      uint8_t codigo;
    } botoes[] = {{w / 2 - un(e, 66), un(e, 24), 3}, {w / 2, un(e, 31), 4}, {w / 2 + un(e, 66), un(e, 24), 5}};
    for (const auto& b : botoes) {
      if (b.codigo == 4) {
        circulo(f, b.x, y, b.r, 0xEEEEEE, 255);
        desenhar_glifo(e, f, b.x, y, e.midia.tocando ? 0xE769 : 0xE768, static_cast<float>(un(e, 19)), escuro);
      } else {
        circulo(f, b.x, y, b.r, branco, 34);
        desenhar_glifo(e, f, b.x, y, b.codigo == 3 ? 0xE892 : 0xE893, static_cast<float>(un(e, 16)), branco);
      }
      // The target is the square around the circle, so its corners respond too.
      e.alvos.push_back(alvo(b.codigo, b.x - b.r, y - b.r, b.x + b.r, y + b.r));
    }
  }
  // Toggle row.
  {
    const double y = h - un(e, 28), r = un(e, 17);
    // In the order of codes 6 to 10. The last is a hue step, not a switch, so it is drawn as off.
    const bool ligados[] = {ligado(view, "capa"), ligado(view, "letra"), ligado(e.cfg_widget, "ligado"),
                            e.painel_aberto, false};
    constexpr char32_t glifos[] = {0xEB9F, 0, 0xE7F4, 0xE713, 0xE793};
    for (int i = 0; i < 5; ++i) {
      const double x = w / 2 + (i - 2) * un(e, 48);
      const uint32_t cor_glifo = ligados[i] ? escuro : branco;
      circulo(f, x, y, r, branco, ligados[i] ? 255 : 34);
      if (i == 1)
        desenhar_texto(fontes, f, x, y, "Aa", "segoeuib.ttf", static_cast<float>(un(e, 13)), cor_glifo, 1);
      else
        desenhar_glifo(e, f, x, y, glifos[i], static_cast<float>(un(e, 13)), cor_glifo);
      e.alvos.push_back(alvo(static_cast<uint8_t>(6 + i), x - r, y - r, x + r, y + r));
    }
  }
  // Progress bar ends.
  {
    // If un returned its argument unchanged, a width of 1000 would give a half width of 280 and
    // ends at 270 and 730. The seek fraction is measured between these ends, while the target
    // reaches a little past both.
    const double meio = std::min(un(e, 560), std::floor(0.84 * w)) / 2;
    e.barra_x0 = std::floor(w / 2 - meio + un(e, 50));
    e.barra_x1 = std::floor(w / 2 + meio - un(e, 50));
    e.alvos.push_back(alvo(11, e.barra_x0 - un(e, 8), h - un(e, 146), e.barra_x1 + un(e, 8), h - un(e, 122)));
  }
  // The layer is published before the image is moved into `fundo`, which leaves `f` unusable.
  if (e.janela) e.janela->definir_camada(1, publicar_imagem(f, 0, 0, e.escala));
  e.fundo = std::make_shared<const ImagemPil>(std::move(f));
  e.largura = W;
  e.altura = H;
  e.relayout = false;
  // What was last drawn for the lyric and progress belongs to the old layout, so its keys are
  // forgotten.
  e.chave_letra.reset();
  e.chave_progresso.reset();
  e.ocioso_desenhado = false;
}

// At rest the lyric's opacity climbs to 1 over 0.3 seconds; during an animation it is held at 0
// and the lyric layer is emptied.
void passo_layout(EstadoModoView& e, double agora, double dt) {
  if (!animando(e)) {
    e.fade_letra = std::min(e.fade_letra + dt / duracao_fade, 1.0);
    return;
  }
  const double t = std::min((agora - e.inicio_animacao) / duracao_animacao, 1.0);
  // Cubic ease in and out: t 0.25 gives 0.0625 and t 0.75 gives 0.9375, with both halves meeting
  // at 0.5.
  const double ease = t < 0.5 ? 4 * t * t * t : 1 - std::pow(2 - 2 * t, 3) / 2;
  const LayoutView& a = e.inicio;
  const LayoutView& b = e.alvo;
  // Starts as a copy of the target, so fields not mixed below, such as the kind and the lyric box,
  // change at once.
  LayoutView c = b;
  auto mix = [ease](double x, double y) { return x + ease * (y - x); };
  c.centro_x = mix(a.centro_x, b.centro_x);
  c.centro_y = mix(a.centro_y, b.centro_y);
  c.raio = mix(a.raio, b.raio);
  c.lado_capa = mix(a.lado_capa, b.lado_capa);
  c.meio = mix(a.meio, b.meio);
  e.atual = c;
  e.fade_letra = 0;
  if (e.janela) e.janela->definir_camada(3, CamadaModoView{});
  e.chave_letra.reset();
  e.ocioso_desenhado = false;
  // At t 1 the ease is 1 and the target is reached; resetting `inicio` ends the animation, and the
  // fade begins with the next step.
  if (t >= 1) e.inicio = LayoutView{};
}

}  // namespace modo_view
