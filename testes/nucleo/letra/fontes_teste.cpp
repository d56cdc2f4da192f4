/*
 * Covers loading fonts through a cache, finding a face by display name, and splitting text into
 * runs by the face that has the glyph. PastaFontes supplies the Windows font folder and
 * environment, and cache() gives a new cache on them. Faces and failures are both remembered under
 * file name and weight, so a test that changes the folder or the environment takes a new cache to
 * see the effect.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "nucleo/letra/fontes.h"
#include "nucleo/letra/glifos.h"
#include "testes/apoio/fontes_windows.h"

namespace {

using letra::Fonte;

// The weight is a float written in the fewest digits that name it: 0.1f gives 0.1, not the long
// digits of its value as a double, and 700 gets no decimal point.
TEST(ChaveFonte, PesoNaFormaMaisCurta) {
  const struct {
    std::string_view arquivo;
    float peso;
    std::string chave;
  } casos[] = {
      {"segoeuib.ttf", 0, "segoeuib.ttf|0"},
      {"", 700, "|700"},
      {"x.ttf", 650.5f, "x.ttf|650.5"},
      {"x.ttf", 0.1f, "x.ttf|0.1"},
  };
  for (const auto& c : casos) EXPECT_EQ(letra::chave_fonte(c.arquivo, c.peso), c.chave);
}

TEST(CacheFontes, CarregaUmaVezELembraFalhas) {
  apoio::PastaFontes pasta;
  auto cache = pasta.cache();
  const Fonte a = letra::carregar_fonte(cache, "segoeuib.ttf", 0);
  ASSERT_TRUE(a);
  EXPECT_EQ(letra::carregar_fonte(cache, "segoeuib.ttf", 0), a);
  EXPECT_NE(letra::carregar_fonte(cache, "segoeuib.ttf", 400), a) << "another weight is another key";

  // A missing file gives none, and is not looked for again once it appears.
  EXPECT_FALSE(letra::carregar_fonte(cache, "seguiemj.ttf", 0));
  std::filesystem::create_symlink(apoio::dejavu / "DejaVuSans.ttf", pasta.no_disco("seguiemj.ttf"));
  EXPECT_FALSE(letra::carregar_fonte(cache, "seguiemj.ttf", 0));
  auto outro = pasta.cache();
  EXPECT_TRUE(letra::carregar_fonte(outro, "seguiemj.ttf", 0)) << "a new cache looks again";

  // Bytes that are not a font, and a file that cannot be read.
  {
    // The temporary stream is destroyed at the end of this statement, so the file is complete
    // before the load.
    std::ofstream(pasta.no_disco("lixo.ttf")) << "isto nao e uma fonte";
    EXPECT_FALSE(letra::carregar_fonte(outro, "lixo.ttf", 0));
    // A read refused for lack of permission ends like a missing file: no font.
    pasta.arquivos->falhar(pasta.pasta() + "\\bahnschrift.ttf", plataforma::simulada::Operacao::ler,
                           plataforma::ErroArquivo::sem_permissao);
    auto terceiro = pasta.cache();
    EXPECT_FALSE(letra::carregar_fonte(terceiro, "bahnschrift.ttf", 700));
  }
}

TEST(CacheFontes, PastaDoWindirOuCWindows) {
  {
    apoio::PastaFontes pasta;  // WINDIR unset: C:\Windows\Fonts
    auto cache = pasta.cache();
    EXPECT_TRUE(letra::carregar_fonte(cache, "segoeuib.ttf", 0));
  }
  {
    apoio::PastaFontes pasta("D:\\SO");
    auto cache = pasta.cache();
    EXPECT_TRUE(letra::carregar_fonte(cache, "segoeuib.ttf", 0));
    pasta.ambiente->remover("WINDIR");
    auto sem = pasta.cache();
    // bahnschrift.ttf is asked for because it has no embedded substitute; segoeuib.ttf would still
    // give a face with the folder missing.
    EXPECT_FALSE(letra::carregar_fonte(sem, "bahnschrift.ttf", 700)) << "C:\\Windows has no fonts here";
  }
}

TEST(FontePorNome, TabelaInterEUltimoRecurso) {
  apoio::PastaFontes pasta;
  auto cache = pasta.cache();
  // Inter is the embedded font, reached through an empty file name, here with weight 700. There
  // are two fallbacks: a name outside the table gives Inter, while a name in the table whose file
  // is missing gives segoeuib.ttf.
  const Fonte inter = letra::fonte_por_nome(cache, "Inter");
  ASSERT_TRUE(inter);
  EXPECT_TRUE(inter->variavel());
  EXPECT_EQ(inter, letra::carregar_fonte(cache, "", 700));
  EXPECT_EQ(letra::fonte_por_nome(cache, "Arial"), inter);
  EXPECT_EQ(letra::fonte_por_nome(cache, "inter"), inter) << "outside the table (case-sensitive)";
  EXPECT_EQ(letra::fonte_por_nome(cache, "Bahnschrift"), letra::carregar_fonte(cache, "bahnschrift.ttf", 700));
  EXPECT_EQ(letra::fonte_por_nome(cache, "Georgia"), letra::carregar_fonte(cache, "georgiaz.ttf", 0));
  // Candara is missing: the last resort.
  EXPECT_EQ(letra::fonte_por_nome(cache, "Candara"), letra::carregar_fonte(cache, "segoeuib.ttf", 0));

  apoio::PastaFontes vazia("C:\\Windows", {});
  auto sem = vazia.cache();
  EXPECT_FALSE(letra::carregar_fonte(sem, "Candaraz.ttf", 0));
  EXPECT_TRUE(letra::fonte_por_nome(sem, "Inter")) << "the embedded font needs no folder";
  // Without the Windows fonts, the Segoe UI faces (the last resort among
  // them) are the embedded Inter at their weights.
  const Fonte reserva = letra::fonte_por_nome(sem, "Candara");
  // Two fallbacks in a row: Candara's file is missing, so segoeuib.ttf is asked for, and that is
  // missing too and becomes the embedded Inter.
  ASSERT_TRUE(reserva);
  EXPECT_TRUE(reserva->variavel());
  EXPECT_EQ(reserva, letra::carregar_fonte(sem, "segoeuib.ttf", 0));
  EXPECT_NE(letra::carregar_fonte(sem, "segoeui.ttf", 0), reserva) << "regular and bold differ";
  // And the system icons are the embedded icon font.
  const Fonte icones = letra::carregar_fonte(sem, "segmdl2.ttf", 0);
  ASSERT_TRUE(icones);
  // Glyph 0 is a font's missing-glyph slot, so another index means the character is there.
  EXPECT_NE(icones->glifo(U'\ue037'), 0u) << "the play icon";
}

TEST(FontePorNome, PesoDoInterMudaAsLarguras) {
  apoio::PastaFontes pasta;
  auto cache = pasta.cache();
  const auto leve = letra::carregar_fonte(cache, "", 100);
  const auto forte = letra::carregar_fonte(cache, "", 900);
  // Weight 0 asks for the default weight, whose text must measure strictly between that of 100 and
  // 900.
  const auto padrao = letra::carregar_fonte(cache, "", 0);
  ASSERT_TRUE(leve && forte && padrao);
  const auto l = letra::medir_texto(*leve, 40, "Mundo novo");
  const auto p = letra::medir_texto(*padrao, 40, "Mundo novo");
  const auto f = letra::medir_texto(*forte, 40, "Mundo novo");
  EXPECT_LT(l, p);
  EXPECT_LT(p, f);
  // Out-of-range weights are clamped to the axis.
  EXPECT_FLOAT_EQ(letra::medir_texto(*letra::carregar_fonte(cache, "", 5000), 40, "Mundo novo"), f);
}

TEST(FontesPorCaractere, TrechosComReserva) {
  apoio::PastaFontes pasta;
  auto cache = pasta.cache();
  const auto inter = letra::fonte_por_nome(cache, "Inter");
  const auto dejavu = letra::carregar_fonte(cache, "malgunbd.ttf", 0);
  const auto cjk = letra::carregar_fonte(cache, "msyhbd.ttc", 0);
  ASSERT_TRUE(inter && dejavu && cjk);

  // The space after 世界 goes back to Inter: the chosen face comes before the face of the previous
  // run. Neighbours with the same face join into one run, which gives four.
  const auto r = letra::fontes_por_caractere(cache, "Olá 世界 א", inter);
  ASSERT_EQ(r.size(), 4u);
  EXPECT_EQ(r[0].texto, "Olá ");
  EXPECT_EQ(r[0].fonte, inter);
  EXPECT_EQ(r[1].texto, "世界");
  EXPECT_EQ(r[1].fonte, cjk) << "first face of the collection";
  EXPECT_EQ(r[2].texto, " ");
  EXPECT_EQ(r[2].fonte, inter);
  EXPECT_EQ(r[3].texto, "א");
  EXPECT_EQ(r[3].fonte, dejavu) << "the first fallback that has the glyph";

  // A character nobody has stays with the chosen face; so does ASCII that
  // the chosen face lacks (the icon font has no capital letters).
  const auto icones = letra::fonte_por_nome(cache, "Impact");
  ASSERT_TRUE(icones);
  // The run check below needs a face without A; otherwise it would not show that ASCII is kept
  // from the fallbacks.
  ASSERT_EQ(icones->glifo(U'A'), 0u);
  const auto s = letra::fontes_por_caractere(cache, "A\u0F00à", icones);
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[0].texto, "A\u0F00");
  EXPECT_EQ(s[0].fonte, icones);
  EXPECT_EQ(s[1].texto, "à");
  EXPECT_EQ(s[1].fonte, dejavu);

  // Empty text gives no runs at all, not one empty run.
  EXPECT_TRUE(letra::fontes_por_caractere(cache, "", inter).empty());
}

}  // namespace
