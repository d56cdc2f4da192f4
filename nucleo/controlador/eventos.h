#pragma once
// Handling of one EventoControlador on the UI thread, the update state
// machine that follows the update threads' results, and the media command
// sender.
#include <optional>
#include <string>

#include "nucleo/controlador/estado.h"

namespace controlador {

void tratar_evento(Controlador& c, EventoControlador evento);
// Answers the phone's state requests held for their meters' first values,
// or holds them again while the values are still due.
void responder_adiados(Controlador& c);

struct ComandoMidiaBotao {
  midia::EmissorMidia comandos;
  std::optional<std::string> app;
  std::string texto;
};
// Sends the command on the media thread's channel (a closed one is ignored).
void enviar_comando_midia(ComandoMidiaBotao comando);

}  // namespace controlador
