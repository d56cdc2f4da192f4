/*
 * Writes log lines through a simulated machine and compares the resulting file byte for byte. Each
 * call stamps the message with the local time, cuts an oversized log down to its tail behind a
 * marker, then appends. Failures injected into single file operations show that a call gives up
 * the cut or the line without reporting anything to its caller.
 */
#include <gtest/gtest.h>

#include "nucleo/erros/registro.h"
#include "testes/apoio/maquina_temporaria.h"

namespace {

using apoio::arquivo_log;
using plataforma::ErroArquivo;
using plataforma::simulada::Operacao;

constexpr std::string_view marcador = "...(registro antigo cortado)\n";
// Bytes of old log kept by a cut, 512 KiB, not counting the marker or the new line.
constexpr uint64_t guardado = 524'288;

TEST(Registro, FormatoDaLinhaECarimbo) {
  struct Caso {
    plataforma::HoraLocal hora;
    const char* mensagem;
    const char* linha;
    const char* carimbo;
  };
  // Milliseconds are dropped, not rounded: 2.999 s prints as 02. Years are padded to four digits,
  // and an empty message still leaves the blank after the time.
  const Caso casos[] = {
      {{2026, 3, 7, 9, 5, 2, 999}, "[midi] conectado", "2026-03-07 09:05:02 [midi] conectado\n", "2026-03-07T09:05:02"},
      {{987, 12, 31, 23, 59, 59, 0}, "", "0987-12-31 23:59:59 \n", "0987-12-31T23:59:59"},
      // A line break inside a message is written unchanged.
      {{2026, 1, 2, 3, 4, 5, 0}, "falha: a\nb", "2026-01-02 03:04:05 falha: a\nb\n", "2026-01-02T03:04:05"},
  };
  for (const auto& caso : casos) {
    apoio::MaquinaTemporaria m;
    m.maquina().relogio().definir_hora_local(caso.hora);
    EXPECT_EQ(erros::carimbo_hora(m.maquina().relogio()), caso.carimbo);
    erros::anotar(m.sistema(), caso.mensagem);
    EXPECT_EQ(m.ler(arquivo_log), caso.linha);
  }
}

TEST(Registro, AnexaECriaAPasta) {
  apoio::MaquinaTemporaria m;
  EXPECT_FALSE(m.maquina().arquivos().existe(apoio::pasta_dados));
  erros::anotar(m.sistema(), "um");
  // 61 seconds carry into the minute: 09:05:02 becomes 09:06:03.
  m.maquina().relogio().avancar(std::chrono::seconds(61));
  erros::anotar(m.sistema(), "dois");
  EXPECT_EQ(m.ler(arquivo_log), "2026-03-07 09:05:02 um\n2026-03-07 09:06:03 dois\n");
}

TEST(Registro, CorteAcimaDe2MiB) {
  struct Caso {
    uint64_t tamanho;
    bool corta;
  };
  // The limit is strict: exactly 2 MiB is kept whole, one byte more is cut.
  for (const auto [tamanho, corta] : {Caso{2'097'152, false}, Caso{2'097'153, true}}) {
    apoio::MaquinaTemporaria m;
    std::string antigo(tamanho, 'x');
    // Varied letters among the x's make a tail taken from the wrong offset show up.
    for (uint64_t i = 0; i < tamanho; i += 97) antigo[i] = static_cast<char>('a' + i % 26);
    m.escrever(arquivo_log, antigo);
    erros::anotar(m.sistema(), "nova");
    const std::string linha = "2026-03-07 09:05:02 nova\n";
    const auto agora = m.ler(arquivo_log);
    if (corta) {
      // The cut comes before the append: 29 + 524288 + 25 = 524342 bytes.
      ASSERT_EQ(agora.size(), 29 + guardado + linha.size());
      EXPECT_EQ(agora, std::string(marcador) + antigo.substr(antigo.size() - guardado) + linha);
    } else {
      EXPECT_EQ(agora, antigo + linha);
    }
  }
  EXPECT_EQ(marcador.size(), 29u);
}

TEST(Registro, FalhasNuncaChegamAoChamador) {
  apoio::MaquinaTemporaria m;
  const std::string grande(2'097'153, 'y');
  m.escrever(arquivo_log, grande);

  // A cut that cannot read the tail leaves the file whole and still appends.
  m.maquina().arquivos().falhar(arquivo_log, Operacao::ler, ErroArquivo::sem_permissao);
  erros::anotar(m.sistema(), "a");
  m.maquina().arquivos().limpar_falhas();
  // 19 characters of time, a blank, one letter and the line break make 22.
  EXPECT_EQ(m.ler(arquivo_log).size(), grande.size() + 22);

  // An unreadable size skips the cut.
  m.maquina().arquivos().falhar(arquivo_log, Operacao::tamanho, ErroArquivo::outro);
  erros::anotar(m.sistema(), "b");
  m.maquina().arquivos().limpar_falhas();
  EXPECT_EQ(m.ler(arquivo_log).size(), grande.size() + 44);

  // Nothing to append to: the line is dropped silently.
  m.maquina().arquivos().falhar(apoio::pasta_dados, Operacao::anexar, ErroArquivo::somente_leitura);
  m.maquina().arquivos().falhar(apoio::pasta_dados, Operacao::escrever, ErroArquivo::somente_leitura);
  m.maquina().arquivos().falhar(apoio::pasta_dados, Operacao::criar_pastas, ErroArquivo::sem_permissao);
  erros::anotar(m.sistema(), "c");
  m.maquina().arquivos().limpar_falhas();
  // The log is still over the limit, so the unchanged size also shows that no cut took place.
  EXPECT_EQ(m.ler(arquivo_log).size(), grande.size() + 44);
}

}  // namespace
