#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "nucleo/comum/ids.h"
#include "plataforma/linux/nativo.h"

namespace {

namespace fs = std::filesystem;

TEST(ArquivosNativos, PastaPrivadaSoParaODono) {
  const auto raiz = fs::temp_directory_path() / ("pravex-teste-" + ids::hex_aleatorio(6));
  plataforma::nativo::ArquivosNativos arquivos;
  const auto pasta = raiz / "AppData" / "PRAVEX";
  ASSERT_TRUE(arquivos.criar_pasta_privada(pasta.string() + "/"));
  struct stat st {};
  ASSERT_EQ(::stat(pasta.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // Once there, it is accepted as it is.
  EXPECT_TRUE(arquivos.criar_pasta_privada(pasta.string()));
  // A file in the way is an error.
  ASSERT_TRUE(arquivos.escrever((raiz / "arquivo").string(), "x"));
  EXPECT_FALSE(arquivos.criar_pasta_privada((raiz / "arquivo").string()));
  fs::remove_all(raiz);
}

class Pasta : public testing::Test {
 protected:
  void TearDown() override { fs::remove_all(raiz); }
  std::vector<std::string> nomes() {
    std::vector<std::string> r;
    for (const auto& e : fs::directory_iterator(raiz)) r.push_back(e.path().filename().string());
    std::sort(r.begin(), r.end());
    return r;
  }
  fs::path raiz = fs::temp_directory_path() / ("pravex-teste-" + ids::hex_aleatorio(6));
  plataforma::nativo::ArquivosNativos arquivos;
};

TEST_F(Pasta, LerUmaPastaEhUmErro) {
  fs::create_directories(raiz / "config.json");
  const auto p = (raiz / "config.json").string();
  EXPECT_FALSE(arquivos.ler(p));
  EXPECT_FALSE(arquivos.ler_fim(p, 10));
  EXPECT_FALSE(arquivos.tamanho(p));
  ASSERT_TRUE(arquivos.escrever((raiz / "erros.log").string(), "linha 1\nlinha 2\n"));
  EXPECT_EQ(arquivos.ler_fim((raiz / "erros.log").string(), 8), "linha 2\n");
  EXPECT_EQ(arquivos.ler_fim((raiz / "erros.log").string(), 100), "linha 1\nlinha 2\n");
}

TEST_F(Pasta, SubstituicaoQueFalhaNaoDeixaTemporario) {
  fs::create_directories(raiz);
  const auto doc = (raiz / "config.json").string();
  ASSERT_TRUE(arquivos.substituir(doc, "{}"));

  // A full disk, as the process sees it: writes past the size limit fail.
  struct rlimit antes {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &antes), 0);
  const auto sinal_antes = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit pouco = antes;
  pouco.rlim_cur = 4096;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &pouco), 0);
  const auto cheio = arquivos.substituir(doc, std::string(100000, 'x'));
  ::setrlimit(RLIMIT_FSIZE, &antes);
  std::signal(SIGXFSZ, sinal_antes);
  EXPECT_FALSE(cheio);

  // A rename that fails: a folder stands under the name.
  fs::create_directories(raiz / "widget.json" / "dentro");
  EXPECT_FALSE(arquivos.substituir((raiz / "widget.json").string(), "{}"));

  EXPECT_EQ(nomes(), (std::vector<std::string>{"config.json", "widget.json"}));
  EXPECT_EQ(*arquivos.ler(doc), "{}");
}

// As under `ulimit -f 64`, with the signal's own disposition: the save
// fails with EFBIG, leaves the document and no temporary file, and the
// process goes on.
TEST_F(Pasta, LimiteDeTamanhoNaoEncerraOProcesso) {
  fs::create_directories(raiz);
  const auto doc = (raiz / "macros.json").string();
  ASSERT_TRUE(arquivos.substituir(doc, "[]"));
  EXPECT_EXIT(
      {
        struct rlimit limite {};
        ::getrlimit(RLIMIT_FSIZE, &limite);
        limite.rlim_cur = 64 * 1024;
        ::setrlimit(RLIMIT_FSIZE, &limite);
        plataforma::nativo::ArquivosNativos proprios;
        const auto r = proprios.substituir(doc, std::string(200000, 'x'));
        const bool limpo = !r && r.error().texto == std::strerror(EFBIG) && *proprios.ler(doc) == "[]" &&
                           nomes() == std::vector<std::string>{"macros.json"};
        std::exit(limpo ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

// A settings document is read only when it is a regular file within the
// limit. A pipe would stall the reader (opening one waits for a writer) and
// /dev/zero never ends: neither is opened, and the text says what is there.
TEST_F(Pasta, DocumentoSoDeArquivoComumDentroDoLimite) {
  using plataforma::ErroArquivo;
  fs::create_directories(raiz / "pasta.json");
  ASSERT_TRUE(arquivos.escrever((raiz / "bom.json").string(), "{}"));
  ASSERT_TRUE(arquivos.escrever((raiz / "limite.json").string(), std::string(1024, 'x')));
  ASSERT_TRUE(arquivos.escrever((raiz / "grande.json").string(), std::string(1025, 'x')));
  fs::create_symlink(raiz / "bom.json", raiz / "link_bom.json");
  ASSERT_EQ(::mkfifo((raiz / "fifo.json").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", raiz / "zero.json");
  fs::create_symlink("/dev/null", raiz / "null.json");
  fs::create_symlink(raiz / "laco_b.json", raiz / "laco_a.json");
  fs::create_symlink(raiz / "laco_a.json", raiz / "laco_b.json");
  fs::create_symlink(raiz / "sumiu.json", raiz / "pendente.json");
  struct Caso {
    const char* nome;
    std::optional<std::string> conteudo;  // nothing: it fails
    ErroArquivo erro;
    const char* texto;  // the failure's text, when it matters
  };
  const Caso casos[] = {
      {"bom.json", "{}", {}, ""},
      {"link_bom.json", "{}", {}, ""},
      {"limite.json", std::string(1024, 'x'), {}, ""},
      {"grande.json", std::nullopt, ErroArquivo::outro, "o arquivo passa de 1 KiB"},
      {"fifo.json", std::nullopt, ErroArquivo::nao_comum, "é um pipe (FIFO), não um arquivo comum"},
      {"zero.json", std::nullopt, ErroArquivo::nao_comum,
       "é um link para /dev/zero, que é um dispositivo, não um arquivo comum"},
      {"null.json", std::nullopt, ErroArquivo::nao_comum,
       "é um link para /dev/null, que é um dispositivo, não um arquivo comum"},
      {"laco_a.json", std::nullopt, ErroArquivo::nao_comum, "é um laço de links simbólicos"},
      {"pasta.json", std::nullopt, ErroArquivo::nao_comum, "é uma pasta"},
      {"pendente.json", std::nullopt, ErroArquivo::nao_existe, ""},
      {"nada.json", std::nullopt, ErroArquivo::nao_existe, ""},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    const auto r = arquivos.ler_documento((raiz / c.nome).string(), 1024);
    if (c.conteudo) {
      ASSERT_TRUE(r) << r.error().texto;
      EXPECT_EQ(*r, *c.conteudo);
      continue;
    }
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().tipo, c.erro);
    if (*c.texto) {
      EXPECT_EQ(r.error().texto, c.texto);
    }
  }
  // Nothing was moved or changed by looking.
  EXPECT_TRUE(fs::is_fifo(raiz / "fifo.json"));
  EXPECT_EQ(fs::read_symlink(raiz / "zero.json"), "/dev/zero");
}

}  // namespace
