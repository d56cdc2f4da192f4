#pragma once
// The mouse wheel over the on-screen knobs and sliders, and the value action
// they share: notches move a target, a 16 ms timer walks the shown value to
// it and applies each step.
#include <cstdint>
#include <functional>
#include <memory>

#include "app/main/passo.h"
#include "app/main/roda.h"
#include "app/main/temporizadores.h"

namespace app::main {

struct ContextoRoda {
  std::shared_ptr<EstadoApp> estado;
  std::function<void()> atualizar;  // the main tick
  // The binding layer's vinculo::definir_valor_canal_ui: a channel (0..3 fixed,
  // 4 and more extra) takes the value and runs the main tick itself.
  std::function<void(int32_t indice, int64_t valor)> definir_valor_canal;
  TimerUi* suavizacao = nullptr;  // repeated, 16 ms
  EstadoRoda roda;
};

// main::definir_valor_controle: -1 (any negative) is the microphone.
void definir_valor_controle(ContextoRoda& ctx, int32_t indice, int64_t valor);
// main::volume_pela_roda: one notch, up when delta > 0; nothing with
// `volume_roda` false.
void volume_pela_roda(ContextoRoda& ctx, int32_t indice, float delta);
// The smoothing timer's body; stops the timer once every control arrived.
void passo_suavizacao(ContextoRoda& ctx);

}  // namespace app::main
