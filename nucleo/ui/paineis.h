#pragma once
// Where the main window's floating panels stand and how their lists scroll:
// the choice list hangs from the control that opened it, the notifications
// panel from the title bar; both scroll by a fixed step per wheel event.
#include "nucleo/ui/janela.h"

namespace ui::paineis {

// What the choice list is open for (the markup's `tipo_escolha`): below
// `primeira_lista` a channel's index (0..3 the fixed channels, 4 + i extra
// channel i), else one of these lists; `escolha_fechada` while it is closed.
enum class TipoEscolha : int { saida = 100, microfone = 101, fonte = 102 };
constexpr int numero(TipoEscolha t) { return static_cast<int>(t); }
inline constexpr int primeira_lista = numero(TipoEscolha::saida);
inline constexpr int escolha_fechada = -1;

// The choice list of kind `tipo` for an anchor (window coordinates) and rows
// totalling `altura_itens`, fully open. Kinds 100 and up take the anchor's
// width; channel lists are at least 250 wide. Kinds below 2 and from 100 align
// left edges with the anchor, the others right edges. The panel keeps 4 px
// inside the window, the left and top edges winning in a window too small.
janela::Retangulo colocar_escolha(int tipo, const janela::Retangulo& ancora, double altura_itens, double largura_janela,
                                  double altura_janela);

// The choice list's scroll offset (0 top, negative down) after one wheel
// event: 28 px up for a positive delta, else 28 px down, within the list.
double rolar_escolha(double deslocamento, double delta, double visivel, double conteudo);
// Dragging its thumb by `dy` (pointer minus press point, thumb coordinates).
double arrastar_alca_escolha(double deslocamento, double dy, double visivel, double conteudo);

struct Alca {
  double y = 0, altura = 0;
};
// The thumb in the panel frame (x is the frame's width - 8, width 4).
Alca alca_escolha(double deslocamento, double visivel, double conteudo);

// How far the notifications list is scrolled up after one wheel event:
// 30 px down for a delta not above 0, else 30 px up, within 0..overflow
// (the panel shows at most 560 px of the list).
double rolar_notificacoes(double rolagem, double delta, double altura_lista);

}  // namespace ui::paineis
