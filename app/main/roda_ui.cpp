/*
 * Feeds wheel notches into the smoothing state and sends the smoothed values to the microphone or
 * a channel. A notch starts the timer if it is idle, and the timer's step stops it once no entry
 * is left.
 */
#include "app/main/roda_ui.h"

#include "nucleo/audio/motor.h"
#include "nucleo/config/campos.h"
#include "nucleo/controlador/canais.h"
#include "nucleo/controlador/respostas.h"
#include "nucleo/controlador/vista.h"
#include "nucleo/json/valores.h"

namespace app::main {

namespace {

constexpr int intervalo_suavizacao_ms = 16;

}  // namespace

void definir_valor_controle(ContextoRoda& ctx, int32_t indice, int64_t valor) {
  if (indice >= 0) {
    if (ctx.definir_valor_canal) ctx.definir_valor_canal(indice, valor);
    return;
  }
  // The borrow ends with this statement, before the main tick runs and may need the state itself.
  controlador::volume_mic_de_pot(*ctx.estado->emprestar_mut(), valor);
  if (ctx.atualizar) ctx.atualizar();
}

void volume_pela_roda(ContextoRoda& ctx, int32_t indice, float delta) {
  std::optional<int32_t> atual;
  plataforma::Instante agora;
  {
    auto c = ctx.estado->emprestar_mut();
    if (!config::ler_ajuste(controlador::configuracao(*c), &config::Ajustes::volume_roda)) return;
    if (indice < 0) {
      // With the mute state unknown the volume is not used, so a new entry starts from 64.
      const auto vm = audio::ler_volume_endpoint(controlador::motor(*c).vol_entrada);
      if (vm.mudo != audio::Mudo::desconhecido) atual = vm.volume;
    } else if (static_cast<std::size_t>(indice) < controlador::canais_fixos) {
      atual = controlador::pot(*c, static_cast<std::size_t>(indice)).valor;
    } else {
      // Extra channels count from zero after the fixed ones: control 5 is extra channel 1.
      atual = controlador::volume_extra(*c, static_cast<std::size_t>(indice) - controlador::canais_fixos);
    }
    agora = controlador::sistema(*c).relogio->monotonico();
  }
  ctx.roda.entalhe(indice, delta, atual, agora);
  // A running timer is left alone; its next step picks up the new target.
  if (ctx.suavizacao && !ctx.suavizacao->ativo()) ctx.suavizacao->iniciar(intervalo_suavizacao_ms);
}

void passo_suavizacao(ContextoRoda& ctx) {
  for (const auto& [indice, valor] : ctx.roda.suavizar()) definir_valor_controle(ctx, indice, valor);
  if (ctx.roda.vazio() && ctx.suavizacao) ctx.suavizacao->parar();
}

}  // namespace app::main
