#pragma once
// The volume overlay: the trigger from the main tick, the showing with its
// coalescing of close redraws, and the hold and fade that hide it.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/mostrador/contexto.h"
#include "nucleo/controlador/estado.h"

namespace mostrador {

// Wires the timers' callbacks to the window state.
ContextoMostrador criar_contexto(ServicosMostrador servicos, std::shared_ptr<Temporizador> espera,
                                 std::shared_ptr<Temporizador> esmaecer, std::shared_ptr<Temporizador> agrupar);

// The overlay's style from the configuration's settings.
EstiloMostrador estilo_config(const json::Valor& config);

// Shows the overlay for a channel unless the overlay is off, the target is
// "nenhum", the controller is in its quiet time or this program is in front.
void disparar(ContextoMostrador& contexto, controlador::Controlador& c, const std::string& alvo, bool tem_valor,
              int32_t valor, bool mudo, float escala);

// Draws and shows now, or, within 33 ms of the last drawing, keeps the pair
// for the coalescing timer.
void mostrar(ContextoMostrador& contexto, const EstadoMostrador& estado, const EstiloMostrador& estilo);

// Stops the fade and restarts the 1.5 s hold.
void agendar_esconder(ContextoMostrador& contexto);

}  // namespace mostrador
