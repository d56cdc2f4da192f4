/*
 * Maps between the menu the user sees and the messages those choices produce. Both directions are
 * tied together only by the id numbers: 1 to 12 are fixed entries, and 100 upward are positions in
 * `fontes`. Building the menu and answering it therefore need the same font list in the same
 * order. Id 0 produces no message; separators and the submenu's own entry carry it.
 */
#include "nucleo/widget/menu_widget.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace widget::janela {

namespace {

constexpr std::string_view marca_ligado = "✓ ";
constexpr std::string_view marca_escolhido = "● ";
// Takes the place of a mark, so unmarked labels are indented as well.
constexpr std::string_view sem_marca = "     ";
// Fixed ids must stay below this; the third font gets 102.
constexpr uint32_t base_fontes = 100;

std::string com_marca(std::string_view marca, std::string_view rotulo) {
  return std::string(marca) + std::string(rotulo);
}

ItemMenu item(uint32_t id, std::string texto) { return {ItemMenu::Tipo::item, id, std::move(texto), {}}; }
ItemMenu separador() { return {ItemMenu::Tipo::separador, 0, {}, {}}; }

// JSON has no NaN or infinity, so those go out as null.
json::Valor numero(double v) { return std::isfinite(v) ? json::Valor(v) : json::Valor(nullptr); }

// The inner double braces make `kw` an object with one member: {"t":"mudar","kw":{"letra":true}}.
json::Valor mudar(const char* chave, json::Valor valor) {
  return json::Valor{{"t", "mudar"}, {"kw", {{chave, std::move(valor)}}}};
}
json::Valor ajustar(const char* chave, json::Valor valor) {
  return json::Valor{{"t", "letra_ajustar"}, {"kw", {{chave, std::move(valor)}}}};
}

}  // namespace

std::vector<ItemMenu> itens_menu(const modelo::ConfigWidget& c, const modelo::EstiloLetra& e,
                                 const std::vector<std::string>& fontes) {
  // Exclusive choices get a dot. When the current value matches no entry, none of the group is
  // marked.
  auto grupo = [](bool escolhido) { return escolhido ? marca_escolhido : sem_marca; };
  ItemMenu sub{ItemMenu::Tipo::submenu, 0, com_marca(sem_marca, "Fonte da letra"), {}};
  for (size_t i = 0; i < fontes.size(); ++i)
    sub.filhos.push_back(
        item(base_fontes + static_cast<uint32_t>(i), com_marca(grupo(fontes[i] == e.fonte), fontes[i])));
  return {item(1, com_marca(c.letra ? marca_ligado : sem_marca, "Letra da música")),
          item(2, com_marca(grupo(c.pos == "esq"), "Letra à esquerda")),
          item(3, com_marca(grupo(c.pos == "centro"), "Letra embaixo")),
          item(4, com_marca(grupo(c.pos == "dir"), "Letra à direita")),
          separador(),
          std::move(sub),
          item(5, com_marca(e.caixa ? marca_ligado : sem_marca, "MAIÚSCULAS")),
          item(6, com_marca(sem_marca, "Letra maior")),
          item(7, com_marca(sem_marca, "Letra menor")),
          separador(),
          item(8, com_marca(sem_marca, "Maior")),
          item(9, com_marca(sem_marca, "Menor")),
          item(10, com_marca(sem_marca, "Travar (destrave nas Configurações)")),
          separador(),
          item(11, com_marca(sem_marca, "Mais opções…")),
          item(12, com_marca(sem_marca, "Desligar widget"))};
}

std::optional<json::Valor> mensagem_escolha(uint32_t id, const modelo::ConfigWidget& c, const modelo::EstiloLetra& e,
                                            const std::vector<std::string>& fontes) {
  switch (id) {
    case 1:
      return mudar("letra", !c.letra);
    case 2:
      return mudar("pos", "esq");
    case 3:
      return mudar("pos", "centro");
    case 4:
      return mudar("pos", "dir");
    case 5:
      return ajustar("caixa", !e.caixa);
    case 6:
      // Near the end the step shortens: 155 gives 160, and 160 sends 160 again. A NaN passes
      // through std::min and is sent as null.
      return ajustar("tam", numero(std::min(e.tam + 10, 160.0)));
    case 7:
      return ajustar("tam", numero(std::max(e.tam - 10, 60.0)));
    case 8:
      return mudar("tam", numero(std::min(c.tam + 10, 400.0)));
    case 9:
      return mudar("tam", numero(std::max(c.tam - 10, 50.0)));
    case 10:
      return mudar("travado", true);
    case 11:
      return json::Valor{{"t", "config"}};
    case 12:
      return json::Valor{{"t", "desligar"}};
    default:
      break;
  }
  // The lower bound is tested first because the unsigned subtraction would wrap. With three fonts,
  // 102 picks fontes[2], while 103 and the unused 13 to 99 give no message.
  if (id >= base_fontes && id - base_fontes < fontes.size()) return ajustar("fonte", fontes[id - base_fontes]);
  return std::nullopt;
}

uint32_t ler_escolha(std::optional<std::string_view> texto) {
  if (!texto) return 0;
  std::string_view t = *texto;
  if (t.starts_with('+')) t.remove_prefix(1);
  if (t.empty() || !std::all_of(t.begin(), t.end(), [](char ch) { return ch >= '0' && ch <= '9'; })) return 0;
  uint32_t v = 0;
  const auto [fim, erro] = std::from_chars(t.data(), t.data() + t.size(), v);
  // Digits beyond 32 bits, such as 4294967296, make from_chars fail and count as no choice.
  return erro == std::errc{} && fim == t.data() + t.size() ? v : 0;
}

}  // namespace widget::janela
