#pragma once
// The settings slider's geometry: a 212 px knob travel, the knob's centre
// 9 px in, and a touch area that starts 10 px before the track.
#include <cstdint>

namespace ui::deslizante_ajuste {

// Where the knob stands for `valor` in [minimo, maximo]: 0 when the range
// is empty or inverted, else clamped to 0..1.
double fracao(double valor, double minimo, double maximo);

// The whole value whose knob centre lies under the pointer at mx in the
// touch area's coordinates (half away from zero, saturated; NaN gives 0).
int32_t valor_no_ponteiro(double mx, int32_t minimo, int32_t maximo);

}  // namespace ui::deslizante_ajuste
