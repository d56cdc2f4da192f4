#pragma once
// The widget's right-click menu: its items with the current marks, and the
// message each choice sends to the host (the widget never writes settings).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/json/escrita.h"
#include "nucleo/widget/modelo.h"

namespace widget::janela {

struct ItemMenu {
  enum class Tipo { item, separador, submenu };
  Tipo tipo = Tipo::item;
  uint32_t id = 0;
  std::string texto;
  std::vector<ItemMenu> filhos;  // of the font submenu
};

std::vector<ItemMenu> itens_menu(const modelo::ConfigWidget& c, const modelo::EstiloLetra& e,
                                 const std::vector<std::string>& fontes);

// The message of a chosen id, from the settings as they are now; none for a
// dismissed menu or an unknown id.
std::optional<json::Valor> mensagem_escolha(uint32_t id, const modelo::ConfigWidget& c, const modelo::EstiloLetra& e,
                                            const std::vector<std::string>& fontes);

// The test pointer's choice: an unsigned decimal with an optional "+"; 0 otherwise.
uint32_t ler_escolha(std::optional<std::string_view> texto);

}  // namespace widget::janela
