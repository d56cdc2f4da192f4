/*
 * Checks how JSON documents become the widget's configuration and lyric style, and how font lists,
 * header integers and lyric lines are read. Two kinds of reader run side by side: the strict one
 * refuses the whole document when a field has the wrong type, the tolerant one keeps what it can
 * use and takes the default for the rest. Both limit numbers to the settings' ranges, so that the
 * layout calculated from them stays within its integers.
 */
#include <gtest/gtest.h>

#include "nucleo/widget/janela_layout.h"
#include "nucleo/widget/modelo.h"

namespace {

using json::Valor;

// The parse result is dereferenced unchecked, so the text must be valid JSON.
Valor ler_json(const char* texto) { return *json::ler(texto); }

// The index is the field's position, which the array form of a document also follows. A name that
// is no field gives the number of fields, 27 for the configuration and 8 for the lyric style.
// "atalho" is such a name, so the readers skip it.
TEST(ModeloWidget, IndicesDosCampos) {
  EXPECT_EQ(widget::modelo::campo_config_widget("ligado"), 0u);
  EXPECT_EQ(widget::modelo::campo_config_widget("x"), 5u);
  EXPECT_EQ(widget::modelo::campo_config_widget("em_cima"), 26u);
  EXPECT_EQ(widget::modelo::campo_config_widget("Ligado"), 27u) << "keys are case-sensitive";
  EXPECT_EQ(widget::modelo::campo_config_widget("atalho"), 27u);
  EXPECT_EQ(widget::modelo::campo_estilo_letra("fonte"), 0u);
  EXPECT_EQ(widget::modelo::campo_estilo_letra("v"), 7u);
  EXPECT_EQ(widget::modelo::campo_estilo_letra("ligado"), 8u);
}

// The defaults must equal the built-in widget.json, or the preview and the
// widget would disagree on a fresh install.
TEST(ModeloWidget, VazioEChavesDesconhecidasDaoOsPadroes) {
  const auto c = widget::modelo::ler_config_widget(ler_json(R"({"atalho":{"mods":3},"novo":[1]})"));
  ASSERT_TRUE(c);
  EXPECT_EQ(*c, widget::modelo::padrao_config_widget());
  EXPECT_EQ(c->pos, "esq");
  EXPECT_EQ(c->cor, "#c77bff");
  EXPECT_EQ(c->fps, 45);
  EXPECT_TRUE(c->ondas && c->capa && c->coberto);
  EXPECT_FALSE(c->x || c->y);
  const auto e = widget::modelo::ler_estilo_letra(Valor::object());
  ASSERT_TRUE(e);
  EXPECT_EQ(*e, widget::modelo::padrao_estilo_letra());
  EXPECT_EQ(e->fonte, "Inter");
  EXPECT_EQ(e->anim, "palavra");
  EXPECT_EQ(e->adiantar, 100);
}

TEST(ModeloWidget, LeituraEstritaPorTipo) {
  struct Caso {
    const char* json;
    bool le;
  };
  // A whole number serves for a decimal field, but x takes integers alone: 12.0 is refused, and so
  // is 2^63, one above the largest signed 64-bit value. x may be null because it is optional; cor
  // may not. An array fills the fields by position, so [1] fails on the boolean ligado, and an
  // empty one leaves all the defaults.
  const Caso casos[] = {
      {R"({"tam":120})", true},
      {R"({"tam":120.5})", true},
      {R"({"tam":"120"})", false},
      {R"({"letra":1})", false},
      {R"({"letra":true})", true},
      {R"({"x":null,"y":-4})", true},
      {R"({"x":12.0})", false},
      {R"({"x":9223372036854775807})", true},
      {R"({"x":9223372036854775808})", false},
      {R"({"cor":null})", false},
      {"[]", true},
      {R"([true,true,"dir"])", true},
      {R"([1])", false},
      {"3", false},
      {"null", false},
  };
  for (const auto& c : casos)
    EXPECT_EQ(widget::modelo::ler_config_widget(ler_json(c.json)).has_value(), c.le) << c.json;
  EXPECT_FALSE(widget::modelo::ler_config_widget(Valor(std::vector<int>(28, 0))));  // more elements than fields

  const auto r = widget::modelo::ler_config_widget(ler_json(R"({"x":null,"y":-4,"tam":120.5})"));
  EXPECT_FALSE(r->x);
  EXPECT_EQ(r->y, -4);
  EXPECT_EQ(r->tam, 120.5);
  const auto a = widget::modelo::ler_config_widget(ler_json(R"([true,false,"dir"])"));
  EXPECT_TRUE(a->ligado);
  EXPECT_EQ(a->pos, "dir");
  EXPECT_EQ(a->tam, 100) << "fields after the array keep their defaults";

  // v is an integer field without a null state, so both 3.0 and null are refused.
  EXPECT_FALSE(widget::modelo::ler_estilo_letra(ler_json(R"({"v":3.0})")));
  EXPECT_FALSE(widget::modelo::ler_estilo_letra(ler_json(R"({"v":null})")));
  EXPECT_EQ(widget::modelo::ler_estilo_letra(ler_json(R"({"v":-2})"))->v, -2);
}

TEST(ModeloWidget, LeituraToleranteAproveitaOQueServe) {
  // Mixes usable and unusable fields: the strict reader rejects it whole, while the tolerant one
  // rounds 812.6 to 813, keeps the default for the text in tam and the number in letra, and takes
  // qtd and canto as given.
  const Valor op = ler_json(R"({"x":812.6,"tam":"grande","letra":1,"y":-3.5,"qtd":60,"canto":"ie"})");
  EXPECT_FALSE(widget::modelo::ler_config_widget(op));
  const auto c = widget::modelo::ler_config_widget_tolerante(op);
  EXPECT_EQ(c.x, 813);
  EXPECT_EQ(c.y, -4) << "halves away from zero";
  EXPECT_EQ(c.tam, 100);
  EXPECT_FALSE(c.letra);
  EXPECT_EQ(c.qtd, 60);
  EXPECT_EQ(c.canto, "ie");

  // Saturated to the integer range, then clamped to the screen positions'.
  EXPECT_EQ(widget::modelo::ler_config_widget_tolerante(ler_json(R"({"x":1e30})")).x, 1000000);
  EXPECT_EQ(widget::modelo::ler_config_widget_tolerante(ler_json(R"({"x":18446744073709551615})")).x, 1000000);
  // The array form is not read by position here: anything but an object gives the plain defaults.
  EXPECT_EQ(widget::modelo::ler_config_widget_tolerante(ler_json("[1,2]")), widget::modelo::padrao_config_widget());

  // 3.0 is accepted for v here, unlike in the strict reader, and the text in caixa leaves it at
  // false.
  const auto e = widget::modelo::ler_estilo_letra_tolerante(ler_json(R"({"v":3.0,"fonte":"Impact","caixa":"sim"})"));
  EXPECT_EQ(e.v, 3);
  EXPECT_EQ(e.fonte, "Impact");
  EXPECT_FALSE(e.caixa);
}

TEST(ModeloWidget, ListaDeFontes) {
  // Entries that are not text are dropped and the order is kept. Without an array there is no list
  // at all, which differs from an empty one.
  EXPECT_EQ(widget::modelo::ler_fontes(ler_json(R"(["Inter",5,"Impact"])")),
            (std::vector<std::string>{"Inter", "Impact"}));
  EXPECT_FALSE(widget::modelo::ler_fontes(Valor()));
  EXPECT_FALSE(widget::modelo::ler_fontes(ler_json(R"({"a":"Inter"})")));
}

TEST(ModeloWidget, NumeroInteiroDoCabecalho) {
  EXPECT_EQ(widget::modelo::numero_inteiro(Valor(7)), 7);
  EXPECT_EQ(widget::modelo::numero_inteiro(Valor(-3)), -3);
  // The JSON type decides, not the value: 7.0 is refused although it is whole. 2^63 is an integer
  // but does not fit in int64_t.
  for (const Valor& v : {Valor(7.0), Valor("7"), Valor(nullptr), ler_json("9223372036854775808")}) {
    const auto r = widget::modelo::numero_inteiro(v);
    ASSERT_FALSE(r) << json::compacto(v);
    EXPECT_EQ(r.error(), "cabecalho");
  }
}

TEST(ModeloWidget, LinhasDaLetra) {
  // Every element gives one entry, so the lines keep their indices even when some are malformed. A
  // missing or unusable time becomes 0 and a missing or unusable text becomes empty: [3] gives {3,
  // ""} and [null,7] gives {0, ""}. Elements after the second are ignored.
  const auto l = widget::janela::linhas_letra(ler_json(R"([[12.5,"primeira"],"solta",[3],[null,7],[8,"ok",1]])"));
  const std::vector<std::pair<double, std::string>> esperado{{12.5, "primeira"}, {0, ""}, {3, ""}, {0, ""}, {8, "ok"}};
  EXPECT_EQ(l, esperado);
  EXPECT_TRUE(widget::janela::linhas_letra(Valor::object()).empty());
}

// A hand-edited document reaches the layout only within the settings' ranges:
// a tam of 1e19 once overflowed the layout's integers.
TEST(ModeloWidget, NumerosAbsurdosSaoLimitadosNaLeitura) {
  struct Caso {
    const char* json;
    double tam, qtd, fps;
    std::optional<int64_t> x;
  };
  // The rows reach both ends of the ranges: tam 50 to 400, qtd 32 to 160, fps 30 to 60 and x
  // within a million either way. Fields left out show their defaults, such as qtd 120, and the
  // last row lies inside the ranges and passes unchanged.
  const Caso casos[] = {
      {R"({"tam":1e19})", 400, 120, 45, std::nullopt},
      {R"({"tam":1.7976931348623157e308,"qtd":-1e300,"fps":1e9,"x":9223372036854775807})", 400, 32, 60, 1000000},
      {R"({"tam":-1e19,"qtd":4096,"fps":0,"x":-9223372036854775807})", 50, 160, 30, -1000000},
      {R"({"tam":120,"qtd":64,"fps":60,"x":-20})", 120, 64, 60, -20},
  };
  for (const auto& k : casos) {
    // Both readers must give the same limited values; the tolerant result, which cannot fail, is
    // wrapped so that one loop serves both.
    for (const auto& c : {widget::modelo::ler_config_widget(ler_json(k.json)),
                          std::expected<widget::modelo::ConfigWidget, std::string>(
                              widget::modelo::ler_config_widget_tolerante(ler_json(k.json)))}) {
      ASSERT_TRUE(c) << k.json;
      EXPECT_EQ(c->tam, k.tam) << k.json;
      EXPECT_EQ(c->qtd, k.qtd) << k.json;
      EXPECT_EQ(c->fps, k.fps) << k.json;
      EXPECT_EQ(c->x, k.x) << k.json;
      // As the widget process lays it out: scale tam/100 at 96 dpi, on a work area.
      const auto l = widget::janela::calcular_layout(*c, c->tam / 100, widget::janela::Limites{1920, 1080});
      EXPECT_GT(l.largura, 0) << k.json;
      (void)widget::janela::calcular_layout(*c, c->tam / 100);
    }
  }
  // The lyric style has its own limits: tam stops at 160, a negative sombra becomes 0 and adiantar
  // stops at -1000.
  const auto e = widget::modelo::ler_estilo_letra(ler_json(R"({"tam":1e19,"sombra":-3,"adiantar":-1e12})"));
  ASSERT_TRUE(e);
  EXPECT_EQ(e->tam, 160);
  EXPECT_EQ(e->sombra, 0);
  EXPECT_EQ(e->adiantar, -1000);
}

}  // namespace
