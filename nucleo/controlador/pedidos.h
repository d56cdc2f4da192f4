#pragma once
// Workers reaching the controller, under the controller's names.
#include "nucleo/controlador/mensagens.h"
#include "nucleo/mensagens/pedidos.h"

namespace controlador {

using mensagens::callback_capa_display;
using mensagens::callback_comando;
using mensagens::callback_estado_display;
using mensagens::notificar;
using mensagens::pedir;
using mensagens::sem_resposta;

}  // namespace controlador
