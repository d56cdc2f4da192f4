#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "nucleo/config/configuracao.h"
#include "nucleo/json/escrita.h"
#include "testes/apoio/maquina_temporaria.h"

namespace {

std::string fixture(const std::string& nome) {
  std::ifstream f(std::string(PRAVEX_FIXTURES) + "/" + nome, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

struct CasoArquivo {
  const char* entrada;
  const char* salvo;  // nullptr: the file comes back byte for byte
};

// A config.json loaded and written back as the program saves it: the file as
// this version writes it, with unknown top-level keys of any kind, stays byte
// for byte; unknown keys inside eq, display and the extras entries are
// dropped; older, partial and mistyped files get their repairs and migrations
// once, and their result is stable from then on.
TEST(ArquivosConfig, CarregadoESalvoDeNovo) {
  const CasoArquivo casos[] = {
      {"atual.json", nullptr},
      {"desconhecidas.json", nullptr},
      {"desconhecidas_internas.json", "atual.json"},
      {"antigo.json", "antigo.salvo.json"},
      {"parcial.json", "parcial.salvo.json"},
      {"membro_ilegivel.json", "membro_ilegivel.salvo.json"},
      {"tipos_trocados.json", "tipos_trocados.salvo.json"},
  };
  for (const auto& caso : casos) {
    const std::string entrada = fixture(caso.entrada);
    ASSERT_FALSE(entrada.empty()) << caso.entrada;
    const std::string esperado = caso.salvo ? fixture(caso.salvo) : entrada;
    apoio::MaquinaTemporaria m;
    m.escrever(apoio::arquivo_config, entrada);
    const std::string salvo = json::indentado(config::carregar(m.maquina().arquivos(), apoio::arquivo_config));
    EXPECT_EQ(salvo, esperado) << caso.entrada;
    m.escrever(apoio::arquivo_config, salvo);
    EXPECT_EQ(json::indentado(config::carregar(m.maquina().arquivos(), apoio::arquivo_config)), salvo)
        << caso.entrada << " saved a second time";
  }
}

}  // namespace
