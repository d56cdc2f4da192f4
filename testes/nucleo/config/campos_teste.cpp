#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "nucleo/config/campos.h"
#include "nucleo/config/configuracao.h"
#include "nucleo/json/escrita.h"

namespace {

using json::Valor;

// Every field of the record has its row, and the document's defaults are the
// record's: the loaded defaults read back as the default record.
TEST(CamposConfig, PadraoDoDocumentoEDoRegistro) {
  const auto padrao = config::padrao();
  const Valor campos = config::documento_ajustes(config::Ajustes{});
  EXPECT_EQ(campos.size(), config::campos_ajustes);
  for (const auto& [chave, valor] : campos.items()) {
    EXPECT_LT(config::campo_ajustes(chave), config::campos_ajustes) << chave;
    // The key finds its own member, whose key is that key again.
    const auto campo = config::campo_por_chave(chave);
    ASSERT_TRUE(campo) << chave;
    EXPECT_EQ(std::visit([](auto m) { return config::chave_ajuste(m); }, *campo), chave);
    ASSERT_TRUE(padrao.contains(chave)) << chave;
    EXPECT_EQ(json::compacto(padrao[chave]), json::compacto(valor)) << chave;
  }
  EXPECT_EQ(config::campo_ajustes("Vu"), config::campos_ajustes);
  EXPECT_EQ(config::campo_ajustes("eq"), config::campos_ajustes);
  EXPECT_FALSE(config::campo_por_chave("Vu"));
  EXPECT_FALSE(config::campo_por_chave("atalho"));
  EXPECT_EQ(config::ler_ajustes(padrao), config::Ajustes{});
  EXPECT_EQ(config::ler_ajustes(Valor::object()), config::Ajustes{});
}

// Members are read one by one: a missing one keeps its default, a boolean
// field is the value's truthiness, a text field holding no text keeps its
// default, and one bad member leaves the others alone.
TEST(CamposConfig, LeituraMembroAMembro) {
  struct Caso {
    const char* documento;
    bool vu, som_mudo, mobile;
    std::string tema, estilo_volume;
  };
  const std::vector<Caso> casos = {
      {R"({})", true, true, false, "pravex", "circulo"},
      {R"({"vu": false, "mobile": true, "tema": "claro"})", false, true, true, "claro", "circulo"},
      {R"({"vu": 0, "som_mudo": "", "mobile": 1, "tema": 3})", false, false, true, "pravex", "circulo"},
      {R"({"vu": null, "som_mudo": "sim", "mobile": [], "estilo_volume": "deslizante"})", false, true, false, "pravex",
       "deslizante"},
      {R"({"vu": {"a": 1}, "som_mudo": 0.5, "estilo_volume": null, "tema": ""})", true, true, false, "", "circulo"},
  };
  for (const auto& caso : casos) {
    const auto a = config::ler_ajustes(Valor::parse(caso.documento));
    EXPECT_EQ(a.vu, caso.vu) << caso.documento;
    EXPECT_EQ(a.som_mudo, caso.som_mudo) << caso.documento;
    EXPECT_EQ(a.mobile, caso.mobile) << caso.documento;
    EXPECT_EQ(a.tema, caso.tema) << caso.documento;
    EXPECT_EQ(a.estilo_volume, caso.estilo_volume) << caso.documento;
    EXPECT_EQ(a.mostrador_cor, "roxo") << caso.documento;
    // One field read alone follows the same rule.
    const auto d = Valor::parse(caso.documento);
    EXPECT_EQ(config::ler_ajuste(d, &config::Ajustes::vu), caso.vu) << caso.documento;
    EXPECT_EQ(config::ler_ajuste(d, &config::Ajustes::mobile), caso.mobile) << caso.documento;
    EXPECT_EQ(config::ler_ajuste(d, &config::Ajustes::tema), caso.tema) << caso.documento;
    EXPECT_EQ(config::ler_ajuste(d, &config::Ajustes::estilo_volume), caso.estilo_volume) << caso.documento;
  }
}

}  // namespace
