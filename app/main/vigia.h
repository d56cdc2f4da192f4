#pragma once
// The 1 s window watch: remembers the main window's size and maximised
// state in the configuration.
#include <optional>
#include <utility>

#include "nucleo/config/configuracao.h"
#include "nucleo/json/escrita.h"

namespace app::main {

// `janela`: exactly two unsigned integers; each side at least 640 by 400.
std::optional<std::pair<int, int>> tamanho_janela_salvo(const json::Valor& config);

struct LeituraJanela {
  bool mostrada_antes = false, visivel = false, minimizada = false, maximizada = false;
  int largura = 0, altura = 0;  // physical pixels
};

// Writes `janela` / `janela_maximizada` when they changed; true then, for
// the caller to save.
bool vigiar_janela(config::Configuracao& config, const LeituraJanela& j);

}  // namespace app::main
