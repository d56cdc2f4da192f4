/*
 * Runs the periodic work and shared actions of the UI around one borrowed state: poll the
 * microphone, feed the widget, toggle the View mode. Each routine borrows the state in a short
 * scope, lets go, and only then marks it changed and runs the main tick, since both steps may need
 * the state themselves. AlimentadorWidget also retunes its own timer, with intervalo_ mirroring
 * the interval last given to it. Actions called from inside the View mode are queued through adiar
 * instead of running at once.
 */
#include "app/main/temporizadores.h"

#include <algorithm>

#include "app/main/guarda_tempo.h"
#include "nucleo/audio/motor.h"
#include "nucleo/controlador/pedidos.h"
#include "nucleo/controlador/vista.h"
#include "nucleo/midia/estado.h"
#include "nucleo/ui/paginas.h"

namespace app::main {

namespace {

constexpr int pagina_inicio = ui::numero(ui::Pagina::inicio), pagina_microfone = ui::numero(ui::Pagina::mic);
constexpr int pagina_ajustes = ui::numero(ui::Pagina::ajustes), aba_widget = 3, subaba_widget = 1;
constexpr int intervalo_inicial_ms = 33, intervalo_minimo_ms = 4;

void marcar_alterado(EstadoApp& e) { controlador::marcar_alterado(*e.emprestar_mut()); }

}  // namespace

// The new pair is stored even when the result is false. From {40, 0}, a reading of {40, 1} is a
// change; from {40, 2}, {55, 2} is not. As the memory starts at 2, the first available reading
// counts as a change.
bool microfone_mudou(LeituraMicrofone& ultima, uint32_t nivel, uint8_t mudo) {
  const LeituraMicrofone antes = ultima;
  ultima = {nivel, mudo};
  const bool antes_na = antes.mudo == 2, agora_na = mudo == 2;
  if (antes_na != agora_na) return true;
  if (antes_na) return false;  // both unavailable: the level read means nothing
  return antes.nivel != nivel || antes.mudo != mudo;
}

void ler_microfone(ContextoMicrofone& ctx) {
  // Visibility and page are checked first, so a hidden window or another page costs no audio read
  // and leaves the last pair as it was.
  if (!ctx.janela_mostrada || !ctx.janela_mostrada() || !ctx.pagina) return;
  if (const int p = ctx.pagina(); p != pagina_inicio && p != pagina_microfone) return;
  bool mudou = false;
  {
    auto c = ctx.estado->emprestar();
    GuardaTempo g(controlador::sistema(*c), "ler o microfone");
    const auto vm = audio::ler_volume_endpoint(controlador::motor(*c).vol_entrada);
    // A negative volume becomes 0 before the cast, which would otherwise turn it into a huge
    // level.
    mudou = microfone_mudou(ctx.ultima, static_cast<uint32_t>(std::max(0, vm.volume)), static_cast<uint8_t>(vm.mudo));
  }
  if (!mudou) return;
  marcar_alterado(*ctx.estado);
  if (ctx.atualizar) ctx.atualizar();
}

AlimentadorWidget::AlimentadorWidget(EntradasHost ganchos, std::shared_ptr<EstadoApp> estado, janela::Raiz* raiz,
                                     TimerUi& timer, std::function<void()> rodar_passo_agora)
    : g_(std::move(ganchos)),
      estado_(std::move(estado)),
      raiz_(raiz),
      timer_(timer),
      rodar_agora_(std::move(rodar_passo_agora)) {}

void AlimentadorWidget::enviar() {
  int resultado = 0;
  // Stands when no intervalo_ms callable was given.
  uint32_t pedido = static_cast<uint32_t>(intervalo_inicial_ms);
  bool ativo = false;
  {
    // The host step, the interval and the running state are read under one borrow, which ends with
    // this block because the code below borrows again.
    auto c = estado_->emprestar_mut();
    GuardaTempo g(controlador::sistema(*c), "enviar ao widget");
    if (g_.passo_host) resultado = g_.passo_host(*c);
    if (g_.intervalo_ms) pedido = g_.intervalo_ms();
    ativo = g_.ativo && g_.ativo();
  }
  // The page, tab and sub-tab are set before the show event is sent. Result 2 then also goes
  // through the branch for 1, so the state is marked and the tick runs.
  if (resultado == 2) {
    if (raiz_) {
      raiz_->definir_pagina(pagina_ajustes);
      raiz_->definir_aba_ajustes(aba_widget);
      raiz_->definir_subaba_letra(subaba_widget);
    }
    controlador::EventoUi e;
    e.tipo = controlador::TipoEventoUi::mostrar;
    controlador::enviar_ui(*estado_->emprestar_mut(), e);
  }
  if (resultado == 1 || resultado == 2) {
    marcar_alterado(*estado_);
    if (rodar_agora_) rodar_agora_();
  }
  // intervalo_ keeps its old value here; reiniciar resets it when it starts the timer again.
  if (!ativo) {
    timer_.parar();
    return;
  }
  // Requests below 5 ms become 4, 16 stays 16, and the cap of 2^30 keeps the cast within int.
  const int quer = pedido < 5 ? intervalo_minimo_ms : static_cast<int>(std::min<uint32_t>(pedido, 1u << 30));
  // An unchanged interval leaves the running timer alone, as starting it again would restart its
  // countdown on every send.
  if (quer == intervalo_) return;
  intervalo_ = quer;
  timer_.iniciar(quer);
}

// The configuration is applied before ativo is asked, because applying it can start or stop the
// widget process.
void AlimentadorWidget::reiniciar() {
  bool ativo = false;
  {
    auto c = estado_->emprestar_mut();
    if (g_.aplicar_config) g_.aplicar_config(*c);
    ativo = g_.ativo && g_.ativo();
  }
  if (!ativo) {
    timer_.parar();
    return;
  }
  if (timer_.ativo()) return;  // the feeder retunes it to the widget's pace
  // The timer restarts at 33 ms, so the feeder compares against that.
  intervalo_ = intervalo_inicial_ms;
  timer_.iniciar(intervalo_inicial_ms);
}

void abrir_modo_view(ContextoModoView& ctx) {
  // The holder is emptied before the instance is destroyed, so anything that runs during the
  // closing already finds it empty.
  std::shared_ptr<void> aberta = std::exchange(*ctx.instancia, nullptr);
  const bool fechar = static_cast<bool>(aberta);
  aberta.reset();  // dropping the instance closes its window
  if (!fechar && ctx.abrir) {
    ChamadasModoView ch;
    ch.enviar_comando = [n = ctx.notificador](const std::string& t) { enviar_texto_canal(n, t); };
    // The callbacks capture copies of the context's members, not the context itself, so a queued
    // job does not depend on ctx still existing.
    ch.alternar_widget = [adiar = ctx.adiar, estado = ctx.estado, agora = ctx.rodar_passo_agora] {
      if (!adiar) return;
      adiar([estado, agora] {
        controlador::EventoUi e;
        e.tipo = controlador::TipoEventoUi::alternar_widget;
        controlador::enviar_ui(*estado->emprestar_mut(), e);
        if (agora) agora();
      });
    };
    ch.apos_ajuste = [adiar = ctx.adiar, estado = ctx.estado, tela = ctx.tela, reiniciar = ctx.reiniciar_widget,
                      agora = ctx.rodar_passo_agora] {
      if (!adiar) return;
      adiar([estado, tela, reiniciar, agora] {
        if (tela) {
          // This borrow of the screen state ends before the widget restart and the tick run.
          auto t = tela->emprestar_mut();
          if (t->previa) t->previa->ajustes.reset();  // the preview reads the documents again
        }
        if (reiniciar) reiniciar();
        marcar_alterado(*estado);
        if (agora) agora();
      });
    };
    // Destroying the instance is queued because the call comes from one of its own handlers. The
    // holder is captured weakly: the holder owns the instance, so a strong pointer kept in the
    // instance's callbacks would form a cycle.
    ch.fechar = [adiar = ctx.adiar, estado = ctx.estado, agora = ctx.rodar_passo_agora, aparar = ctx.aparar_memoria,
                 fraca = std::weak_ptr<std::shared_ptr<void>>(ctx.instancia)] {
      if (!adiar) return;
      adiar([estado, agora, aparar, fraca] {
        if (auto h = fraca.lock()) std::exchange(*h, nullptr).reset();
        marcar_alterado(*estado);
        if (agora) agora();
        // Runs last, when the instance has been released and the tick is done.
        if (aparar) aparar();
      });
    };
    *ctx.instancia = ctx.abrir(ctx.estado, ch);
  }
  // Reached on opening and on closing alike.
  marcar_alterado(*ctx.estado);
}

// Without a session both media flags keep their defaults; the microphone value is read either way.
EstadoBarra ler_estado_barra(const controlador::Controlador& c) {
  EstadoBarra e;
  if (const auto& acesso = controlador::acesso_midia(c); acesso.midia) {
    if (auto m = midia::estado_atual(*acesso.midia, *controlador::sistema(c).relogio)) {
      e.tem_midia = true;
      e.tocando = m->tocando;
    }
  }
  e.microfone = static_cast<uint8_t>(audio::ler_volume_endpoint(controlador::motor(c).vol_entrada).mudo);
  return e;
}

void enviar_texto_canal(const controlador::Notificador& n, const std::string& texto) {
  controlador::notificar(n, controlador::evento::BotaoBarra{texto});
}

}  // namespace app::main
