// The lyric fonts and the fallbacks on a machine without the Windows fonts:
// families and per-character faces come from the fonts installed here,
// through fontconfig, and are drawn by the program's own glyph code.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "nucleo/letra/caracteres.h"
#include "nucleo/letra/fontes.h"
#include "nucleo/letra/glifos.h"
#include "plataforma/linux/fontes_fontconfig.h"
#include "plataforma/linux/nativo.h"
#include "testes/apoio/fontes_windows.h"

namespace {

// The Windows font folder is empty here, so everything but the embedded
// faces comes from fontconfig.
struct FontesInstaladas : ::testing::Test {
  apoio::PastaFontes pasta{"C:\\Windows", {}};
  std::shared_ptr<plataforma::FontesInstaladas> fc = plataforma::nativo::criar_fontes_fontconfig();
  letra::CacheFontes cache{pasta.ambiente, std::make_shared<plataforma::nativo::ArquivosNativos>(), fc};
  void SetUp() override { ASSERT_TRUE(fc); }

  // A lyric line drawn with its runs one after the other.
  letra::Mascara desenhar(const std::string& familia, const std::string& texto) {
    letra::Mascara m(640, 60);
    float x = 4;
    for (const auto& t : letra::fontes_por_caractere(cache, texto, letra::fonte_por_nome(cache, familia))) {
      letra::rasterizar_glifos(m, *t.fonte, 32, t.texto, x, 44);
      x += letra::medir_texto(*t.fonte, 32, t.texto);
    }
    return m;
  }
};

constexpr const char* linha = "Olá 한국어 😀 noite";

TEST_F(FontesInstaladas, FamiliasDaLetraMudamODesenho) {
  const auto inter = letra::fonte_por_nome(cache, "Inter");
  const auto georgia = letra::fonte_por_nome(cache, "Georgia");
  const auto impact = letra::fonte_por_nome(cache, "Impact");
  ASSERT_TRUE(inter && georgia && impact);
  // fontconfig answers every family with some face, so none of the two
  // stays the embedded "Inter" a machine without Windows fonts drew before.
  EXPECT_NE(georgia, inter);
  EXPECT_NE(impact, inter);
  EXPECT_NE(georgia, impact);
  EXPECT_EQ(letra::fonte_por_nome(cache, "Georgia"), georgia) << "loaded once";
  const auto a = desenhar("Inter", linha), b = desenhar("Georgia", linha), c = desenhar("Impact", linha);
  EXPECT_NE(a, b);
  EXPECT_NE(a, c);
  EXPECT_NE(b, c);
}

TEST_F(FontesInstaladas, CadaEscritaAchaUmaFaceQueATem) {
  for (const char* familia : {"Georgia", "Impact", "Inter"}) {
    const auto escolhida = letra::fonte_por_nome(cache, familia);
    for (const auto& t : letra::fontes_por_caractere(cache, linha, escolhida)) {
      std::size_t i = 0;
      while (i < t.texto.size()) {
        const char32_t ch = letra::proximo_caractere(t.texto, i);
        if (ch == ' ') continue;
        // A character no installed font has may keep the missing glyph.
        if (t.fonte->glifo(ch) == 0) {
          EXPECT_FALSE(fc->para_caractere(ch, 700)) << familia << " U+" << std::hex << +ch;
        }
      }
    }
  }
  // Korean and emoji are not in the embedded face: they came from elsewhere.
  const auto inter = letra::fonte_por_nome(cache, "Inter");
  for (const auto& [texto, ch] : {std::pair{"한", U'한'}, std::pair{"😀", U'😀'}}) {
    const auto trechos = letra::fontes_por_caractere(cache, texto, inter);
    ASSERT_EQ(trechos.size(), 1u);
    if (fc->para_caractere(ch, 700)) {
      EXPECT_NE(trechos[0].fonte, inter) << "U+" << std::hex << +ch;
    }
  }
}

TEST_F(FontesInstaladas, ReservaLembradaEUmaSoConsulta) {
  // Two Korean characters land in the same installed face: one run.
  const auto inter = letra::fonte_por_nome(cache, "Inter");
  const auto trechos = letra::fontes_por_caractere(cache, "한국", inter);
  if (!fc->para_caractere(U'한', 700)) GTEST_SKIP() << "nenhuma fonte coreana instalada";
  ASSERT_EQ(trechos.size(), 1u);
  EXPECT_EQ(letra::reserva_instalada(cache, U'국'), trechos[0].fonte);
  // A code point no font has is answered as none, and so remembered.
  EXPECT_FALSE(fc->para_caractere(U'\u0378', 700));
  EXPECT_EQ(letra::reserva_instalada(cache, U'\u0378'), nullptr);
  const auto sozinho = letra::fontes_por_caractere(cache, "\u0378", inter);
  ASSERT_EQ(sozinho.size(), 1u);
  EXPECT_EQ(sozinho[0].fonte, inter);
}

TEST(FontconfigDireto, FamiliaComPesoEInclinacao) {
  auto fc = plataforma::nativo::criar_fontes_fontconfig();
  ASSERT_TRUE(fc);
  const auto negrito = fc->familia("DejaVu Serif", 700, true);
  const auto normal = fc->familia("DejaVu Serif", 400, false);
  if (!negrito || !normal) GTEST_SKIP() << "sem DejaVu Serif";
  EXPECT_NE(negrito->arquivo, normal->arquivo);
  EXPECT_NE(negrito->arquivo.find("Bold"), std::string::npos) << negrito->arquivo;
  // A family answered by a symbol font would draw Latin text as symbols.
  const auto impact = fc->familia("Impact", 400, false);
  ASSERT_TRUE(impact);
  letra::CacheFontes cache(nullptr, std::make_shared<plataforma::nativo::ArquivosNativos>());
  const auto face = letra::carregar_instalada(cache, *impact, 0);
  ASSERT_TRUE(face);
  EXPECT_NE(face->glifo(U'A'), 0u) << impact->arquivo;
}

}  // namespace
