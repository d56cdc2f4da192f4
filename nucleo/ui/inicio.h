#pragma once
// What the home page's cards read from a pointer or a number: the time
// texts of the Mídia card, the seek bar's chosen position, the gain under
// the pointer on an Equalizador band and the Canais card's columns.
#include <string>

namespace ui::inicio {

// "m:ss" with whole minutes and no hours (3725 s is "62:05"); a negative or
// non-numeric time shows 0:00.
std::string texto_tempo(double segundos);

// The seek bar's position under x on a bar `largura` wide: x / largura as a
// 32-bit float limited to 0..1, times the duration in 32-bit arithmetic.
float posicao_escolhida(double x, double largura, double duracao);

// The band gain in dB under the pointer py px below the top of the band's
// touch area, whose track runs from 70 to `base_faixas` in card pixels.
double ganho_sob_ponteiro(double py, double base_faixas);

// Columns of channel strips: one row for a one-row card, else at least two
// columns holding the strips in two rows.
int colunas_canais(int canais, double linhas);

}  // namespace ui::inicio
