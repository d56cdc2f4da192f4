/*
 * Times a scope: the constructor notes the monotonic clock, and the destructor measures the
 * difference and logs it if linha_lentidao finds it slow.
 */
#include "app/main/guarda_tempo.h"

#include <fmt/format.h>

#include "nucleo/erros/registro.h"

namespace app::main {

// The label is copied but the system is kept by reference, so it must outlive the guard.
GuardaTempo::GuardaTempo(const plataforma::Sistema& sistema, std::string_view rotulo)
    : sistema_(sistema), rotulo_(rotulo), inicio_(sistema.relogio->monotonico()) {}

GuardaTempo::~GuardaTempo() {
  const plataforma::Instante fim = sistema_.relogio->monotonico();
  // Subtracting in whole nanoseconds handles the borrow between the fields: from 1 s 900,000,000
  // ns to 3 s 100,000,000 ns gives 2,000,000,000 - 800,000,000, that is 1.2 s.
  const int64_t ns = (static_cast<int64_t>(fim.segundos) - static_cast<int64_t>(inicio_.segundos)) * 1'000'000'000 +
                     (static_cast<int64_t>(fim.nanos) - static_cast<int64_t>(inicio_.nanos));
  const double segundos = static_cast<double>(ns / 1'000'000'000) + static_cast<double>(ns % 1'000'000'000) / 1e9;
  if (auto linha = linha_lentidao(rotulo_, segundos)) erros::anotar(sistema_, *linha);
}

std::optional<std::string> linha_lentidao(std::string_view rotulo, double segundos) {
  // The negated test also turns away NaN.
  if (!(segundos > 1.0)) return std::nullopt;
  return fmt::format("lento: {} levou {:.1f}s", rotulo, segundos);
}

}  // namespace app::main
