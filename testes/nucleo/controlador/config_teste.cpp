/*
 * Checks how the configuration is loaded, changed through definir_config or salvar_config, and
 * written back to config.json on a simulated disk. The tests load a configuration, mount a
 * controller on it, make a change or save, then read the file and the log again. What the load
 * found matters later: content that could not be used is kept aside under ".ilegivel" before the
 * first save replaces it. Faults set on the simulated disk show what happens when a read, a write
 * or that copy fails.
 */
#include <gtest/gtest.h>

#include "nucleo/config/configuracao.h"
#include "nucleo/controlador/config.h"
#include "testes/apoio/entradas.h"
#include "testes/apoio/maquina_temporaria.h"

namespace {

using apoio::arquivo_config;
using apoio::arquivo_log;
using json::Valor;
using plataforma::ErroArquivo;
using plataforma::simulada::Operacao;

class SalvarConfig : public testing::Test {
 protected:
  // Every call reads the file again from the same machine m, so a second call behaves like a
  // restart of the program.
  controlador::Controlador carregar() {
    auto s = m.sistema();
    auto cfg = config::carregar(*s.arquivos, config::caminho_config(*s.ambiente));
    auto c = std::move(controlador::montar(s, std::move(cfg), [] {}).controlador);
    // Mounting may itself mark the configuration as changed; clearing the flag ties later checks
    // to the call under test.
    c.alterado = false;
    return c;
  }
  apoio::MaquinaTemporaria m;
};

TEST_F(SalvarConfig, BytesExatosDoPadrao) {
  auto c = carregar();
  controlador::salvar_config(c);
  // Pins the format as well as the defaults: keys in alphabetical order, two spaces of indent, 0.0
  // kept as a fraction and no newline at the end. A new default key has to be added here in its
  // sorted place.
  EXPECT_EQ(m.ler(arquivo_config), R"({
  "atalho": {
    "mods": 3,
    "texto": "Ctrl + Alt + D",
    "vk": 68
  },
  "atalho_ligado": true,
  "atualizar_auto": true,
  "autostart_padrao_aplicado": false,
  "caminhos": {},
  "canais": [
    "master",
    "nenhum",
    "nenhum",
    "nenhum"
  ],
  "display": {
    "apagar": 0,
    "brilho": 100,
    "foco": 3,
    "girar": false,
    "ligado": false,
    "porta": "auto",
    "tela": "auto",
    "ultima": ""
  },
  "dispositivo": "TinyUSB",
  "eq": {
    "agudos": 0.0,
    "graves": 0.0,
    "ligado": false,
    "medagudos": 0.0,
    "medgraves": 0.0,
    "medios": 0.0,
    "presenca": 0.0,
    "subgraves": 0.0
  },
  "estilo_volume": "circulo",
  "extras": [],
  "janela": null,
  "janela_maximizada": false,
  "mobile": false,
  "mobile_confiaveis": [],
  "mostrador": true,
  "mostrador_canto": "sup_dir",
  "mostrador_cor": "roxo",
  "mostrador_estilo": "redondo",
  "nomes": {},
  "novidades": "",
  "som_mudo": true,
  "tema": "pravex",
  "tema_pravex_aplicado": true,
  "ultima_versao": "",
  "volume_roda": true,
  "vu": true
})");
  // Saving where no file existed before is normal and leaves no line in the log.
  EXPECT_EQ(m.ler(arquivo_log), "");
}

TEST_F(SalvarConfig, ChaveDesconhecidaETextoSobrevivem) {
  // The key is unknown to the program, its members are out of order, and its text holds accents, a
  // quote and a newline.
  m.escrever(arquivo_config, R"({"minha": {"b": [1, 2.5], "a": "ação \"x\"\n"}, "tema_pravex_aplicado": true})");
  auto c = carregar();
  controlador::salvar_config(c);
  // The second round of load and save would expose escapes that double or numbers that change kind
  // each time the file is rewritten.
  c = carregar();
  controlador::salvar_config(c);
  const auto texto = m.ler(arquivo_config);
  EXPECT_NE(
      texto.find("  \"minha\": {\n    \"a\": \"ação \\\"x\\\"\\n\",\n    \"b\": [\n      1,\n      2.5\n    ]\n  },"),
      std::string::npos)
      << texto;
}

TEST_F(SalvarConfig, DefinirConfigSoSalvaQuandoMuda) {
  auto c = carregar();
  controlador::definir_config(c, "tema", "pravex");  // already stored
  EXPECT_FALSE(c.alterado);
  // Storing the value already there must not touch the disk, not even to create a missing file.
  EXPECT_FALSE(m.maquina().arquivos().existe(arquivo_config));

  controlador::definir_config(c, "tema", "escuro");
  EXPECT_TRUE(c.alterado);
  // Reads from the disk and not from c.config, which would hold the new value even if nothing had
  // been written.
  EXPECT_EQ(config::carregar(m.maquina().arquivos(), arquivo_config)["tema"], "escuro");

  // The kind is part of the value: 1 and 1.0 are written differently.
  c.alterado = false;
  controlador::definir_config(c, "layout_inicio", 1);
  c.alterado = false;
  // A plain numeric comparison finds 1 and 1.0 equal and would skip this save. The flag is cleared
  // just before, so only this call can set it.
  controlador::definir_config(c, "layout_inicio", 1.0);
  EXPECT_TRUE(c.alterado);
  EXPECT_NE(m.ler(arquivo_config).find("\"layout_inicio\": 1.0"), std::string::npos);
}

// A key of the field table is written only as its field's kind; what is
// refused leaves the document and the file as they were and is logged.
// Structured keys are stored as given.
TEST_F(SalvarConfig, ChaveDeCampoSoNoTipoDoCampo) {
  struct Caso {
    const char* chave;
    Valor valor;
    bool aceito;
  };
  // Nothing is converted to fit: the text "false" and the number 0 are refused for the boolean vu,
  // and null is refused for a text field. layout_inicio is a structured key, so an array goes
  // through.
  const Caso casos[] = {
      {"vu", false, true},
      {"vu", "false", false},
      {"vu", 0, false},
      {"tema", "claro", true},
      {"tema", 3, false},
      {"mostrador_cor", nullptr, false},
      {"layout_inicio", Valor::array({1, 2}), true},
  };
  for (const auto& caso : casos) {
    // A machine for each case, so that a file or log line left by one cannot satisfy the checks of
    // the next.
    apoio::MaquinaTemporaria local;
    auto s = local.sistema();
    auto c = std::move(controlador::montar(s, config::carregar(*s.arquivos, arquivo_config), [] {}).controlador);
    c.alterado = false;
    const Valor antes = c.config;
    EXPECT_EQ(controlador::definir_config(c, caso.chave, caso.valor), caso.aceito) << caso.chave;
    EXPECT_EQ(c.alterado, caso.aceito) << caso.chave;
    EXPECT_EQ(local.maquina().arquivos().existe(arquivo_config), caso.aceito) << caso.chave;
    if (caso.aceito) {
      // Compared as written text, so a value stored with another numeric kind would also be
      // noticed.
      EXPECT_EQ(json::compacto(c.config[caso.chave]), json::compacto(caso.valor)) << caso.chave;
      EXPECT_EQ(local.ler(arquivo_log), "") << caso.chave;
    } else {
      EXPECT_EQ(c.config, antes) << caso.chave;
      EXPECT_NE(local.ler(arquivo_log).find("config: " + std::string(caso.chave) + " não aceita o valor "),
                std::string::npos)
          << caso.chave;
    }
  }
}

TEST_F(SalvarConfig, FalhaVaiParaORegistro) {
  auto c = carregar();
  // Makes only the writing of config.json fail; the log is another file and can still receive the
  // error.
  m.maquina().arquivos().falhar(arquivo_config, Operacao::escrever, ErroArquivo::sem_permissao);
  controlador::definir_config(c, "vu", false);
  EXPECT_FALSE(m.maquina().arquivos().existe(arquivo_config));
  EXPECT_EQ(c.config["vu"], false);  // the map keeps the change
  // The simulated clock stands at a fixed time, which allows the whole line to be compared, date
  // included.
  EXPECT_EQ(m.ler(arquivo_log), "2026-03-07 09:05:02 salvar config: Acesso negado.\n");
}

TEST_F(SalvarConfig, ArquivoIlegivelEGuardadoAntesDaPrimeiraGravacao) {
  // The comma before the closing brace makes the whole text invalid JSON, so not even the readable
  // "escuro" is used and the theme falls back to its default.
  const std::string quebrado = "{\"tema\": \"escuro\",}";
  m.escrever(arquivo_config, quebrado);
  auto c = carregar();
  EXPECT_EQ(c.config["tema"], "pravex");
  controlador::salvar_config(c);
  // The copy keeps the original bytes, so what the user had can still be recovered after the
  // defaults are written over it.
  EXPECT_EQ(m.ler(std::string(arquivo_config) + ".ilegivel"), quebrado);
  EXPECT_EQ(config::ler_arquivo(m.maquina().arquivos(), arquivo_config).estado, config::LeituraConfig::Estado::valido);
  // One line as it was read, one as it was kept.
  const auto log = m.ler(arquivo_log);
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 2) << log;
  EXPECT_NE(log.find("config.json não pôde ser lido; valem os padrões"), std::string::npos) << log;
  EXPECT_NE(log.find("ilegível guardado como"), std::string::npos) << log;

  // Later saves of the run leave the copy alone.
  m.escrever(arquivo_config, "[1]");
  // The file on disk is unusable again at this point; a save that repeated the copy would replace
  // the user's original with "[1]".
  controlador::definir_config(c, "vu", false);
  EXPECT_EQ(m.ler(std::string(arquivo_config) + ".ilegivel"), quebrado);
}

// A number past the double range costs its own member only: the others,
// the trusted phones among them, stay; the member's default serves, the log
// names it and the file is kept aside before the first save.
TEST_F(SalvarConfig, MembroIlegivelSoPerdeOProprio) {
  // A double ends near 1.8e308, so 1e400 and -1e999 cannot be held. One sits at the top level and
  // the other inside "eq", to show that a nested loss does not take its whole group along.
  const std::string texto = R"({"tema": "escuro", "tema_pravex_aplicado": true, "mostrador_canto": 1e400,)"
                            R"( "mobile_confiaveis": [{"id": "pixel", "hash": "ab"}],)"
                            R"( "eq": {"ligado": true, "graves": -1e999, "agudos": 3.5}})";
  m.escrever(arquivo_config, texto);
  // A partial read is a state of its own: the good members are used, yet the file still needs its
  // copy before being rewritten.
  EXPECT_EQ(config::ler_arquivo(m.maquina().arquivos(), arquivo_config).estado, config::LeituraConfig::Estado::parcial);
  auto c = carregar();
  EXPECT_EQ(c.config["tema"], "escuro");
  EXPECT_EQ(c.config["mobile_confiaveis"][0]["id"], "pixel");
  EXPECT_EQ(c.config["mostrador_canto"], "sup_dir");
  EXPECT_EQ(c.config["eq"]["ligado"], true);
  EXPECT_EQ(c.config["eq"]["agudos"], 3.5);
  EXPECT_EQ(c.config["eq"]["graves"], config::padrao()["eq"]["graves"]);
  // A nested member is named by its dotted path, and both losses share one message.
  EXPECT_NE(m.ler(arquivo_log).find(R"("mostrador_canto" e "eq.graves" de )"), std::string::npos) << m.ler(arquivo_log);
  controlador::definir_config(c, "vu", false);
  // The copy is the full original text, with the two numbers that the rewritten file can no longer
  // show.
  EXPECT_EQ(m.ler(std::string(arquivo_config) + ".ilegivel"), texto);
  EXPECT_EQ(config::ler_arquivo(m.maquina().arquivos(), arquivo_config).estado, config::LeituraConfig::Estado::valido);
}

TEST_F(SalvarConfig, SemCopiaPossivelOArquivoFicaIntacto) {
  // Valid JSON, but not an object, so it is handled like an unreadable file.
  m.escrever(arquivo_config, "[1]");
  auto c = carregar();
  // With the copy impossible, the save has to give up: writing anyway would destroy the only
  // version of the user's file.
  m.maquina().arquivos().falhar(std::string(arquivo_config) + ".ilegivel", Operacao::escrever, ErroArquivo::outro);
  controlador::salvar_config(c);
  EXPECT_EQ(m.ler(arquivo_config), "[1]");
  EXPECT_NE(m.ler(arquivo_log).find("salvar config: "), std::string::npos);

  // A file that cannot even be read is moved aside whole.
  m.maquina().arquivos().limpar_falhas();
  // The failed save left the copy still owed, so this one tries again. Now the content cannot be
  // read for copying, which leaves renaming as the way to keep it.
  m.maquina().arquivos().falhar(arquivo_config, Operacao::ler, ErroArquivo::sem_permissao);
  controlador::salvar_config(c);
  // The faults must go before the checks, or the test's own reading of config.json would fail too.
  m.maquina().arquivos().limpar_falhas();
  EXPECT_EQ(m.ler(std::string(arquivo_config) + ".ilegivel"), "[1]");
  EXPECT_EQ(config::carregar(m.maquina().arquivos(), arquivo_config)["canais"][0], "master");
}

TEST_F(SalvarConfig, PastaNoLugarDoArquivoFicaComoEsta) {
  // Creating a folder below the config path turns config.json itself into a folder, and one that
  // is not empty.
  ASSERT_TRUE(m.maquina().arquivos().criar_pastas(std::string(arquivo_config) + "\\dentro"));
  auto c = carregar();
  EXPECT_EQ(c.config["canais"][0], "master");
  controlador::definir_config(c, "vu", false);
  EXPECT_TRUE(m.maquina().arquivos().eh_pasta(std::string(arquivo_config) + "\\dentro"));
  // Unlike an unreadable file, a folder is not moved aside to make room, so the change stays
  // unsaved and the log says why.
  EXPECT_FALSE(m.maquina().arquivos().existe(std::string(arquivo_config) + ".ilegivel"));
  EXPECT_NE(m.ler(arquivo_log).find("config.json é uma pasta"), std::string::npos) << m.ler(arquivo_log);
}

// What is no regular file in config.json's place is never read (a link to
// /dev/zero would never end): the run starts on the defaults, the log says
// what is there, and it stays where it is until the first save, which moves
// it aside by its name as it does an unreadable file; a folder stays, unsaved.
TEST_F(SalvarConfig, EntradaQueNaoEArquivoComoUmArquivoIlegivel) {
  for (const auto entrada : apoio::entradas_nao_comuns) {
    SCOPED_TRACE(apoio::nome_entrada(entrada));
    apoio::MaquinaTemporaria outra;
    outra.escrever(std::string(apoio::pasta_dados) + "\\outro.txt", "");
    // The entry is created and inspected through its real path on disk, outside the file layer
    // under test.
    const auto no_disco = outra.maquina().arquivos().no_disco(arquivo_config);
    apoio::criar_entrada(no_disco, entrada);
    const auto antes = apoio::o_que_ha(no_disco);
    auto s = outra.sistema();
    auto c = std::move(controlador::montar(s, config::carregar(*s.arquivos, arquivo_config), [] {}).controlador);
    // Loading a name that does not exist gives the plain defaults, which serve here as the
    // expected configuration.
    EXPECT_EQ(c.config, config::carregar(*s.arquivos, std::string(apoio::pasta_dados) + "\\nada.json"));
    EXPECT_EQ(apoio::o_que_ha(no_disco), antes);
    auto log = outra.ler(arquivo_log);
    EXPECT_NE(log.find(std::string("config: ") + arquivo_config + " não pôde ser lido (é "), std::string::npos) << log;

    controlador::definir_config(c, "vu", false);
    auto copia = no_disco;
    copia += ".ilegivel";
    if (entrada == apoio::Entrada::pasta) {
      EXPECT_EQ(apoio::o_que_ha(no_disco), antes);
      EXPECT_EQ(apoio::o_que_ha(copia), "nada");
    } else {
      // Finding the same kind of entry under the new name shows that it was renamed, not opened
      // and copied.
      EXPECT_EQ(apoio::o_que_ha(copia), antes);
      EXPECT_EQ(config::carregar(*s.arquivos, arquivo_config)["vu"], false);
    }
  }
}

TEST_F(SalvarConfig, SemArquivoOuArquivoBomNaoDeixaCopia) {
  // The null entry stands for no file at all; the cast gives both list elements the type const
  // char*, without which the loop's list has no common type to deduce.
  for (const char* inicial : {static_cast<const char*>(nullptr), R"({"vu": false})"}) {
    apoio::MaquinaTemporaria outra;
    if (inicial) outra.escrever(arquivo_config, inicial);
    auto s = outra.sistema();
    auto c = std::move(controlador::montar(s, config::carregar(*s.arquivos, arquivo_config), [] {}).controlador);
    controlador::salvar_config(c);
    EXPECT_FALSE(outra.maquina().arquivos().existe(std::string(arquivo_config) + ".ilegivel"));
    EXPECT_EQ(outra.ler(arquivo_log), "");
  }
}

TEST_F(SalvarConfig, SemAppdataUsaAPastaAtual) {
  // Without APPDATA the path becomes relative and uses a forward slash, and the simulated machine
  // keeps relative paths under its "relativo" folder.
  m.maquina().ambiente().remover("APPDATA");
  EXPECT_EQ(config::caminho_config(m.maquina().ambiente()), "PRAVEX/config.json");
  auto c = carregar();
  controlador::definir_config(c, "tema", "claro");
  EXPECT_TRUE(std::filesystem::exists(m.raiz() / "relativo" / "PRAVEX" / "config.json"));
  // Loading works out the path again, so this shows that reading and saving agree on the same
  // relative place.
  EXPECT_EQ(carregar().config["tema"], "claro");
}

}  // namespace
