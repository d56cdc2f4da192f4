#pragma once
// The home page: its card grid measured to the window, the card and
// empty-cell models, and the handlers that edit the layout.
#include <cstdint>
#include <vector>

#include "app/vinculo/estado_tela.h"
#include "nucleo/controlador/estado.h"

namespace app::vinculo {

struct OpcaoCartao;

// The home page's block of the window refresh.
void atualizar_inicio(EstadoTela& tela, controlador::Controlador& c);

// One drag step: the pointer's offset in logical pixels from the press.
void arrastar_cartao(EstadoTela& tela, double dx, double dy);
// The add-card menu's entries for the clicked cell: every kind not shown.
std::vector<OpcaoCartao> proximo_cartao_disponivel(const EdicaoInicio& e, int32_t linha, int32_t coluna);

}  // namespace app::vinculo
