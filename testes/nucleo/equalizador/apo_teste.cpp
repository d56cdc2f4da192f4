/*
 * Drives the equalizer's file handling on a simulated machine: the generated filter text, the
 * response its preamp comes from, the include line in config.txt and the search for the config
 * folder. The fixture builds that machine under a random temporary root and hands its file system
 * to the calls. The folder and the last error text travel in apo_, so an error stays visible to
 * later calls until it is reset. Injected file failures also persist, which is why they are
 * cleared before files are prepared again.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "nucleo/comum/ids.h"
#include "nucleo/equalizador/apo.h"
#include "plataforma/simulada/maquina.h"

namespace {

using plataforma::ErroArquivo;
using plataforma::simulada::Maquina;
using plataforma::simulada::Operacao;

constexpr const char* pasta = "C:\\Program Files\\EqualizerAPO\\config";
constexpr const char* config = "C:\\Program Files\\EqualizerAPO\\config\\config.txt";
constexpr const char* eq = "C:\\Program Files\\EqualizerAPO\\config\\pravex_eq.txt";
// Compared byte for byte with the start of the generated text, so a changed header in the
// generator must be changed here too.
constexpr const char* cabecalho =
    "# Gerado automaticamente pelo PRAVEX (Kestrin). Alteracoes manuais serao perdidas.\n";

class Apo : public ::testing::Test {
 protected:
  // A fatal failure here makes the test framework skip the test body, so the tests can rely on the
  // config folder existing. The two files inside it do not exist yet.
  void SetUp() override {
    raiz_ = std::filesystem::temp_directory_path() / ("pravex-apo-" + ids::hex_aleatorio(6));
    maquina_ = std::make_unique<Maquina>(raiz_);
    s_ = maquina_->sistema();
    ASSERT_TRUE(s_.arquivos->criar_pastas(pasta));
    apo_.pasta_config = pasta;
  }
  // Runs before the fixture's members are destroyed, so maquina_ still exists while its directory
  // tree is deleted.
  void TearDown() override { std::filesystem::remove_all(raiz_); }
  // A failed read yields a visible placeholder, so the comparison fails with a readable message
  // instead of dereferencing an empty optional.
  std::string ler(const char* c) { return s_.arquivos->ler(c).value_or("<ausente>"); }

  std::filesystem::path raiz_;
  std::unique_ptr<Maquina> maquina_;
  plataforma::Sistema s_;
  equalizador::EqualizadorApo apo_;
};

TEST(ArquivoEq, TextoExato) {
  // When off, the gains are ignored and no filter line is written.
  EXPECT_EQ(equalizador::texto_arquivo_eq(false, {{"graves", 5}}),
            std::string(cabecalho) + "# Equalizador desligado\n");
  // Filters come out in a fixed frequency order, whatever the order of the gains, and bands
  // without a gain are written as 0.0. Gains are rounded to one decimal but keep their sign, so
  // -0.04 becomes -0.0. The highest gain, 3.5, gives the preamp of -3.5.
  EXPECT_EQ(equalizador::texto_arquivo_eq(true, {{"medios", 3.5}, {"graves", -2}, {"agudos", -0.04}}),
            std::string(cabecalho) +
                "Preamp: -3.5 dB\n"
                "Filter: ON LSC Fc 60 Hz Gain 0.0 dB Q 0.71\n"
                "Filter: ON PK Fc 150 Hz Gain -2.0 dB Q 1.00\n"
                "Filter: ON PK Fc 400 Hz Gain 0.0 dB Q 1.00\n"
                "Filter: ON PK Fc 1000 Hz Gain 3.5 dB Q 1.00\n"
                "Filter: ON PK Fc 2500 Hz Gain 0.0 dB Q 1.00\n"
                "Filter: ON PK Fc 6000 Hz Gain 0.0 dB Q 1.00\n"
                "Filter: ON HSC Fc 12000 Hz Gain -0.0 dB Q 0.71\n");
  // Nothing above 0 dB: the preamp is negative zero.
  EXPECT_NE(equalizador::texto_arquivo_eq(true, {{"graves", -6}}).find("\nPreamp: -0.0 dB\n"), std::string::npos);
  EXPECT_NE(equalizador::texto_arquivo_eq(true, {}).find("\nPreamp: -0.0 dB\n"), std::string::npos);
}

TEST(ArquivoEq, RespostaSomada) {
  // Points are pairs of frequency and dB, running from 20 Hz to 20 kHz with both ends included.
  // Without gains the curve is flat.
  const auto plano = equalizador::resposta_eq({}, 200);
  ASSERT_EQ(plano.size(), 200u);
  EXPECT_DOUBLE_EQ(plano.front().first, 20.0);
  EXPECT_NEAR(plano.back().first, 20000.0, 1e-9);
  for (const auto& [f, db] : plano) EXPECT_NEAR(db, 0.0, 1e-9) << f;
  // One peaking band at +6 dB: about +6 dB at its centre, the preamp the
  // negated peak of the 200 points.
  const equalizador::GanhosEq g{{"medios", 6.0}};
  const auto r = equalizador::resposta_eq(g, 200);
  // Starting at 0 means a curve entirely below 0 dB would still give a peak of 0, in line with the
  // preamp never being positive in the cases above.
  double maior = 0;
  for (const auto& [f, db] : r) maior = std::max(maior, db);
  // The sampled points need not fall exactly on 1000 Hz, hence the tolerance around 6 dB.
  EXPECT_NEAR(maior, 6.0, 0.1);
  // The expected preamp comes from the same 200 points. Another point count could miss the peak by
  // a different amount and round to another decimal.
  EXPECT_NE(equalizador::texto_arquivo_eq(true, g).find(fmt::format("Preamp: {:.1f} dB\n", -maior)), std::string::npos);
  // Shelves: a low shelf lifts the bottom, a high shelf the top; an unknown
  // type counts as a high shelf.
  const auto baixo = equalizador::resposta_eq({{"subgraves", 6.0}}, 60);
  EXPECT_NEAR(baixo.front().second, 6.0, 0.3);
  EXPECT_NEAR(baixo.back().second, 0.0, 0.1);
  const auto alto = equalizador::resposta_eq({{"agudos", 6.0}}, 60);
  EXPECT_NEAR(alto.front().second, 0.0, 0.1);
  // The high shelf has its corner at 12000 Hz, so the last point is only required to pass 5 dB,
  // not to reach the full 6.
  EXPECT_GT(alto.back().second, 5.0);
  EXPECT_EQ(equalizador::resposta_eq({}, 60).size(), 60u);
}

TEST_F(Apo, IncludeCriaConfigEArquivoDesligado) {
  // A single call on an empty folder creates both files. The equalizer file starts in its
  // switched-off form, so the include already has a target before any gains are saved.
  EXPECT_EQ(equalizador::garantir_include(*s_.arquivos, apo_), equalizador::apo_ok);
  EXPECT_EQ(ler(config), "Include: pravex_eq.txt\n");
  EXPECT_EQ(ler(eq), std::string(cabecalho) + "# Equalizador desligado\n");
  // Twice never appends a second include.
  EXPECT_EQ(equalizador::garantir_include(*s_.arquivos, apo_), equalizador::apo_ok);
  EXPECT_EQ(ler(config), "Include: pravex_eq.txt\n");
  EXPECT_FALSE(apo_.ultimo_erro);
}

TEST_F(Apo, IncludeNormalizaLinhas) {
  struct Caso {
    std::string antes;
    std::string depois;
  };
  // A line counts as the include regardless of case, of blanks around it or around the colon. A
  // commented line, a longer file name or a line starting with the bytes FF FE does not count, so
  // the include is appended. An unterminated last line is ended first, so the two never merge.
  // When the include is found, the file stays byte for byte as it was, even with an invalid byte
  // on another line.
  const Caso casos[] = {
      {"Device: all\r\nPreamp: -3 dB", "Device: all\r\nPreamp: -3 dB\nInclude: pravex_eq.txt\n"},
      {"Device: all\n", "Device: all\nInclude: pravex_eq.txt\n"},
      {"a\n  INCLUDE :\tPRAVEX_EQ.TXT  \r\nb\n", "a\n  INCLUDE :\tPRAVEX_EQ.TXT  \r\nb\n"},
      {"Include: pravex_eq.txt", "Include: pravex_eq.txt"},
      {"# Include: pravex_eq.txt\n", "# Include: pravex_eq.txt\nInclude: pravex_eq.txt\n"},
      {"Include: pravex_eq.txt.bak\n", "Include: pravex_eq.txt.bak\nInclude: pravex_eq.txt\n"},
      {"\xff\xfeInclude: pravex_eq.txt\n", "\xff\xfeInclude: pravex_eq.txt\nInclude: pravex_eq.txt\n"},
      {"x\n\xff\nInclude: pravex_eq.txt\n", "x\n\xff\nInclude: pravex_eq.txt\n"},
  };
  for (const auto& c : casos) {
    ASSERT_TRUE(s_.arquivos->escrever(config, c.antes));
    EXPECT_EQ(equalizador::garantir_include(*s_.arquivos, apo_), equalizador::apo_ok) << c.antes;
    EXPECT_EQ(ler(config), c.depois) << c.antes;
  }
}

TEST_F(Apo, EstadosEFalhas) {
  struct Caso {
    const char* nome;
    const char* caminho;
    Operacao op;
    ErroArquivo erro;
    // Chooses the path under test: false makes the call create the equalizer file, true makes it
    // probe one that is already there.
    bool existe_eq;
    uint8_t estado;
    std::optional<std::string> erro_texto;
  };
  // The first three failures leave the system's message in ultimo_erro. The last two, refusals of
  // the trial open on an existing file, report the same state but leave no text.
  const Caso casos[] = {
      {"config.txt recusado", config, Operacao::anexar, ErroArquivo::sem_permissao, false,
       equalizador::apo_sem_permissao, "Acesso negado. (os error 5)"},
      {"pravex_eq.txt nao pode ser criado", eq, Operacao::escrever, ErroArquivo::sem_permissao, false,
       equalizador::apo_sem_permissao, "Acesso negado. (os error 5)"},
      {"atributos ilegiveis", eq, Operacao::tamanho, ErroArquivo::outro, true, equalizador::apo_sem_permissao,
       "Falha de E/S. (os error 31)"},
      {"somente leitura", eq, Operacao::anexar, ErroArquivo::somente_leitura, true, equalizador::apo_sem_permissao,
       std::nullopt},
      {"abertura de teste recusada", eq, Operacao::anexar, ErroArquivo::sem_permissao, true,
       equalizador::apo_sem_permissao, std::nullopt},
  };
  for (const auto& c : casos) {
    // Failures left from the previous case would break the preparation: the second case refuses
    // writes to the equalizer file, which the third must write.
    maquina_->arquivos().limpar_falhas();
    (void)s_.arquivos->remover(config);
    (void)s_.arquivos->remover(eq);
    // With the include already present nothing has to be appended to config.txt, so the call
    // reaches the checks on the equalizer file. An empty config.txt forces the append that the
    // first case refuses.
    ASSERT_TRUE(s_.arquivos->escrever(config, c.existe_eq ? "Include: pravex_eq.txt\n" : ""));
    if (c.existe_eq) {
      ASSERT_TRUE(s_.arquivos->escrever(eq, "x"));
    }
    maquina_->arquivos().falhar(c.caminho, c.op, c.erro);
    // Without the reset, the cases that expect no text would see the message of an earlier case.
    apo_.ultimo_erro.reset();
    EXPECT_EQ(equalizador::garantir_include(*s_.arquivos, apo_), c.estado) << c.nome;
    EXPECT_EQ(apo_.ultimo_erro, c.erro_texto) << c.nome;
    if (c.existe_eq) {
      EXPECT_EQ(ler(eq), "x") << c.nome;  // the trial open changes nothing
    }
  }
  // No folder set: both calls give up, one with a state and the other with false.
  equalizador::EqualizadorApo sem_pasta;
  EXPECT_EQ(equalizador::garantir_include(*s_.arquivos, sem_pasta), equalizador::apo_ausente);
  EXPECT_FALSE(equalizador::gravar_arquivo_eq(*s_.arquivos, sem_pasta, true, {}));
  // These use raw numbers rather than the named constants, so the numbering itself is checked.
  EXPECT_EQ(equalizador::texto_estado_apo(255), "pendente");
  EXPECT_EQ(equalizador::texto_estado_apo(0), "ausente");
  EXPECT_EQ(equalizador::texto_estado_apo(1), "sem_permissao");
  EXPECT_EQ(equalizador::texto_estado_apo(2), "ok");
}

TEST_F(Apo, GravarEDesligarMantemOInclude) {
  ASSERT_EQ(equalizador::garantir_include(*s_.arquivos, apo_), equalizador::apo_ok);
  EXPECT_TRUE(equalizador::gravar_arquivo_eq(*s_.arquivos, apo_, true, {{"medios", 3.5}}));
  EXPECT_NE(ler(eq).find("Filter: ON PK Fc 1000 Hz Gain 3.5 dB Q 1.00\n"), std::string::npos);
  // Switching off replaces the whole file even though gains are passed, so no filter line
  // survives. The include in config.txt stays.
  EXPECT_TRUE(equalizador::gravar_arquivo_eq(*s_.arquivos, apo_, false, {{"medios", 3.5}}));
  EXPECT_EQ(ler(eq), std::string(cabecalho) + "# Equalizador desligado\n");
  EXPECT_EQ(ler(config), "Include: pravex_eq.txt\n");
  maquina_->arquivos().falhar(eq, Operacao::escrever, ErroArquivo::sem_permissao);
  EXPECT_FALSE(equalizador::gravar_arquivo_eq(*s_.arquivos, apo_, true, {}));
  EXPECT_EQ(apo_.ultimo_erro, "Acesso negado. (os error 5)");
  // A later success keeps the last error text.
  maquina_->arquivos().limpar_falhas();
  EXPECT_TRUE(equalizador::gravar_arquivo_eq(*s_.arquivos, apo_, true, {}));
  EXPECT_EQ(apo_.ultimo_erro, "Acesso negado. (os error 5)");
}

TEST_F(Apo, AcharPastaPelaOrdemDosCandidatos) {
  // Each step adds or removes one source and checks which folder wins. A candidate counts only if
  // its folder exists, which is why the D: and E: folders are created up front.
  auto& reg = maquina_->registro();
  using plataforma::RaizRegistro;
  using plataforma::VisaoRegistro;
  ASSERT_TRUE(s_.arquivos->criar_pastas("D:\\APO32\\config"));
  ASSERT_TRUE(s_.arquivos->criar_pastas("E:\\Programas\\EqualizerAPO\\config"));
  // Only the fixed path exists at first.
  EXPECT_EQ(equalizador::achar_pasta_config(s_), pasta);
  maquina_->ambiente().definir("ProgramFiles", "E:\\Programas");
  EXPECT_EQ(equalizador::achar_pasta_config(s_), "E:\\Programas\\EqualizerAPO\\config");
  // This names the same folder as the fixed path, so the switch back from E: shows that
  // ProgramW6432 is tried before ProgramFiles.
  maquina_->ambiente().definir("ProgramW6432", "C:\\Program Files");
  EXPECT_EQ(equalizador::achar_pasta_config(s_), pasta);
  maquina_->ambiente().remover("ProgramW6432");
  reg.definir_texto(RaizRegistro::maquina_local, "SOFTWARE\\EqualizerAPO", "ConfigPath", "D:\\APO32\\config",
                    VisaoRegistro::de32);
  EXPECT_EQ(equalizador::achar_pasta_config(s_), "D:\\APO32\\config");
  // The 64-bit value names a folder that does not exist: the search goes on.
  reg.definir_texto(RaizRegistro::maquina_local, "SOFTWARE\\EqualizerAPO", "ConfigPath", "D:\\nada");
  EXPECT_EQ(equalizador::achar_pasta_config(s_), "D:\\APO32\\config");
  reg.definir_texto(RaizRegistro::maquina_local, "SOFTWARE\\EqualizerAPO", "ConfigPath", pasta);
  EXPECT_EQ(equalizador::achar_pasta_config(s_), pasta);
  // The D: and E: folders still exist, but once the registry and ProgramFiles entries are gone
  // nothing points to them, and the fixed path has been deleted.
  std::filesystem::remove_all(maquina_->arquivos().no_disco("C:\\Program Files"));
  reg.limpar();
  maquina_->ambiente().remover("ProgramFiles");
  EXPECT_FALSE(equalizador::achar_pasta_config(s_));
}

}  // namespace
