/*
 * Tests how the simulated machine maps Windows paths onto a temporary folder, applies injected
 * file faults, reads the local time from its description and shares the work with real files when
 * laid over another system. Each test of the machine builds it on a fresh root and deletes that
 * root at the end; the clock test needs no folder.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <tuple>

#include "nucleo/comum/ids.h"
#include "nucleo/equalizador/apo.h"
#include "plataforma/linux/nativo.h"
#include "plataforma/simulada/maquina.h"

namespace {

// Creates the folder as well as naming it. The random part keeps runs that share the temporary
// directory apart.
std::filesystem::path pasta_temporaria() {
  auto p = std::filesystem::temp_directory_path() / ("pravex-teste-" + ids::hex_aleatorio(6));
  std::filesystem::create_directories(p);
  return p;
}

TEST(Maquina, DescricaoPadraoECaminhosWindows) {
  const auto raiz = pasta_temporaria();
  plataforma::simulada::Maquina m(raiz);
  ASSERT_TRUE(m.carregar(plataforma::simulada::Maquina::descricao_padrao()));
  auto s = m.sistema();
  EXPECT_EQ(s.ambiente->obter("APPDATA"), "C:\\Users\\usuario\\AppData\\Roaming");
  ASSERT_TRUE(s.arquivos->criar_pastas("C:\\Dados\\PRAVEX"));
  ASSERT_TRUE(s.arquivos->substituir("C:\\Dados\\PRAVEX\\a.json", "{}"));
  // The drive letter becomes the first folder under the root, without its colon, so C:\Dados ends
  // up in raiz/C/Dados.
  EXPECT_TRUE(std::filesystem::exists(raiz / "C" / "Dados" / "PRAVEX" / "a.json"));
  // A lower-case drive and forward slashes must lead to the same file. value_or turns a failed
  // read into a plain mismatch.
  EXPECT_EQ(s.arquivos->ler("c:/Dados/PRAVEX/a.json").value_or(""), "{}");
  EXPECT_EQ(s.arquivos->listar("C:\\Dados\\PRAVEX").value(), std::vector<std::string>{"a.json"});
  std::filesystem::remove_all(raiz);
}

TEST(Maquina, FalhasInjetadasEErros) {
  const auto raiz = pasta_temporaria();
  plataforma::simulada::Maquina m(raiz);
  // The fault is set on C:\Apo but must hit a write two levels below it, so it covers the whole
  // subtree. The test never creates these folders, so the permission error also has to win over a
  // missing path.
  m.arquivos().falhar("C:\\Apo", plataforma::simulada::Operacao::escrever, plataforma::ErroArquivo::sem_permissao);
  auto r = m.arquivos().escrever("C:\\Apo\\config\\x.txt", "a");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().tipo, plataforma::ErroArquivo::sem_permissao);
  EXPECT_EQ(m.arquivos().ler("C:\\nada.txt").error().tipo, plataforma::ErroArquivo::nao_existe);
  EXPECT_FALSE(m.carregar(nlohmann::json::parse(R"({"ambiente": {"X": 1}})")));
  EXPECT_FALSE(m.carregar(nlohmann::json::parse(R"({"relogio": {"hora_local": "ontem"}})")));
  std::filesystem::remove_all(raiz);
}

TEST(Maquina, HoraLocalDaDescricao) {
  // A field too long for an int once overflowed inside sscanf.
  struct Caso {
    const char* hora;
    bool aceita;
  };
  // The long fields exceed 2147483647, the top of a 32-bit int, and must be refused, not wrapped
  // into some other date.
  const Caso casos[] = {
      {"2026-03-07T09:05:02", true}, {"99999999999-01-01T00:00:00", false}, {"2026-99999999999-01T00:00:00", false}};
  for (const auto& c : casos) {
    const auto raiz = pasta_temporaria();
    plataforma::simulada::Maquina m(raiz);
    nlohmann::json d;
    // d starts as null; indexing it by key turns it into nested objects, giving a description with
    // just the clock section.
    d["relogio"]["hora_local"] = c.hora;
    EXPECT_EQ(m.carregar(d).has_value(), c.aceita) << c.hora;
    if (c.aceita) {
      const auto h = m.relogio().hora_local();
      EXPECT_EQ(std::tuple(h.ano, h.mes, h.dia, h.hora, h.minuto, h.segundo), std::tuple(2026, 3, 7, 9, 5, 2));
    }
    std::filesystem::remove_all(raiz);
  }
}

// Over this machine's real files, the simulated machine's Windows folders stay
// its own: the program finds Equalizer APO there, and its other paths are real.
TEST(Maquina, SobreArquivosReaisAsPastasWindowsSaoDaMaquina) {
  const auto raiz = pasta_temporaria();
  // The machine gets a subfolder of its own, so real.json can sit beside it, outside the simulated
  // drives.
  plataforma::simulada::Maquina m(raiz / "maquina");
  ASSERT_TRUE(m.carregar(plataforma::simulada::Maquina::descricao_padrao()));
  // Copies the machine's services and then swaps only the file service for the real one, so files
  // are the one thing that differs.
  plataforma::Sistema nativo = m.sistema();
  nativo.arquivos = std::make_shared<plataforma::nativo::ArquivosNativos>();
  const auto s = m.sistema_sobre(nativo);

  const auto pasta = equalizador::achar_pasta_config(s);
  ASSERT_TRUE(pasta);
  EXPECT_TRUE(s.arquivos->eh_pasta(*pasta));
  ASSERT_TRUE(s.arquivos->substituir(*pasta + "\\pravex.txt", "Preamp: 0 dB"));
  EXPECT_TRUE(
      std::filesystem::exists(raiz / "maquina" / "C" / "Program Files" / "EqualizerAPO" / "config" / "pravex.txt"));

  const auto real = (raiz / "real.json").string();
  ASSERT_TRUE(s.arquivos->substituir(real, "{}"));
  EXPECT_TRUE(std::filesystem::exists(raiz / "real.json"));
  EXPECT_FALSE(s.arquivos->renomear(real, "C:\\x.json"));  // never across the two
  std::filesystem::remove_all(raiz);
}

TEST(RelogioVirtual, HoraLocalAndaComOMonotonico) {
  plataforma::simulada::RelogioVirtual r;
  // 23:59:59.500 plus 600 ms is 00:00:00.100 on 1 January 2027, so the carry runs through every
  // field up to the year. The monotonic clock starts at 0 and is not moved by setting the local
  // time, hence exactly 600,000,000 ns.
  r.definir_hora_local({2026, 12, 31, 23, 59, 59, 500});
  r.avancar(std::chrono::milliseconds(600));
  const auto h = r.hora_local();
  EXPECT_EQ(h.ano, 2027);
  EXPECT_EQ(h.mes, 1);
  EXPECT_EQ(h.segundo, 0);
  EXPECT_EQ(h.milissegundo, 100);
  EXPECT_EQ(r.monotonico().nanos, 600'000'000u);
}

}  // namespace
