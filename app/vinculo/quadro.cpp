/*
 * Connects the window frame's callbacks to the window operations, the controller and the interface
 * zoom. conectar_quadro copies the context once and shares it among its handlers, together with
 * the last title press, the scale memory and one restartable zoom timer. A size change restarts
 * that timer; when it fires, ajustar_zoom_janela reads the window, lets ajustar_zoom decide and
 * applies the result to the root and the window. Handlers that touch the controller borrow its
 * cell in an inner block and release it before rodar_passo, because the tick borrows it again.
 */
#include "app/vinculo/quadro.h"

#include <QCursor>
#include <QGuiApplication>
#include <QStyleHints>
#include <algorithm>
#include <array>
#include <cmath>

#include "app/vinculo/tratadores_apoio.h"
#include "nucleo/audio/dispositivos.h"
#include "nucleo/comum/numeros.h"
#include "nucleo/config/campos.h"
#include "nucleo/controlador/config.h"
#include "nucleo/controlador/mudos.h"
#include "nucleo/controlador/pedidos.h"
#include "nucleo/controlador/vista.h"
#include "nucleo/json/valores.h"
#include "nucleo/midia/instantes.h"
#include "nucleo/ui/paginas.h"

namespace app::vinculo {

namespace {

// The Windows hit-test code for the title bar. arrastar_janela_ui takes it as a move and passes
// other codes on as a resize edge.
constexpr int ht_caption = 2;
// Each size change restarts this wait, so a border drag leads to a fit once the changes pause for
// 60 ms.
constexpr int atraso_zoom_ms = 60;
constexpr int atraso_restaurar_ms = 150;
// The layout is designed for this size; the zoom never goes below the floor.
constexpr double largura_projeto = 1040, altura_projeto = 684, zoom_minimo = 0.55;
// Logical pixels. The wide sidebar plus 820 of content gives the design width of 1040; with the
// narrow one 892 are enough.
constexpr double menu_estreito = 72, menu_largo = 220;

// The drawing hook decides when it is set. Otherwise 1 is dark, 2 is light, and an unknown name
// falls to 0, the product theme.
uint8_t indice_tema(const EstadoTela& t, std::string_view nome) {
  if (const auto& f = t.edicao_inicio.desenhos.indice_tema) return f(nome);
  return nome == "claro" ? 2 : nome == "escuro" ? 1 : 0;
}

// Hands the move or resize to the system, then tells the window the pointer
// left it, as the system's own move loop would.
void arrastar_janela_ui(const ContextoUi& ctx, const Vida& vida, int codigo) {
  OperacoesJanela* j = ctx.janela;
  if (!j) return;
  codigo == ht_caption ? (void)j->iniciar_movimento() : (void)j->iniciar_redimensionamento(codigo);
  adiar(vida, [j] { j->ponteiro_saiu(); });
}

// Unlike pedido_fechar, this leaves listening to the microphone as it is. Each hook may be empty
// and is tested before the call.
void esconder(const ContextoUi& ctx) {
  if (ctx.esconder_janela) ctx.esconder_janela();
  if (ctx.parar_medidores) ctx.parar_medidores();
  if (ctx.reiniciar_aparar_memoria) ctx.reiniciar_aparar_memoria();
}

// A plain cast of a double outside the int32_t range is undefined behaviour, so tab numbers from
// the callbacks go through the saturating conversion.
int32_t inteiro_de(double v) { return numeros::saturar<int32_t>(v); }

// The last press that may become the first half of a double click; an empty instant means that
// none is pending.
struct PressaoTitulo {
  std::optional<plataforma::Instante> instante;
  int32_t x = 0, y = 0;
};

// Finds double clicks by comparing each press with the remembered one. With limits of 500 ms and 4
// pixels, a second press after 300 ms and 3 pixels away toggles maximising; after 600 ms it counts
// as a new first press and starts a move.
void pressionar_titulo(const ContextoUi& ctx, const Vida& vida, PressaoTitulo& memoria) {
  const plataforma::Instante agora = ctx.sistema.relogio->monotonico();
  std::pair<int32_t, int32_t> pos{0, 0};  // an unreadable cursor counts as 0, 0
  if (ctx.posicao_cursor) {
    pos = ctx.posicao_cursor().value_or(pos);
  } else {
    const QPoint p = QCursor::pos();
    pos = {p.x(), p.y()};
  }
  // In order: the longest interval in milliseconds, then the tolerated distance in x and in y.
  std::array<int32_t, 3> medidas{};
  if (ctx.medidas_clique_duplo) {
    medidas = ctx.medidas_clique_duplo();
  } else {
    const QStyleHints* h = QGuiApplication::styleHints();
    medidas = {h->mouseDoubleClickInterval(), h->mouseDoubleClickDistance(), h->mouseDoubleClickDistance()};
  }
  // The differences are taken in 64 bits, so coordinates far apart cannot overflow.
  const bool duplo = memoria.instante && midia::segundos_entre(*memoria.instante, agora) * 1000 <= medidas[0] &&
                     std::abs(int64_t{pos.first} - memoria.x) <= medidas[1] &&
                     std::abs(int64_t{pos.second} - memoria.y) <= medidas[2];
  if (duplo) {
    // Forgetting the pair makes a third quick press a first press again; otherwise it would toggle
    // the window straight back.
    memoria.instante.reset();
    if (ctx.janela) ctx.janela->alternar_maximizar();
    return;
  }
  memoria = {agora, pos.first, pos.second};
  arrastar_janela_ui(ctx, vida, ht_caption);
}

// A maximised window is first restored, and the resize is asked for again through the root after
// the delay. At a base of 1500 the target is 1560 x 1026; in a work area of 1920 x 1040 that is
// placed 180 from its left and 7 from its top.
void restaurar_tamanho(const ContextoUi& ctx, const Vida& vida, janela::Raiz& raiz, const MemoriaEscala& escala) {
  OperacoesJanela* j = ctx.janela;
  if (!j) return;
  if (j->maximizada()) {
    j->alternar_maximizar();
    janela::Raiz* r = &raiz;
    depois(vida, atraso_restaurar_ms, [r] { r->restaurar_tamanho(); });
    return;
  }
  // 1040 x 684 at the system scale, whatever zoom the program applied.
  const double fator = escala.base != 0 ? escala.base / 1000.0 : j->fator_escala();
  const AreaTrabalho a = j->area_de_trabalho();
  const int32_t w = std::min(numeros::arredondar_para<int32_t>(largura_projeto * fator), a.largura);
  const int32_t h = std::min(numeros::arredondar_para<int32_t>(altura_projeto * fator), a.altura);
  // The size is unsigned: a negative value would wrap to a huge one, hence the floor of 0.
  j->definir_tamanho(static_cast<uint32_t>(std::max(w, 0)), static_cast<uint32_t>(std::max(h, 0)));
  j->definir_posicao(a.x + (a.largura - w) / 2, a.y + (a.altura - h) / 2);
}

// A minimised window or a zero size gives no usable measure, so the fit is skipped, but the change
// mark and the tick still follow.
void ajustar_zoom_janela(const ContextoUi& ctx, janela::Raiz& raiz, MemoriaEscala& escala) {
  OperacoesJanela* j = ctx.janela;
  bool menu_mudou = false;
  if (j && !j->minimizada()) {
    const auto [w, h] = j->tamanho();
    if (w != 0 && h != 0) {
      const AjusteZoom a = ajustar_zoom(escala, w, h, j->fator_escala(), raiz.largura_menu());
      if (a.mudar_menu) {
        raiz.definir_largura_menu(a.largura_menu);
        menu_mudou = true;
      }
      if (a.mudar_zoom) {
        // The minimums are logical, so dividing by the zoom keeps the physical limit at 640 x 400:
        // a zoom of 0.8 gives 800 x 500.
        raiz.definir_largura_minima(640 / a.zoom);
        raiz.definir_altura_minima(400 / a.zoom);
        j->definir_zoom(a.zoom);  // the physical size stays
      }
    }
  }
  if (menu_mudou) {
    // Declared outside the block so that the screen cell is released before the root is written.
    janela::Imagem img;
    {
      auto t = ctx.tela->emprestar();
      if (const auto& f = t->edicao_inicio.desenhos.interruptor)
        img = f(raiz.largura_menu() < 100 ? 48 : 188, tema_desenho(t->tipo_tema));
    }
    raiz.definir_imagem_tema(img);
  }
  marcar_alterado(ctx);
  rodar_passo(ctx);
}

void navegar(const ContextoUi& ctx, janela::Raiz& raiz, int pagina) {
  bool disponivel = false;
  {
    auto c = ctx.estado->emprestar();
    const json::Valor* estado = json::membro(controlador::atualizacao(*c), "estado");
    disponivel = estado && *estado == "disponivel";
  }
  // With an update waiting, the settings open on the tab that shows it. The
  // window is written with no cell borrowed: its change handlers may borrow.
  const int ajustes = ui::numero(ui::Pagina::ajustes);
  // Only on arrival from another page: asking for the settings while already there keeps the
  // current tab.
  if (pagina == ajustes && raiz.pagina() != ajustes && disponivel) raiz.definir_aba_ajustes(0);
  // A channel drag never outlives its page: no card stays floating and the
  // next drag starts clean.
  raiz.definir_arrastando_canal(false);
  raiz.definir_soltando_canal(false);
  raiz.definir_canal_arrastado(-1);
  raiz.definir_destino_canal(-1);
  raiz.definir_arrasto_canal_x(0);
  raiz.definir_arrasto_canal_y(0);
  raiz.definir_pagina(pagina);
  {
    auto c = ctx.estado->emprestar_mut();
    if (pagina == ui::numero(ui::Pagina::mic)) controlador::reler_ouvir_mic(*c);
    controlador::marcar_alterado(*c);
  }
  rodar_passo(ctx);
}

// The controller stays borrowed from reading the name to writing the next one; the screen cell is
// borrowed inside it just for the index.
void trocar_tema(const ContextoUi& ctx) {
  {
    auto c = ctx.estado->emprestar_mut();
    const std::string nome = config::ler_ajustes(controlador::configuracao(*c)).tema;
    uint8_t indice = 0;
    {
      auto t = ctx.tela->emprestar();
      indice = indice_tema(*t, nome);
    }
    // Product theme, then dark, then light, then back.
    static constexpr std::array<const char*, 3> seguinte = {"escuro", "claro", "pravex"};
    // The index names the current theme and the table holds its successor: "escuro" is 1 and leads
    // to "claro". The cap keeps a larger index from the hook inside the table.
    controlador::definir_config(*c, &config::Ajustes::tema, seguinte[std::min<std::size_t>(indice, 2)]);
  }
  rodar_passo(ctx);
}

}  // namespace

// At scale 1, a window of 800 x 600 gets the narrow sidebar and the zoom min(1, 600 / 684, 800 /
// 892) = 0.877. The memory then holds base 1000 and applied 877, so the next call with factor
// 0.877 knows its own zoom and keeps the base.
AjusteZoom ajustar_zoom(MemoriaEscala& m, uint32_t largura, uint32_t altura, double fator, double largura_menu) {
  const uint32_t s = numeros::arredondar_para<uint32_t>(1000 * fator);
  if (s != m.aplicado) m.base = m.aplicado = s;  // the system scale changed on its own
  const double base = m.base / 1000.0;
  AjusteZoom a;
  // Compared at the base scale, not at the zoom, so the sidebar choice does not depend on the zoom
  // it leads to. One pixel of slack absorbs rounding.
  a.largura_menu = largura < largura_projeto * base - 1 ? menu_estreito : menu_largo;
  // The largest zoom at which height and width both fit, capped at the system scale. The floor
  // wins over the fit in a very small window.
  double zoom = std::max(zoom_minimo, std::min({base, altura / altura_projeto, largura / (820 + a.largura_menu)}));
  zoom = numeros::arredondar(zoom * 1000) / 1000;
  a.zoom = zoom;
  a.mudar_menu = std::abs(largura_menu - a.largura_menu) > 0.5;
  // A difference of one thousandth is tolerated, so rounding alone does not cause another zoom.
  a.mudar_zoom = std::abs(zoom - fator) > 0.0015;
  // The caller must apply the zoom it is told to: otherwise the next factor would differ from this
  // value and be taken for a new system scale.
  if (a.mudar_zoom) m.aplicado = numeros::arredondar_para<uint32_t>(1000 * zoom);
  return a;
}

// The meters and the listening stop before the tray is looked at, so both outcomes share that
// clean-up. An empty tray hook counts as no tray.
bool pedido_fechar(const ContextoUi& ctx) {
  if (ctx.parar_medidores) ctx.parar_medidores();
  {
    auto c = ctx.estado->emprestar_mut();
    controlador::desligar_ouvir_microfone(*c);
  }
  if (ctx.reiniciar_aparar_memoria) ctx.reiniciar_aparar_memoria();
  if (!ctx.tem_bandeja || !ctx.tem_bandeja()) {
    // Without a tray nothing could bring the window back.
    if (ctx.encerrar_processo) ctx.encerrar_processo(0);
    return false;
  }
  if (ctx.esconder_janela) ctx.esconder_janela();
  return true;
}

// The handlers keep a plain pointer to the root, so it must outlive them. They also hold `vida`,
// which lets queued jobs lapse once the callbacks are destroyed.
void conectar_quadro(janela::Raiz& raiz, ContextoUi& contexto) {
  const Contexto ctx = std::make_shared<const ContextoUi>(contexto);
  const Vida vida = nova_vida();
  janela::Raiz* r = &raiz;
  // Shared by two handlers: the zoom fit records the system scale here and restoring the size
  // reads it.
  auto escala = std::make_shared<MemoriaEscala>();
  auto pressao = std::make_shared<PressaoTitulo>();

  raiz.ao_pressionar_titulo([ctx, vida, pressao] { pressionar_titulo(*ctx, vida, *pressao); });
  raiz.ao_arrastar_borda([ctx, vida](int codigo) { arrastar_janela_ui(*ctx, vida, codigo); });
  raiz.ao_minimizar([ctx] {
    if (ctx->janela) ctx->janela->minimizar();
  });
  raiz.ao_maximizar([ctx] {
    if (ctx->janela) ctx->janela->alternar_maximizar();
  });
  raiz.ao_restaurar_tamanho([ctx, vida, r, escala] { restaurar_tamanho(*ctx, vida, *r, *escala); });
  // Without a tray a hidden window could never come back: the close button
  // then ends the program as the close request does.
  raiz.ao_fechar_janela([ctx] {
    if (ctx->tem_bandeja && ctx->tem_bandeja())
      esconder(*ctx);
    else
      (void)pedido_fechar(*ctx);
  });
  raiz.ao_sair([ctx] { controlador::notificar(ctx->notificador, controlador::evento::Sair{}); });
  raiz.ao_navegar([ctx, r](int pagina) { navegar(*ctx, *r, pagina); });
  raiz.ao_trocar_tema([ctx] { trocar_tema(*ctx); });
  raiz.ao_trocar_aba([ctx, r](double aba) {
    r->definir_aba_ajustes(inteiro_de(aba));
    marcar_alterado(*ctx);
    rodar_passo(*ctx);
  });
  raiz.ao_trocar_subaba([ctx, r](double subaba) {
    r->definir_subaba_letra(inteiro_de(subaba));
    marcar_alterado(*ctx);
    rodar_passo(*ctx);
  });
  auto zoom = std::make_shared<TemporizadorUi>();
  raiz.ao_tamanho_mudou([ctx, r, escala, zoom] {
    zoom->reiniciar(atraso_zoom_ms, [ctx, r, escala] { ajustar_zoom_janela(*ctx, *r, *escala); });
  });
}

}  // namespace app::vinculo
