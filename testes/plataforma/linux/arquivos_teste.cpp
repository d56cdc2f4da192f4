#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "comum/ids.h"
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

}  // namespace
