#pragma once
// The Equalizador page's band columns and preset row: the value text, where
// a gain sits on the track, the gain a pointer asks for, and the places that
// follow the content width.
#include <string>

namespace ui::coluna_banda {

// "-3,5 dB", "12,0 dB", "0,0 dB". Built from the gain rounded to tenths as a
// whole, so the digits never disagree (1.96 gives "2,0 dB"); a gain that
// rounds to zero has no sign.
std::string texto_valor(double ganho);

// Centre line of the handle in the column: 274 at +12 dB, 337 at 0, 400 at -12.
double y_ganho(double ganho);

// The gain for pointer y in the 146 px touch area (the track spans 10..136);
// beyond the track, the end values.
double ganho_do_ponteiro(double y);

// x of preset button i of n in a panel of width P: right-aligned, 106 apart,
// the last one ending 32 px inside the panel.
double x_perfil(double P, int n, int i);

// The status dot: 3 (amber) while the user must act, else 1 while on, else 0.
int variante_status(bool aviso, bool ligado);

}  // namespace ui::coluna_banda
