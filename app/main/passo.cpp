/*
 * Runs one main tick: signalled named events enter the controller's queue, the controller's own
 * tick runs, the overlay and window are refreshed if their frame is due, and the queue is drained.
 * From the controller's tick to the draining, one mutable borrow is held; it is released before
 * the drained events are handled, because some handlers borrow the controller again. Unless an
 * exit event ends it early, the tick then arms its timer for the nearest task or postponed
 * refresh, and leaves the timer alone when there is neither.
 */
#include "app/main/passo.h"

#include <algorithm>

#include "app/main/guarda_tempo.h"
#include "nucleo/ajustes/documentos.h"
#include "nucleo/comum/tempo.h"
#include "nucleo/controlador/tique.h"
#include "nucleo/controlador/vista.h"
#include "nucleo/json/escrita.h"
#include "nucleo/json/valores.h"
#include "nucleo/ui/paginas.h"

namespace app::main {

namespace {

using std::chrono::nanoseconds;

// At most one overlay and one window refresh a frame, however fast the
// phone or the MIDI controller sends commands: under 60 a second each. A
// refresh redraws the channel cards and the window, far dearer than a command.
constexpr uint64_t quadro_ms = 17;

// Zero when `vence` has passed. The fields are made signed first because the nanosecond difference
// can be negative: from 1 s 900 ms to 3 s 100 ms is 2 s less 800 ms, or 1.2 s.
nanoseconds ate(plataforma::Instante agora, plataforma::Instante vence) {
  if (vence <= agora) return nanoseconds{0};
  return nanoseconds{(static_cast<int64_t>(vence.segundos) - static_cast<int64_t>(agora.segundos)) * 1'000'000'000 +
                     (static_cast<int64_t>(vence.nanos) - static_cast<int64_t>(agora.nanos))};
}

// The wait until a frame has passed since `ultimo`; none when it has, and
// `ultimo` then becomes now.
std::optional<nanoseconds> espera_quadro(std::optional<plataforma::Instante>& ultimo, plataforma::Instante agora) {
  // With `ultimo` at 100 ms and now at 110 ms the wait is 7 ms. `ultimo` is left as it is, so a
  // stream of requests cannot keep pushing the frame's end back.
  if (ultimo && agora < tempo::somar_ms(*ultimo, quadro_ms)) return ate(agora, tempo::somar_ms(*ultimo, quadro_ms));
  ultimo = agora;
  return std::nullopt;
}

// Lowers `prazo` to `outro` when that is sooner; an empty value on either side means no deadline,
// not zero.
void mais_cedo(std::optional<nanoseconds>& prazo, std::optional<nanoseconds> outro) {
  if (outro && (!prazo || *outro < *prazo)) prazo = outro;
}

controlador::EventoUi evento_de(controlador::TipoEventoUi tipo) {
  controlador::EventoUi e;
  e.tipo = tipo;
  return e;
}

void tratar_evento(ContextoPasso& ctx, const controlador::EventoUi& e) {
  using controlador::TipoEventoUi;
  InterfacePasso& ui = *ctx.ui;
  switch (e.tipo) {
    case TipoEventoUi::mostrar:
      ui.mostrar_janela();
      break;
    case TipoEventoUi::alternar:
      // A visible window behind another program's is shown, not hidden: hiding needs both
      // conditions.
      if (ui.janela_visivel() && ui.frente_eh_nossa())
        ui.esconder_janela();
      else
        ui.mostrar_janela();
      break;
    case TipoEventoUi::sair: {
      {
        // The inner block returns the controller before the process is ended, a call that does not
        // come back and would otherwise leave the borrow held.
        auto c = ctx.estado->emprestar_mut();
        if (ctx.entradas.encerrar) ctx.entradas.encerrar(*c);
      }
      ui.encerrar_processo(0);
      break;
    }
    case TipoEventoUi::notificacao:
      ui.balao(e.titulo, e.texto);
      break;
    case TipoEventoUi::mensagem_erro:
      ui.caixa(3, e.texto);
      break;
    case TipoEventoUi::mensagem_info:
      ui.caixa(2, e.texto);
      break;
    case TipoEventoUi::ouvir_mic_recusado:
      ui.caixa_ouvir_microfone();
      break;
    case TipoEventoUi::abrir_pagina:
    case TipoEventoUi::abrir_pagina_reserva:
      // An unknown page key opens the home page.
      ui.definir_pagina(ui::numero(ui::pagina_da_chave(e.pagina).value_or(ui::Pagina::inicio)));
      ui.mostrar_janela();
      break;
    case TipoEventoUi::alternar_widget: {
      // The system handle is copied out and the borrow ends with this statement, so the file is
      // read and written without holding the controller.
      plataforma::Sistema s = controlador::sistema(*ctx.estado->emprestar());
      alternar_widget_no_arquivo(s);
      ui.reiniciar_widget();
      // This tick's refresh has already run, so the mark is left for a later tick to draw.
      controlador::marcar_alterado(*ctx.estado->emprestar_mut());
      break;
    }
  }
}

}  // namespace

std::optional<nanoseconds> prazo_mais_cedo(const std::vector<controlador::Tarefa>& tarefas,
                                           plataforma::Instante agora) {
  std::optional<nanoseconds> menor;
  for (const auto& t : tarefas) {
    const nanoseconds r = ate(agora, t.vence);
    if (!menor || r < *menor) menor = r;
  }
  return menor;
}

nanoseconds atraso_rearme(nanoseconds restante) {
  return std::max(restante, nanoseconds{std::chrono::milliseconds{1}});
}

std::optional<Despertares> unir_despertares(int vigia_ms, int passo_ms) {
  // With `passo_ms` 2000 the slack is min(100, 50) = 50. A watch at 1960 joins and max(1960, 2001)
  // gives {2001, 2002}; one at 1940 is too far off and gives nothing. Below 20 ms the slack is 0,
  // so the two must be equal.
  const int folga = std::min(passo_ms / 20, 50);
  if (vigia_ms < passo_ms - folga || vigia_ms > passo_ms + folga) return std::nullopt;
  const int junto = std::max(vigia_ms, passo_ms + 1);
  return Despertares{junto, junto + 1};
}

void alternar_widget_no_arquivo(const plataforma::Sistema& s) {
  ajustes::Documento doc = ajustes::carregar_widget(s);
  const json::Valor* ligado = json::membro(doc, "ligado");
  // A missing `ligado` becomes true as well.
  doc["ligado"] = ligado && ligado->is_boolean() ? !ligado->get<bool>() : true;
  ajustes::salvar_documento(s, ajustes::arquivo_widget, doc);
}

void passo_principal(ContextoPasso& ctx) {
  using controlador::EventoUi;
  using controlador::TipoEventoUi;
  InterfacePasso& ui = *ctx.ui;
  // 1-2. The named events of a second start.
  if (ctx.sair && ctx.sair->sinalizado())
    controlador::enviar_ui(*ctx.estado->emprestar_mut(), evento_de(TipoEventoUi::sair));
  if (ctx.mostrar && ctx.mostrar->sinalizado()) {
    // Reset before the request is queued, so a signal that arrives afterwards stays for the next
    // tick. `sair` needs no reset, as its event ends the process.
    ctx.mostrar->reiniciar();
    controlador::enviar_ui(*ctx.estado->emprestar_mut(), evento_de(TipoEventoUi::mostrar));
  }

  std::vector<EventoUi> eventos;
  std::optional<nanoseconds> prazo;
  {
    auto c = ctx.estado->emprestar_mut();
    const plataforma::Sistema& s = controlador::sistema(*c);
    {
      GuardaTempo g(s, "tarefas do controlador");
      if (ctx.entradas.tique) ctx.entradas.tique(*c);
    }
    // Listening to the microphone only while the Microfone page is on screen.
    if (!(ui.pagina() == ui::numero(ui::Pagina::mic) && ui.janela_visivel()) && ctx.entradas.desligar_ouvir_microfone)
      ctx.entradas.desligar_ouvir_microfone(*c);
    // The media card's position, on the home page.
    controlador::janela_mostra_posicao(*c, ui.pagina() == ui::numero(ui::Pagina::inicio) && ui.janela_visivel());

    std::optional<nanoseconds> espera_mostrador;
    // The frame gate is passed only with a request pending, because passing it records now as the
    // last overlay's time and would delay the next real request.
    if (controlador::ha_pedido_mostrador(*c))
      espera_mostrador = espera_quadro(ctx.ultimo_mostrador, s.relogio->monotonico());
    const double escala = ui.fator_escala();
    if (!espera_mostrador) {
      auto pedido = controlador::tomar_pedido_mostrador(*c);
      // The request has already been taken, so an index outside the fixed channels is dropped
      // here, before it can reach `pot`.
      if (const auto fixo = pedido.fixo; fixo && *fixo < controlador::canais_fixos) {
        const std::string alvo = ctx.entradas.alvo_canal ? ctx.entradas.alvo_canal(*c, *fixo) : std::string("nenhum");
        const auto& pot = controlador::pot(*c, *fixo);
        const bool mudo = ctx.entradas.canal_mudo ? ctx.entradas.canal_mudo(*c, *fixo) : pot.mudo;
        ui.disparar_mostrador(*c, alvo, pot.valor, mudo, escala);
      }
      if (auto& extra = pedido.extra) ui.disparar_mostrador(*c, extra->alvo, extra->valor, extra->mudo, escala);
    }

    std::optional<nanoseconds> espera_tela;
    // While the window is hidden `alterado` stays set, so the change is drawn by a tick that finds
    // it visible.
    if (controlador::alterado(*c) && ui.janela_visivel()) {
      espera_tela = espera_quadro(ctx.ultima_tela, s.relogio->monotonico());
      if (!espera_tela) {
        // Cleared before drawing, so that a change marked during the refresh is kept for the next
        // one.
        controlador::limpar_alterado(*c);
        GuardaTempo g(s, "atualizar a tela");
        ui.atualizar_tela(*c);
      }
    }
    eventos = controlador::tomar_fila_ui(*c);
    // The clock is read again because the work above took time. Postponed refreshes then compete
    // with the tasks: a task 500 ms away and an overlay waiting 7 ms arm the timer for 7 ms.
    prazo = prazo_mais_cedo(controlador::tarefas(*c), s.relogio->monotonico());
    mais_cedo(prazo, espera_mostrador);
    mais_cedo(prazo, espera_tela);
  }

  for (const auto& e : eventos) {
    tratar_evento(ctx, e);
    if (e.tipo == TipoEventoUi::sair) return;  // the process ends here; later events are not handled
  }

  if (prazo) ui.armar_timer(atraso_rearme(*prazo));
}

}  // namespace app::main
