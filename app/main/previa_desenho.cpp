// The settings page's widget preview drawn by the widget's own render engine.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "app/main/previa_widget.h"
#include "nucleo/capa/processamento.h"
#include "nucleo/widget/assets.h"
#include "nucleo/widget/janela_layout.h"
#include "nucleo/widget/modelo.h"
#include "nucleo/widget/motor.h"
#include "nucleo/widget/perf.h"

namespace app::main {

namespace {

// The preview's box: the page's width less a margin, by a fixed height, with
// the widget's rectangle centred about this far down.
constexpr double margem_largura = 20;
// Caps the height of the widget's layout, whatever the page's width.
constexpr double altura_caixa = 194;
constexpr double centro_vertical = 105;
// Lower bound for the title and lyric text sizes, which shrink with the widget.
constexpr double tamanho_minimo_texto = 8;
// The widget's own title line is drawn at this fraction of its strip.
constexpr double fracao_titulo = 0.55;

// Reads `v` with `ler` and builds the default only when that gives nothing, so an unreadable
// document still yields a usable record.
template <class R, class Ler, class Padrao>
R registro(const json::Valor& v, Ler ler, Padrao padrao) {
  auto r = ler(v);
  return r ? std::move(*r) : padrao();
}

// Draws every cover the render asked for into the cache; true when one was
// stored. Other requests (title, lyric) stay unanswered: the window draws
// the preview's texts itself.
bool atender_capas(::widget::motor::EstadoRender& r, const ImagemRgba* capa) {
  bool guardou = false;
  // Filled at the first cover request and reused for later ones, so a frame that asks for no cover
  // copies no picture. With no cover at hand it stays empty and is passed on that way.
  std::optional<ImagemRgba> copia;
  for (const auto& p : r.pendentes) {
    if (p.tipo != "capa") continue;
    if (capa && !copia) copia = *capa;
    const auto pronta = ::widget::capa_pedida(copia, p.dados);
    const std::string_view carga(reinterpret_cast<const char*>(pronta.carga.data()), pronta.carga.size());
    if (::widget::motor::receber_asset(r, p.chave, p.tipo, pronta.cabecalho, carga)) guardou = true;
  }
  // Cleared whatever the outcome, or the unanswered requests would pile up from frame to frame.
  r.pendentes.clear();
  return guardou;
}

// Scales the alpha of the composed picture by the opacity and leaves the colour bytes alone. When
// the result equals `anterior`, that same shared picture is returned, so an unchanged frame keeps
// its pointer.
janela::Imagem imagem_final(const ImagemPil& composta, uint8_t opacidade, const janela::Imagem& anterior) {
  auto saida = std::make_shared<ImagemRgba>();
  saida->largura = static_cast<uint32_t>(composta.largura);
  saida->altura = static_cast<uint32_t>(composta.altura);
  saida->pixels = composta.bytes;
  // Alpha is the fourth byte of a pixel. Adding 127 rounds to nearest: alpha 200 at opacity 128
  // gives (25600 + 127) / 255 = 100. Full opacity would change nothing, so the pass is skipped.
  if (opacidade != 255)
    for (std::size_t i = 3; i < saida->pixels.size(); i += 4)
      saida->pixels[i] = static_cast<uint8_t>((saida->pixels[i] * opacidade + 127) / 255);
  if (anterior && *anterior == *saida) return anterior;
  return saida;
}

// Red is in the lowest byte and the top byte is dropped: 0xFF3366CC gives "#cc6633".
std::string texto_cor(uint32_t rgba) {
  return fmt::format("#{:02x}{:02x}{:02x}", rgba & 0xff, (rgba >> 8) & 0xff, (rgba >> 16) & 0xff);
}

// A position that is neither of the two names, known or not, gets 0.
int codigo_alinhamento(const std::string& pos) {
  if (pos == "esq") return 2;
  if (pos == "centro") return 1;
  return 0;
}

}  // namespace

// Draws one frame and returns the values the window needs to place it. The settings fix the
// layout, the engine draws its layers, and these are composed into one picture, while title and
// lyric go out as text with their own rectangles. The render cache and the last picture stay in
// `q.estado` between calls, so the caller must pass the same state for covers and unchanged
// pictures to be reused.
std::optional<janela::Estrutura> desenhar_previa_widget(const QuadroPrevia& q) {
  EstadoPrevia& p = q.estado;
  if (!p.cache_render)
    p.cache_render = std::make_shared<::widget::motor::EstadoRender>(::widget::perf::novo_estado_render());
  ::widget::motor::EstadoRender& r = *p.cache_render;
  const auto cfg = registro<::widget::modelo::ConfigWidget>(q.ajustes.widget, ::widget::modelo::ler_config_widget,
                                                            ::widget::modelo::padrao_config_widget);
  const auto estilo = registro<::widget::modelo::EstiloLetra>(q.ajustes.letra, ::widget::modelo::ler_estilo_letra,
                                                              ::widget::modelo::padrao_estilo_letra);

  // A fresh cache has not heard of the cover the shell remembers either.
  if (q.capa_nova || r.capa_id != q.amostra.capa_id)
    ::widget::motor::definir_capa(r, q.amostra.capa_id, ::widget::motor::cor_destaque_padrao);

  // A `tam` of 100 gives 0.7 as the second argument. The lower bound of 1 keeps the width limit
  // positive when the page is no wider than the margin.
  const ::widget::janela::LayoutWidget l = ::widget::janela::calcular_layout(
      cfg, cfg.tam / 400 + 0.45,
      ::widget::janela::Limites{std::max(q.largura_disponivel - margem_largura, 1.0), altura_caixa});
  // The callback fills covers into the cache during the draw, and its result tells the engine
  // whether one was stored.
  const ::widget::motor::QuadroWidget quadro = ::widget::motor::desenhar_quadro(
      r, {cfg, estilo, l, q.amostra, q.dt, q.t},
      [&q](::widget::motor::EstadoRender& cache) { return atender_capas(cache, q.capa); });
  p.imagem = imagem_final(::widget::perf::compor_final(quadro.camadas, l), quadro.opacidade, p.imagem);

  // Rounded down to whole coordinates: 500 available and a picture 301 wide give 99, and a height
  // of 150 puts the top at 105 - 75 = 30.
  const double x0 = std::floor((q.largura_disponivel - static_cast<double>(l.largura)) / 2);
  const double y0 = std::floor(centro_vertical - static_cast<double>(l.altura) / 2);
  const auto d = [](int64_t v) { return static_cast<double>(v); };

  janela::Estrutura e;
  e["imagem"] = p.imagem;
  e["imagem_x"] = x0;
  e["imagem_y"] = y0;
  e["imagem_largura"] = d(l.largura);
  e["imagem_altura"] = d(l.altura);

  e["tem_titulo"] = l.tem_titulo;
  e["titulo"] = linha_titulo_previa(q.amostra);
  // The layout's offsets count from the picture's corner, so that corner is added to place the
  // text in the same coordinates as the picture.
  e["titulo_x"] = x0 + d(l.titulo_x);
  e["titulo_y"] = y0 + d(l.titulo_y);
  e["titulo_largura"] = d(l.titulo_largura);
  e["titulo_altura"] = d(l.titulo_altura);
  // A strip 20 high gives size 11; one 12 high would give 6.6 and is raised to 8.
  e["titulo_tamanho"] = std::max(tamanho_minimo_texto, d(l.titulo_altura) * fracao_titulo);

  e["tem_letra"] = l.tem_letra;
  e["letra"] = linha_letra_previa(q.ajustes.letra);
  e["letra_cor"] = texto_cor(capa::cor_por_nome(estilo.cor));
  e["letra_x"] = x0 + d(l.letra_x);
  e["letra_y"] = y0 + d(l.letra_y);
  e["letra_largura"] = d(l.letra_largura);
  e["letra_altura"] = d(l.letra_altura);
  // `estilo.tam` acts as a percentage: a layout size of 20 at 90 gives 18, with the same minimum
  // of 8.
  e["letra_tamanho"] = std::max(tamanho_minimo_texto, d(l.letra_tamanho) * estilo.tam / 100);
  e["letra_alinhamento"] = static_cast<double>(codigo_alinhamento(cfg.pos));
  return e;
}

}  // namespace app::main
