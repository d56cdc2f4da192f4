#pragma once
// Workers reaching the controller: fire-and-forget events, and commands that
// wait (at most 5 s) for the UI thread's reply.
#include <memory>
#include <string_view>

#include "nucleo/mensagens/mensagens.h"
#include "nucleo/plataforma/relogio.h"

namespace mensagens {

inline constexpr std::string_view sem_resposta = "O PRAVEX não respondeu a tempo.";

// Pushes the event on the controller's channel (dropped silently when the
// controller is gone), then wakes the UI thread in every case.
void notificar(const Notificador& n, EventoControlador evento);

// Runs one command on the UI thread and waits for its reply on `relogio`.
// Never call it on the UI thread: it could only time out.
RespostaComando pedir(const Notificador& n, plataforma::Relogio& relogio, std::string_view nome, json::Valor params);

// The callbacks of the phone bridge and of the serial display, each around
// its own copy of the Notificador.
FuncaoComando callback_comando(Notificador n, std::shared_ptr<plataforma::Relogio> relogio);
FuncaoEstadoDisplay callback_estado_display(Notificador n, std::shared_ptr<plataforma::Relogio> relogio);
FuncaoCapaDisplay callback_capa_display(Notificador n, std::shared_ptr<plataforma::Relogio> relogio);

}  // namespace mensagens
