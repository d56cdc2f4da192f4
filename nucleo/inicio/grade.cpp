/*
 * Keeps cards on a three-column grid and moves their layout between JSON and placements.
 * ler_layout reads stored cards through ler_cartao and ler_inteiro, filters them against the
 * catalogue and splits them into shown and kept; layout_json writes both lists back as one array.
 * achar_lugar_cartao and mover_cartao answer with new placements and leave the caller's list
 * untouched. They and ler_layout settle whether a spot is free through cabe, which relies on
 * sobrepoe.
 */
#include "nucleo/inicio/grade.h"

#include <array>
#include <limits>

#include "nucleo/comum/aparar.h"
#include "nucleo/comum/numeros.h"

namespace inicio {

namespace {

// The views point at string literals. The order of tamanhos matters: achar_lugar_cartao takes the
// first size that fits.
struct Tipo {
  std::string_view id, nome, icone, regra;
  std::vector<std::pair<int32_t, int32_t>> tamanhos;
};

// Catalogue order is also the add-card menu's order.
const std::array<Tipo, 5>& catalogo() {
  // Static because tipo and tamanhos_cartao hand out pointers and references into it.
  static const std::array<Tipo, 5> tipos = {{
      {"canais", "Canais", "\uE767", "Largo (3 espaços) ou quadrado (2×2)", {{1, 3}, {2, 2}}},
      {"midia", "Mídia", "\uE8D6", "1, 2 ou 3 espaços de largura", {{1, 1}, {1, 2}, {1, 3}}},
      {"eq", "Equalizador", "\uE9E9", "1, 2 ou 3 espaços de largura", {{1, 1}, {1, 2}, {1, 3}}},
      {"mic", "Microfone", "\uE720", "1 espaço", {{1, 1}}},
      {"disp", "Dispositivos", "\uE713", "1 ou 2 espaços de largura", {{1, 1}, {1, 2}}},
  }};
  return tipos;
}

const Tipo* tipo(std::string_view id) {
  for (const auto& t : catalogo())
    if (t.id == id) return &t;
  return nullptr;
}

// The stored layout used when none is usable; the last two lie on a third row.
Cartoes layout_padrao() {
  // ler_layout puts these through the same checks as stored cards, so with two rows "eq" and
  // "disp" (2 + 1 > 2) land in guardados.
  return {{"canais", 0, 0, 1, 3}, {"mic", 1, 0, 1, 1}, {"midia", 1, 1, 1, 2}, {"eq", 2, 0, 1, 2}, {"disp", 2, 2, 1, 1}};
}

// One optional sign, then decimal digits to the end: "+7" gives 7, while "", "-" and "1.5" give
// nothing.
std::optional<int32_t> inteiro_de_texto(std::string_view s) {
  std::size_t i = 0;
  bool negativo = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negativo = s[i++] == '-';
  if (i == s.size()) return std::nullopt;
  int64_t v = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return std::nullopt;
    v = v * 10 + (s[i] - '0');
    // The limit is one past the int32 maximum so that the digits of -2147483648 get through;
    // stopping here also keeps v far from int64 overflow. The check after the sign then refuses
    // +2147483648.
    if (v > int64_t{std::numeric_limits<int32_t>::max()} + 1) return std::nullopt;
  }
  if (negativo) v = -v;
  if (v > std::numeric_limits<int32_t>::max() || v < std::numeric_limits<int32_t>::min()) return std::nullopt;
  return static_cast<int32_t>(v);
}

bool tamanho_permitido(const Tipo& t, int32_t a, int32_t w) {
  for (const auto& [h, l] : t.tamanhos)
    if (h == a && l == w) return true;
  return false;
}

}  // namespace

const std::vector<std::pair<int32_t, int32_t>>& tamanhos_cartao(std::string_view id) {
  static const std::vector<std::pair<int32_t, int32_t>> nenhum;
  const Tipo* t = tipo(id);
  return t ? t->tamanhos : nenhum;
}

std::string nome_cartao(std::string_view id) {
  const Tipo* t = tipo(id);
  return t ? std::string(t->nome) : std::string();
}

std::string icone_cartao(std::string_view id) {
  const Tipo* t = tipo(id);
  return t ? std::string(t->icone) : std::string();
}

std::string regra_tamanho_cartao(std::string_view id) {
  const Tipo* t = tipo(id);
  return t ? std::string(t->regra) : std::string();
}

const std::vector<std::string>& tipos_cartao() {
  static const std::vector<std::string> ids = [] {
    std::vector<std::string> v;
    for (const auto& t : catalogo()) v.emplace_back(t.id);
    return v;
  }();
  return ids;
}

bool sobrepoe(const PosicaoCartao& x, int32_t l, int32_t c, int32_t a, int32_t w) {
  // 64-bit sums: stored values are read unchecked and may lie near the limits.
  const auto s = [](int32_t p, int32_t q) { return int64_t{p} + q; };
  // Edges are half-open, so cards that merely touch do not overlap: a card at column 0 with width
  // 1 leaves column 1 free, since 1 < 0 + 1 is false.
  return x.l < s(l, a) && l < s(x.l, x.a) && c < s(x.c, x.w) && x.c < s(c, w);
}

bool cabe(int32_t l, int32_t c, int32_t a, int32_t w, const Cartoes& cartoes, int32_t linhas) {
  // The sums are widened to 64 bits because l and c may come straight from the configuration. The
  // sizes a and w are taken as given; ler_layout checks them against the catalogue before it
  // calls.
  if (int64_t{c} + w > colunas || l < 0 || c < 0 || int64_t{l} + a > linhas) return false;
  for (const auto& x : cartoes)
    if (sobrepoe(x, l, c, a, w)) return false;
  return true;
}

std::optional<int32_t> ler_inteiro(const json::Valor& v) {
  if (v.is_boolean()) return v.get<bool>() ? 1 : 0;
  if (v.is_number()) return numeros::saturar<int32_t>(v.get<double>());
  if (v.is_string()) return inteiro_de_texto(comum::aparar(v.get_ref<const std::string&>()));
  return std::nullopt;
}

std::optional<PosicaoCartao> ler_cartao(const json::Valor& v) {
  if (!v.is_object()) return std::nullopt;
  const auto id = v.find("id");
  if (id == v.end() || !id->is_string()) return std::nullopt;
  PosicaoCartao p;
  p.id = id->get<std::string>();
  // A single missing or unreadable field drops the whole card. Ranges are not looked at here;
  // ler_layout does that.
  for (auto [chave, campo] : {std::pair{"l", &p.l}, {"c", &p.c}, {"a", &p.a}, {"w", &p.w}}) {
    const auto it = v.find(chave);
    if (it == v.end()) return std::nullopt;
    const auto n = ler_inteiro(*it);
    if (!n) return std::nullopt;
    *campo = *n;
  }
  return p;
}

Layout ler_layout(const json::Valor* valor, int32_t linhas) {
  const json::Valor* lista = nullptr;
  if (valor && valor->is_array()) {
    lista = valor;
  } else if (valor && valor->is_object()) {
    const auto tres = valor->find("3");
    const auto dois = valor->find("2");
    // In the object form an empty "3" falls through to "2", but an empty "2" is accepted. An empty
    // list that is chosen yields an empty layout; the default is used when no list was found.
    if (tres != valor->end() && tres->is_array() && !tres->empty())
      lista = &*tres;
    else if (dois != valor->end() && dois->is_array())
      lista = &*dois;
  }
  Cartoes candidatos;
  if (lista) {
    for (const auto& e : *lista)
      if (auto p = ler_cartao(e)) candidatos.push_back(std::move(*p));
  } else {
    candidatos = layout_padrao();
  }
  // Every stored card is checked against a three-row grid, whatever the
  // window shows now, so that cards below the last row are kept.
  Cartoes aceitos;
  // Earlier cards win: a later one that repeats an id or overlaps an accepted card is dropped, so
  // the stored order decides conflicts.
  for (auto& p : candidatos) {
    const Tipo* t = tipo(p.id);
    if (!t) continue;
    bool repetido = false;
    for (const auto& x : aceitos) repetido = repetido || x.id == p.id;
    if (repetido || !tamanho_permitido(*t, p.a, p.w) || !cabe(p.l, p.c, p.a, p.w, aceitos, 3)) continue;
    aceitos.push_back(std::move(p));
  }
  Layout r;
  // With two rows, a card at row 1 of height 1 is shown (1 + 1 <= 2), and one of height 2 is kept
  // aside.
  for (auto& p : aceitos) (int64_t{p.l} + p.a <= linhas ? r.visiveis : r.guardados).push_back(std::move(p));
  return r;
}

std::optional<PosicaoCartao> achar_lugar_cartao(std::string_view id, int32_t linha, int32_t coluna,
                                                const Cartoes& cartoes, int32_t linhas) {
  const Tipo* t = tipo(id);
  if (!t) return std::nullopt;
  // Starts with the card's corner on the cell and steps left, then up, so that the cell stays
  // covered. For "canais" at row 1, column 2, the 1×3 size is tried at columns 2, 1 and 0, and
  // just column 0 can fit. cabe refuses the negative positions met on the way.
  for (const auto& [h, w] : t->tamanhos)
    for (int32_t i = linha; i > linha - h; --i)
      for (int32_t j = coluna; j > coluna - w; --j)
        if (cabe(i, j, h, w, cartoes, linhas)) return PosicaoCartao{std::string(t->id), i, j, h, w};
  return std::nullopt;
}

std::optional<Cartoes> mover_cartao(std::string_view id, const PosicaoCartao& alvo, bool estrito,
                                    const Cartoes& cartoes, int32_t linhas) {
  const PosicaoCartao* movido = nullptr;
  for (const auto& x : cartoes)
    if (x.id == id) {
      movido = &x;
      break;
    }
  if (!movido) return std::nullopt;
  PosicaoCartao novo{movido->id, alvo.l, alvo.c, alvo.a, alvo.w};
  const int32_t l0 = movido->l, c0 = movido->c;
  Cartoes outros;
  // The card is left out of its own obstacles, so it may be shifted or resized across cells it
  // already covers.
  for (const auto& x : cartoes)
    if (&x != movido) outros.push_back(x);

  if (cabe(novo.l, novo.c, novo.a, novo.w, outros, linhas)) {
    // The moved card goes to the end, so the order of the result differs from that of the input.
    outros.push_back(std::move(novo));
    return outros;
  }
  if (estrito) return std::nullopt;  // a resize never swaps

  // A move onto exactly one card swaps the two when both then fit.
  std::optional<std::size_t> no_caminho;
  for (std::size_t i = 0; i < outros.size(); ++i) {
    // Tested against one card at a time to count the blockers. A target off the grid fails against
    // each card too: with two or more others the second failure ends the search, and with one the
    // check against resto refuses it.
    if (cabe(novo.l, novo.c, novo.a, novo.w, {outros[i]}, linhas)) continue;
    if (no_caminho) return std::nullopt;
    no_caminho = i;
  }
  if (!no_caminho) return std::nullopt;
  PosicaoCartao b = outros[*no_caminho];
  Cartoes resto;
  for (std::size_t i = 0; i < outros.size(); ++i)
    if (i != *no_caminho) resto.push_back(outros[i]);
  if (!cabe(novo.l, novo.c, novo.a, novo.w, resto, linhas)) return std::nullopt;
  Cartoes com_movido = resto;
  com_movido.push_back(novo);
  // The other card keeps its size and takes the moved card's old top left corner, clear of the new
  // placement. In the default layout, "mic" moved from column 0 to column 2 of row 1 sends "midia"
  // to columns 0 and 1; moved to column 1 it would overlap "midia" there, and nothing is returned.
  if (!cabe(l0, c0, b.a, b.w, com_movido, linhas)) return std::nullopt;
  b.l = l0;
  b.c = c0;
  resto.push_back(std::move(novo));
  resto.push_back(std::move(b));
  return resto;
}

json::Valor layout_json(const Cartoes& cartoes, const Cartoes& guardados) {
  json::Valor v = json::Valor::array();
  const auto objeto = [](const PosicaoCartao& p) {
    return json::Valor{{"id", p.id}, {"l", p.l}, {"c", p.c}, {"a", p.a}, {"w", p.w}};
  };
  for (const auto& p : cartoes) v.push_back(objeto(p));
  for (const auto& g : guardados) {
    bool tomado = false;
    // Shown cards take precedence: a kept card that shares an id or a cell with one is not
    // written.
    for (const auto& p : cartoes) tomado = tomado || p.id == g.id || sobrepoe(p, g.l, g.c, g.a, g.w);
    if (!tomado) v.push_back(objeto(g));
  }
  return v;
}

}  // namespace inicio
