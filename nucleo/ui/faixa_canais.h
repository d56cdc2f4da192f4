#pragma once
// The Aplicativos page's strip of channel cards: slot arithmetic, scrolling
// (wheel, edges during a drag, scroll bar) and where a dragged card would
// drop. The page only binds these; what a drop does is the receiver's.
namespace ui::faixa_canais {

// A card is 178 x 483; slots are 192 apart and start 18 px into the strip.
inline constexpr double passo_slot = 192;
inline constexpr double inicio_slot = 18;
inline constexpr double largura_cartao = 178;

// (linhas + 1 while another channel may be added) x 192 + 36.
double largura_faixa(int linhas, bool pode_adicionar);

// x of card i in the strip: while dragging, the dragged card leaves the view
// (-4000) and the card under it takes the slot the dragged one left.
double x_cartao(int i, bool arrastando, int arrastado, int destino);

// The most negative offset the strip may scroll to (0 when it fits).
double limite_rolagem(double largura_faixa, double largura_conteudo);
// The offset moved by delta and kept within limite..0.
double rolar(double deslocamento, double delta, double limite);
// One pointer move of a drag: 16 px toward an edge the pointer is within
// 48 px of (x in window coordinates; the page starts at largura_menu).
double rolar_nas_bordas(double deslocamento, double x, double largura_menu, double largura_janela, double limite);

// The slot under a pointer at window x, or -1 over a gap, the margins, the
// add card or past the last card. origem_x is the strip's window x.
int destino(double x, double origem_x, double deslocamento, int linhas);

// A press becomes a drag once |dx| + |dy| reaches 10.
bool comecou_arrasto(double dx, double dy);

// The target a release reports: -1 unless both ends are cards of the
// current strip (the rows may have changed during the drag).
int destino_ao_soltar(int de, int destino, int linhas);

// Scroll bar over a track of width A (the content column) for a strip of
// width C: the thumb's width and x, and the offset a pointer at track x m
// asks for.
double largura_polegar(double A, double C);
double x_polegar(double A, double C, double deslocamento);
double deslocamento_da_barra(double m, double A, double C);

}  // namespace ui::faixa_canais
