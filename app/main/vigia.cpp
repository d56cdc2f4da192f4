/*
 * Keeps the saved window geometry in step with the real window. tamanho_janela_salvo reads the
 * stored size into a usable range, and vigiar_janela compares the current reading with it, writing
 * only differences so that an idle window causes no saves.
 */
#include "app/main/vigia.h"

#include <algorithm>

#include "nucleo/config/campos.h"
#include "nucleo/config/configuracao.h"
#include "nucleo/json/valores.h"

namespace app::main {

std::optional<std::pair<int, int>> tamanho_janela_salvo(const json::Valor& config) {
  const json::Valor& j = config::janela(config);
  if (!j.is_array() || j.size() != 2) return std::nullopt;
  const auto& a = j[0];
  const auto& b = j[1];
  // Whole numbers without sign: a parsed file gives unsigned integers, a
  // value set in this run may be a signed one.
  const auto sem_sinal = [](const json::Valor& v) {
    return v.is_number_unsigned() || (v.is_number_integer() && v.get<int64_t>() >= 0);
  };
  if (!sem_sinal(a) || !sem_sinal(b)) return std::nullopt;
  // Limited to 2^20 while still 64 bits wide, so the cast to int cannot overflow. A stored [500,
  // 300] comes back as 640 by 400.
  const auto limitar = [](uint64_t v) { return static_cast<int>(std::min<uint64_t>(v, 1u << 20)); };
  return std::pair{std::max(limitar(a.get<uint64_t>()), 640), std::max(limitar(b.get<uint64_t>()), 400)};
}

bool vigiar_janela(config::Configuracao& config, const LeituraJanela& j) {
  if (!j.mostrada_antes || !j.visivel || j.minimizada) return false;
  // A maximised window's size is not stored, so the last normal size survives.
  if (!j.maximizada && j.largura >= 640 && j.altura >= 400) {
    const auto salvo = tamanho_janela_salvo(config);
    if (!salvo || *salvo != std::pair{j.largura, j.altura}) {
      config::definir_janela(config, json::Valor::array({j.largura, j.altura}));
      // Cleared here because the return below skips the comparison of the maximised state.
      if (config::ler_ajustes(config).janela_maximizada)
        config::definir_ajuste(config, &config::Ajustes::janela_maximizada, false);
      return true;
    }
  }
  // Also reached by a window below the minimum size, whose state is still recorded.
  if (config::ler_ajustes(config).janela_maximizada != j.maximizada) {
    config::definir_ajuste(config, &config::Ajustes::janela_maximizada, j.maximizada);
    return true;
  }
  return false;
}

}  // namespace app::main
