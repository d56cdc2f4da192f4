#pragma once
// When the volume overlay shows, what it shows and where: the trigger's
// conditions, the state of one showing, the style from its settings and
// the placement in a corner of the work area.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "nucleo/apps/nomes.h"
#include "nucleo/audio/motor.h"
#include "nucleo/mostrador/desenho.h"
#include "nucleo/plataforma/sistema.h"

namespace mostrador {

// Whether a request for this target shows anything now: the overlay is on
// (`ligado`, the setting), the target is not "nenhum", the quiet time after
// the MIDI controller connected is over (`silencio_ate`, wall clock) and the
// window in front is not one of this program's.
bool deve_disparar(const plataforma::Sistema& s, bool ligado, double silencio_ate, std::string_view alvo);

// `resolvido` is what the controller resolved the target to: "foco" shows
// as "app:" and the application it reached, when it reached one; an "app:"
// target carries its executable's path.
EstadoMostrador estado(const plataforma::Sistema& s, const apps::MapasApps& mapas, audio::MotorAudio& motor,
                       const std::string& alvo, const audio::AlvoResolvido& resolvido, bool tem_valor, int32_t valor,
                       bool mudo, float escala);

// The settings the overlay's look is made of, as the configuration holds them.
struct AjustesEstilo {
  std::string cor, canto, estilo, tema;
};
EstiloMostrador estilo(const AjustesEstilo& a);

struct Retangulo {
  int32_t esquerda = 0, topo = 0, direita = 0, baixo = 0;
};
// Top left of a largura x altura picture in the corner that `canto` names,
// round(12 x escala) inside the work area.
std::pair<int32_t, int32_t> posicao(Retangulo area, uint32_t largura, uint32_t altura, std::string_view canto,
                                    float escala);

}  // namespace mostrador
