// The lyric fonts and the fallbacks on a machine without the Windows fonts:
// families and per-character faces come from the fonts installed here,
// through fontconfig, and are drawn by the program's own glyph code.
#include <fontconfig/fontconfig.h>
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

// Whether some installed face carries the family's name, asked of
// fontconfig's list rather than of its matcher, which always answers.
bool instalada(const char* familia) {
  FcConfig* config = FcInitLoadConfigAndFonts();  // its own: the default one would stay loaded
  FcPattern* p = FcPatternCreate();
  FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8*>(familia));
  FcObjectSet* o = FcObjectSetBuild(FC_FILE, nullptr);
  FcFontSet* lista = FcFontList(config, p, o);
  const bool r = lista && lista->nfont > 0;
  if (lista) FcFontSetDestroy(lista);
  FcObjectSetDestroy(o);
  FcPatternDestroy(p);
  FcConfigDestroy(config);
  return r;
}

// A lyric family the machine lacks draws in the embedded Inter, as
// fontconfig's substitute may be a symbol font that maps the Latin letters
// to pictures (D050000L for "Impact"); an installed one, or a generic name
// of the family list ("Manuscrita" asks for a cursive), changes the drawing.
TEST_F(FontesInstaladas, FamiliaAusenteDesenhaEmInter) {
  const auto inter = letra::fonte_por_nome(cache, "Inter");
  ASSERT_TRUE(inter);
  const auto a = desenhar("Inter", linha);
  for (const char* familia : {"Georgia", "Impact", "Candara", "Bahnschrift"}) {
    SCOPED_TRACE(familia);
    const auto f = letra::fonte_por_nome(cache, familia);
    ASSERT_TRUE(f);
    if (instalada(familia)) {
      EXPECT_NE(f, inter) << "instalada aqui";
      continue;
    }
    EXPECT_FALSE(fc->familia(familia, 400, false));
    EXPECT_EQ(letra::medir_texto(*f, 32, "noite"), letra::medir_texto(*inter, 32, "noite"));
    EXPECT_EQ(desenhar(familia, linha), a);
  }
  if (const auto cursiva = fc->familia("Manuscrita,cursive", 700, false)) {
    const auto f = letra::fonte_por_nome(cache, "Manuscrita");
    EXPECT_NE(f, inter) << cursiva->arquivo;
    EXPECT_EQ(letra::fonte_por_nome(cache, "Manuscrita"), f) << "loaded once";
    EXPECT_NE(desenhar("Manuscrita", linha), a);
  }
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
  // The name is the family's, in any case; a list is tried in order.
  EXPECT_EQ(fc->familia("dejavu serif", 400, false), normal);
  EXPECT_EQ(fc->familia("Família Nenhuma, DejaVu Serif", 400, false), normal);
  // A family no installed face has is none, not fontconfig's substitute.
  for (const char* ausente : {"Família Nenhuma", "Família Nenhuma,fantasy", "Impact"}) {
    if (instalada(ausente)) continue;
    const auto f = fc->familia(ausente, 400, false);
    EXPECT_FALSE(f) << ausente << ": " << (f ? f->arquivo : "");
  }
}

}  // namespace
