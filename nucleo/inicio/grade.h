#pragma once
// The home page's card grid: three columns, two or three rows, up to five
// cards of the catalogue's kinds, each at one of its allowed sizes. Pure
// operations on placements; pixels and the window live elsewhere.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "nucleo/json/escrita.h"

namespace inicio {

inline constexpr int32_t colunas = 3;

struct PosicaoCartao {
  std::string id;                      // "canais", "mic", "midia", "eq" or "disp"
  int32_t l = 0, c = 0, a = 0, w = 0;  // top row, left column, height, width
  friend bool operator==(const PosicaoCartao&, const PosicaoCartao&) = default;
};

using Cartoes = std::vector<PosicaoCartao>;

// (height, width) pairs in catalogue order; empty for an unknown id.
const std::vector<std::pair<int32_t, int32_t>>& tamanhos_cartao(std::string_view id);
std::string nome_cartao(std::string_view id);
std::string icone_cartao(std::string_view id);
// The text of the add-card menu that names the allowed sizes.
std::string regra_tamanho_cartao(std::string_view id);
// The kinds in catalogue order.
const std::vector<std::string>& tipos_cartao();

// On the grid and clear of every card of `cartoes`.
bool cabe(int32_t l, int32_t c, int32_t a, int32_t w, const Cartoes& cartoes, int32_t linhas);
bool sobrepoe(const PosicaoCartao& x, int32_t l, int32_t c, int32_t a, int32_t w);

std::optional<int32_t> ler_inteiro(const json::Valor& v);
std::optional<PosicaoCartao> ler_cartao(const json::Valor& v);

struct Layout {
  Cartoes visiveis;   // l + a within the current rows
  Cartoes guardados;  // valid, but below the last row
};
// `valor`: the configuration's `layout_inicio`, null when missing.
Layout ler_layout(const json::Valor* valor, int32_t linhas);

// The first size that fits anywhere over the cell, nearest placement first.
std::optional<PosicaoCartao> achar_lugar_cartao(std::string_view id, int32_t linha, int32_t coluna,
                                                const Cartoes& cartoes, int32_t linhas);
// The card moved or resized to `alvo` (its id is ignored); a move onto a
// single card swaps the two when both fit. Nothing when it cannot be placed.
std::optional<Cartoes> mover_cartao(std::string_view id, const PosicaoCartao& alvo, bool estrito,
                                    const Cartoes& cartoes, int32_t linhas);
// The cards, then each kept card whose id and place no card takes.
json::Valor layout_json(const Cartoes& cartoes, const Cartoes& guardados);

}  // namespace inicio
