/*
 * Formats band gains and maps linearly between gains, button indexes and pixel positions.
 */
#include "nucleo/ui/coluna_banda.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "nucleo/comum/numeros.h"

namespace ui::coluna_banda {

std::string texto_valor(double ganho) {
  const auto decimos = numeros::arredondar_para<int64_t>(std::abs(ganho) * 10);
  const bool negativo = ganho < 0 && decimos > 0;
  return fmt::format("{}{},{} dB", negativo ? "-" : "", decimos / 10, decimos % 10);
}

double y_ganho(double ganho) { return 274 + 126 * (1 - (ganho + 12) / 24); }

// At y = 73 the fraction is 63 / 126 = 0.5, which gives 0 dB.
double ganho_do_ponteiro(double y) { return (1 - std::clamp((y - 10) / 126, 0.0, 1.0)) * 24 - 12; }

// With P = 600 and n = 3, button 2 starts at 600 - 22 - 106 = 472.
double x_perfil(double P, int n, int i) { return P - 22 - 106.0 * (n - i); }

int variante_status(bool aviso, bool ligado) { return aviso ? 3 : ligado ? 1 : 0; }

}  // namespace ui::coluna_banda
