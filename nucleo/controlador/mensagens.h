#pragma once
// The controller's names for the messages it exchanges with the workers.
#include "nucleo/mensagens/mensagens.h"

namespace controlador {

namespace evento = mensagens::evento;
using mensagens::EventoControlador;
using mensagens::EventoMidi;
using mensagens::FuncaoCapaDisplay;
using mensagens::FuncaoComando;
using mensagens::FuncaoEstadoDisplay;
using mensagens::Notificador;
using mensagens::PedidoComando;
using mensagens::RespostaComando;

}  // namespace controlador
