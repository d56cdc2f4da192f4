/*
 * Checks the card grid of the home page: reading stored JSON, placing and moving cards, and
 * writing the layout back. Stored values are read leniently field by field, then cards are
 * accepted in order against a three-column grid with a given number of rows. Cards below the last
 * visible row are kept apart, so that a layout saved on a small window does not lose them. Lists
 * are compared with their order, so the order of results is part of what is fixed here.
 */
#include <gtest/gtest.h>

#include "nucleo/inicio/grade.h"

namespace {

using inicio::Cartoes;
using inicio::PosicaoCartao;
using json::Valor;

Valor ler(const char* texto) { return Valor::parse(texto); }

TEST(LerInteiro, FormasAceitasERecusadas) {
  struct Caso {
    const char* json;
    std::optional<int32_t> esperado;
  };
  // Numbers are cut toward zero and clamped to the 32-bit range. Strings must be a whole integer
  // once trimmed, and one out of range is refused instead of clamped: 1e12 as a number gives
  // INT32_MAX, but "2147483648" gives nothing.
  const Caso casos[] = {
      {"2.9", 2},
      {"-2.9", -2},
      {"1e12", INT32_MAX},
      {"-1e12", INT32_MIN},
      {"\" 7 \"", 7},
      {"\"+3\"", 3},
      {"\"-0\"", 0},
      {"\"\"", std::nullopt},
      {"\"-\"", std::nullopt},
      {"\"1.5\"", std::nullopt},
      {"\"2147483648\"", std::nullopt},
      {"\"-2147483648\"", INT32_MIN},
      {"true", 1},
      {"false", 0},
      {"null", std::nullopt},
      {"[1]", std::nullopt},
      {"{}", std::nullopt},
  };
  for (const auto& c : casos) EXPECT_EQ(inicio::ler_inteiro(ler(c.json)), c.esperado) << c.json;
  // Unicode white space (a no-break space) is trimmed as well.
  EXPECT_EQ(inicio::ler_inteiro(Valor("\u00a012\u2003")), 12);
}

TEST(LerCartao, CamposMistos) {
  // The fields go through the same lenient reading: "1" becomes 1, 2.9 becomes 2 and true becomes
  // 1.
  EXPECT_EQ(inicio::ler_cartao(ler(R"({"id":"mic","l":"1","c":2.9,"a":true,"w":1})")),
            (PosicaoCartao{"mic", 1, 2, 1, 1}));
  // One unusable field refuses the whole card: an id that is not a string, a missing width or a
  // null row.
  EXPECT_FALSE(inicio::ler_cartao(ler(R"({"id":3,"l":0,"c":0,"a":1,"w":1})")));
  EXPECT_FALSE(inicio::ler_cartao(ler(R"({"id":"mic","l":0,"c":0,"a":1})")));
  EXPECT_FALSE(inicio::ler_cartao(ler(R"({"id":"mic","l":null,"c":0,"a":1,"w":1})")));
}

TEST(LerLayout, PadraoListasAntigasEEntradasDescartadas) {
  // A missing key gives the default; on two rows the third-row cards are kept aside.
  auto padrao = inicio::ler_layout(nullptr, 2);
  EXPECT_EQ(padrao.visiveis, (Cartoes{{"canais", 0, 0, 1, 3}, {"mic", 1, 0, 1, 1}, {"midia", 1, 1, 1, 2}}));
  EXPECT_EQ(padrao.guardados, (Cartoes{{"eq", 2, 0, 1, 2}, {"disp", 2, 2, 1, 1}}));
  EXPECT_EQ(inicio::ler_layout(nullptr, 3).visiveis.size(), 5u);

  // An empty array is an empty grid, not the default.
  const Valor vazio = Valor::array();
  EXPECT_TRUE(inicio::ler_layout(&vazio, 3).visiveis.empty());

  // The older form is an object keyed by row count. The empty list under "3" does not win over the
  // filled one under "2", even when three rows are asked for.
  const Valor antigo = ler(R"({"3": [], "2": [{"id": "mic", "l": 0, "c": 0, "a": 1, "w": 1}]})");
  EXPECT_EQ(inicio::ler_layout(&antigo, 3).visiveis, (Cartoes{{"mic", 0, 0, 1, 1}}));
  const Valor sem_membro = ler(R"({"4": []})");
  // With no list under a known key, the default five cards come back, as they do for a value that
  // is neither array nor object.
  EXPECT_EQ(inicio::ler_layout(&sem_membro, 3).visiveis.size(), 5u);
  const Valor texto = Valor("x");
  EXPECT_EQ(inicio::ler_layout(&texto, 3).visiveis.size(), 5u);

  const Valor misto = ler(R"([
    {"id": "canais", "l": 0, "c": 0, "a": 1, "w": 2},
    {"id": "eq", "l": 0, "c": 0, "a": 1, "w": 1},
    {"id": "eq", "l": 0, "c": 1, "a": 1, "w": 1},
    {"id": "disp", "l": 0, "c": 0, "a": 1, "w": 1},
    {"id": "xyz", "l": 1, "c": 0, "a": 1, "w": 1},
    "lixo",
    {"id": "midia", "l": 2, "c": 1, "a": 1, "w": 2},
    {"id": "mic", "l": 1, "c": 2, "a": 1, "w": 1}
  ])");
  // Traced in order: canais is dropped because 1 x 2 is not one of its sizes, which leaves cell
  // (0, 0) free for eq. The second eq repeats an id, disp lands on eq, xyz is unknown and the
  // string is no card. Then midia, on row 2 of a two-row grid, is kept aside, and mic fits.
  const auto r = inicio::ler_layout(&misto, 2);
  EXPECT_EQ(r.visiveis, (Cartoes{{"eq", 0, 0, 1, 1}, {"mic", 1, 2, 1, 1}}));
  EXPECT_EQ(r.guardados, (Cartoes{{"midia", 2, 1, 1, 2}}));
}

TEST(Cabe, LimitesESobreposicao) {
  const Cartoes cartoes{{"mic", 1, 1, 1, 1}};
  EXPECT_TRUE(inicio::cabe(0, 0, 1, 3, cartoes, 2));
  EXPECT_FALSE(inicio::cabe(0, 1, 1, 3, {}, 3));  // c + w = 4 never fits
  EXPECT_FALSE(inicio::cabe(-1, 0, 1, 1, {}, 3));
  EXPECT_FALSE(inicio::cabe(1, 0, 2, 1, {}, 2));
  // The 2 x 2 square from the corner reaches cell (1, 1), which mic holds.
  EXPECT_FALSE(inicio::cabe(0, 0, 2, 2, cartoes, 2));
  EXPECT_TRUE(inicio::cabe(1, 2, 1, 1, cartoes, 2));
  // Row plus height would overflow 32 bits here; the check must still refuse instead of wrapping
  // to a small sum.
  EXPECT_FALSE(inicio::cabe(INT32_MAX, 0, INT32_MAX, 1, {}, 3));
}

TEST(AcharLugar, TamanhoMaiorPrimeiroEDeslizando) {
  // Asked for column 2, a card three wide slides left to column 0 but stays on the requested row.
  // A 2 x 2 card would fit around that cell too, so 1 x 3 is preferred.
  EXPECT_EQ(inicio::achar_lugar_cartao("canais", 1, 2, {}, 2), (PosicaoCartao{"canais", 1, 0, 1, 3}));
  // With mic on row 1 the wide size no longer fits there. The answer is the 2 x 2 square that
  // still covers the requested cell (1, 2), not the free row 0, which would miss it.
  EXPECT_EQ(inicio::achar_lugar_cartao("canais", 1, 2, {{"mic", 1, 0, 1, 1}}, 2),
            (PosicaoCartao{"canais", 0, 1, 2, 2}));
  EXPECT_EQ(inicio::achar_lugar_cartao("disp", 0, 1, {{"mic", 0, 0, 1, 1}, {"eq", 0, 2, 1, 1}}, 2),
            (PosicaoCartao{"disp", 0, 1, 1, 1}));
  EXPECT_FALSE(inicio::achar_lugar_cartao("canais", 0, 0, {{"mic", 0, 1, 1, 1}, {"eq", 1, 1, 1, 1}}, 2));
  // An unknown id has no sizes to try.
  EXPECT_FALSE(inicio::achar_lugar_cartao("xyz", 0, 0, {}, 2));
}

TEST(MoverCartao, MoverTrocarERedimensionar) {
  // Results list the untouched cards first, then the moved card, then the one it displaced. The
  // target's id is left empty because the card is named by the first argument.
  const Cartoes base{{"canais", 0, 0, 1, 3}, {"mic", 1, 0, 1, 1}, {"disp", 1, 2, 1, 1}};
  // Into a free cell.
  EXPECT_EQ(inicio::mover_cartao("mic", {"", 1, 1, 1, 1}, false, base, 2),
            (Cartoes{{"canais", 0, 0, 1, 3}, {"disp", 1, 2, 1, 1}, {"mic", 1, 1, 1, 1}}));
  // Onto a card of the same size: they swap.
  EXPECT_EQ(inicio::mover_cartao("mic", {"", 1, 2, 1, 1}, false, base, 2),
            (Cartoes{{"canais", 0, 0, 1, 3}, {"mic", 1, 2, 1, 1}, {"disp", 1, 0, 1, 1}}));
  // A resize into an occupied cell never swaps.
  EXPECT_FALSE(inicio::mover_cartao("mic", {"", 1, 2, 1, 1}, true, base, 2));
  // A small card onto a wide one: only when the wide one fits at the old place.
  EXPECT_FALSE(inicio::mover_cartao("mic", {"", 0, 1, 1, 1}, false, base, 2));
  // ... and it does here, once the small card has left its row.
  const Cartoes largo{{"canais", 0, 0, 1, 3}, {"mic", 1, 0, 1, 1}};
  EXPECT_EQ(inicio::mover_cartao("mic", {"", 0, 0, 1, 1}, false, largo, 2),
            (Cartoes{{"mic", 0, 0, 1, 1}, {"canais", 1, 0, 1, 3}}));
  // Here the displaced card takes the old corner (1, 1) of mic: columns 1 and 2, ending exactly at
  // the grid's edge.
  const Cartoes cabe_la{{"midia", 0, 0, 1, 2}, {"mic", 1, 1, 1, 1}};
  EXPECT_EQ(inicio::mover_cartao("mic", {"", 0, 0, 1, 1}, false, cabe_la, 2),
            (Cartoes{{"mic", 0, 0, 1, 1}, {"midia", 1, 1, 1, 2}}));
  // Two cards in the way: refused. An unknown id: refused.
  EXPECT_FALSE(inicio::mover_cartao("canais", {"", 1, 0, 1, 3}, false, base, 2));
  // The target cell is free, so the refusal comes from eq not being among the cards.
  EXPECT_FALSE(inicio::mover_cartao("eq", {"", 1, 1, 1, 1}, false, base, 2));
}

TEST(LayoutJson, GuardadosVoltamSalvoQuandoTomados) {
  const Cartoes visiveis{{"canais", 0, 0, 1, 3}, {"mic", 1, 0, 1, 1}};
  // The kept mic is dropped because a visible card has its id. Being dropped, it does not hold
  // cell (2, 2), so disp can still return there.
  const Cartoes guardados{{"eq", 2, 0, 1, 2}, {"mic", 2, 2, 1, 1}, {"disp", 2, 2, 1, 1}};
  EXPECT_EQ(json::compacto(inicio::layout_json(visiveis, guardados)),
            R"([{"a":1,"c":0,"id":"canais","l":0,"w":3},{"a":1,"c":0,"id":"mic","l":1,"w":1},)"
            R"({"a":1,"c":0,"id":"eq","l":2,"w":2},{"a":1,"c":2,"id":"disp","l":2,"w":1}])");
  // A card that takes a kept card's place drops it.
  EXPECT_EQ(inicio::layout_json({{"midia", 2, 0, 1, 1}}, {{"eq", 2, 0, 1, 2}}).size(), 1u);
  EXPECT_EQ(json::compacto(inicio::layout_json({}, {})), "[]");
  // Reading back what was written gives the same cards.
  const Valor v = inicio::layout_json(visiveis, guardados);
  // Read with two rows, the returned third-row cards are set aside again, which leaves the visible
  // list as it was.
  EXPECT_EQ(inicio::ler_layout(&v, 2).visiveis, visiveis);
}

TEST(Catalogo, NomesIconesETamanhos) {
  EXPECT_EQ(inicio::nome_cartao("midia"), "Mídia");
  EXPECT_EQ(inicio::icone_cartao("canais"), "\uE767");
  EXPECT_EQ(inicio::tamanhos_cartao("canais").size(), 2u);
  // Lookups with an unknown id give empty results instead of failing, so callers can test for
  // emptiness.
  EXPECT_TRUE(inicio::tamanhos_cartao("x").empty());
  EXPECT_EQ(inicio::nome_cartao("x"), "");
  EXPECT_EQ(inicio::tipos_cartao(), (std::vector<std::string>{"canais", "midia", "eq", "mic", "disp"}));
}

}  // namespace
