#pragma once
// The main window's themes and the procedural pictures drawn in their colours.
#include <cstdint>
#include <optional>

#include "app/janela/tipos_raiz.h"
#include "nucleo/json/escrita.h"

namespace app::vinculo {
struct EstadoTela;
}

namespace graficos {

// Applies the configured `tema` to the window's appearance global; nothing
// when it is the theme applied last.
void aplicar_tema(app::vinculo::EstadoTela& tela, const json::Valor& config);

// A volume picture (ring or slider by the volume style) from the cache or drawn.
app::janela::Imagem desenhar_anel_volume(app::vinculo::EstadoTela& tela, uint32_t tamanho, int32_t nivel, bool vivo,
                                         bool mudo, std::optional<int32_t> pot);

// The sidebar card's width for the window's sidebar: 48 when it is narrower
// than 100 logical pixels, else 188.
uint32_t largura_cartao_lateral(const app::vinculo::EstadoTela& tela);
// Draws the sidebar card into the root's `imagem_tema` in the theme applied
// last; the theme does it, and so must whoever moves the sidebar's width
// across 100.
void redesenhar_barra_lateral(app::vinculo::EstadoTela& tela);

}  // namespace graficos
