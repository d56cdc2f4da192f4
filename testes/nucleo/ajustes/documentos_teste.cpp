/*
 * Reads, compares and writes settings through keys such as w:qtd, where the letter before the
 * first colon picks the document and the rest names the member. Tests put raw text on a temporary
 * machine, load it through carregar_documento or ler_ajuste, change it with definir_ajuste and
 * read the bytes and the log back. The c: keys live in the controller's config in memory, while
 * w:, l: and v: are read from their own files. Tests that count log lines or look for set-aside
 * copies build a new machine for each case, so that one case's traces cannot satisfy another.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "nucleo/ajustes/documentos.h"
#include "nucleo/config/configuracao.h"
#include "nucleo/controlador/estado.h"
#include "testes/apoio/entradas.h"
#include "testes/apoio/maquina_temporaria.h"

namespace {

// Must stay above the two paths below: constants of one source file are initialised in order, and
// both are built from this one.
const std::string pasta = apoio::pasta_dados;
const std::string arquivo_widget = pasta + "\\widget.json";
const std::string arquivo_letra = pasta + "\\letra.json";

class DocumentosAjustes : public testing::Test {
 protected:
  // The config starts as an empty object, so a c: key that a test has not set has no value of its
  // own and shows the table's default.
  DocumentosAjustes()
      : c(std::move(controlador::montar(m.sistema(), config::Configuracao::object(), [] {}).controlador)) {
    // Tests check that a write raises this flag, so it has to start false whatever mounting left
    // in it.
    c.alterado = false;
  }
  // Text that does not parse gives JSON null, so a comparison on it fails as a normal test failure
  // instead of reading an empty optional.
  json::Valor ler_json(const std::string& caminho) { return json::ler(m.ler(caminho)).value_or(nullptr); }
  // Declared before the controller because members are built in this order and the controller's
  // initialiser calls m.sistema(); it is also destroyed after it.
  apoio::MaquinaTemporaria m;
  controlador::Controlador c;
};

// What the settings page resets a config.json key to is what loading fills
// in for it.
TEST(PadraoConfigAjustes, ConcordaComOsPadroesDoArquivo) {
  const auto pagina = ajustes::padrao_config();
  const auto arquivo = config::padrao();
  // The loop below walks only the page's keys, so a key missing from the page would go unnoticed
  // without this count.
  EXPECT_EQ(pagina.size(), 13u);
  for (const auto& [chave, valor] : pagina.items()) {
    // Stops the test here, because operator[] on a const JSON object with a missing key is
    // undefined.
    ASSERT_TRUE(arquivo.contains(chave)) << chave;
    // Texts are compared rather than values, since the library's == takes 1 and 1.0 as equal.
    EXPECT_EQ(json::compacto(valor), json::compacto(arquivo[chave])) << chave;
  }
}

// Unlike the fixture's controller, this one takes its config from the file on m, with the defaults
// filled in, so a save can be compared with that file byte for byte.
controlador::Controlador carregado(apoio::MaquinaTemporaria& m) {
  auto s = m.sistema();
  auto c = std::move(controlador::montar(s, config::carregar(*s.arquivos, apoio::arquivo_config), [] {}).controlador);
  c.alterado = false;
  return c;
}

// Written through the field table: each page key written back as read, a
// switch turned off and on, a choice changed and changed back leave the
// saved file's bytes as they were; a value of another kind is refused.
TEST(AjustesConfig, EscritaPelaPaginaGuardaOsBytes) {
  apoio::MaquinaTemporaria m;
  m.escrever(apoio::arquivo_config,
             R"({"vu": false, "mostrador_cor": "azul", "minha": [1, 2.5], "tema_pravex_aplicado": true})");
  // The short file is loaded once and written back indented with its defaults, so that later
  // comparisons start from the form a save produces and not from the handwritten text.
  const std::string original = json::indentado(config::carregar(m.maquina().arquivos(), apoio::arquivo_config));
  m.escrever(apoio::arquivo_config, original);
  auto c = carregado(m);
  const auto pagina = ajustes::padrao_config();
  for (const auto& [nome, _] : pagina.items()) {
    const std::string chave = "c:" + nome;
    // Writes back exactly the value just read. A value whose kind changed on the way, such as an
    // integer turned into a float, would show up in the bytes.
    ajustes::definir_ajuste(c, chave, ajustes::ler_ajuste(c.sistema, c.config, chave).atual);
    EXPECT_EQ(m.ler(apoio::arquivo_config), original) << chave;
  }
  ajustes::definir_ajuste(c, "c:vu", true);
  // Read from the disk again, not from c.config, which shows that the switch was really saved
  // before it is turned back.
  EXPECT_EQ(config::ler_ajustes(config::carregar(m.maquina().arquivos(), apoio::arquivo_config)).vu, true);
  ajustes::definir_ajuste(c, "c:vu", false);
  ajustes::definir_ajuste(c, "c:mostrador_cor", "verde");
  ajustes::definir_ajuste(c, "c:mostrador_cor", "azul");
  EXPECT_EQ(m.ler(apoio::arquivo_config), original);

  // Here "true" is a text, not a boolean, and false is not a colour name, so neither may reach the
  // file or memory. The refusal of vu is also logged with the key and the refused value.
  ajustes::definir_ajuste(c, "c:vu", "true");
  ajustes::definir_ajuste(c, "c:mostrador_cor", false);
  EXPECT_EQ(m.ler(apoio::arquivo_config), original);
  EXPECT_EQ(c.config["vu"], false);
  EXPECT_NE(m.ler(apoio::arquivo_log).find("config: vu não aceita o valor \"true\""), std::string::npos);
}

// Signed and unsigned integers are equal when their values are, but an integer never equals a
// float, nor a boolean a number. Arrays compare in order, objects by key, and the same rule holds
// inside them.
TEST(IgualdadeAjustes, NumerosSoIguaisNoMesmoTipo) {
  struct Caso {
    json::Valor a, b;
    bool iguais;
  };
  const Caso casos[] = {
      {json::Valor(100), json::Valor(100u), true},  // both non-negative integers
      {json::Valor(100), json::Valor(100.0), false},
      {json::Valor(-3), json::Valor(-3), true},
      {json::Valor(-3), json::Valor(-3.0), false},
      {json::Valor(true), json::Valor(1), false},
      {json::Valor("a"), json::Valor("a"), true},
      {json::Valor(nullptr), json::Valor(nullptr), true},
      {json::Valor::array({1, 2}), json::Valor::array({2, 1}), false},
      {json::Valor{{"a", 1}, {"b", 2}}, json::Valor{{"b", 2u}, {"a", 1}}, true},
      {json::Valor{{"a", 1}}, json::Valor{{"a", 1.0}}, false},
      {json::Valor{{"a", 1}}, json::Valor{{"a", 1}, {"b", 1}}, false},
  };
  for (const auto& k : casos) {
    EXPECT_EQ(ajustes::iguais(k.a, k.b), k.iguais) << k.a.dump() << " vs " << k.b.dump();
    // Both directions are tried because a walk over one side's keys is not enough: every key of
    // {"a":1} is found in {"a":1,"b":1}, yet the two differ.
    EXPECT_EQ(ajustes::iguais(k.b, k.a), k.iguais) << k.b.dump() << " vs " << k.a.dump();
  }
}

TEST_F(DocumentosAjustes, ChavesEPrefixos) {
  c.config["vu"] = false;
  // A config member with this very name exists, so the null expected below shows that an unknown
  // prefix does not fall back to looking up the whole key in the config.
  c.config["atalho:botao"] = 1;
  struct Caso {
    const char* chave;
    json::Valor atual, padrao;
  };
  // A key without a colon reads the config just as c: does. No widget, letra or modo-view file
  // exists yet, so those rows show their default on both sides.
  const Caso casos[] = {
      {"vu", false, true},        {"c:vu", false, true},
      {"w:qtd", 120, 120},        {"l:fonte", "Inter", "Inter"},
      {"v:sens", 55, 55},         {"c:tema", "pravex", "pravex"},      // not in config.json: the table's default
      {"x:vu", nullptr, nullptr}, {"atalho:botao", nullptr, nullptr},  // a prefix of several bytes names no document
      {":vu", nullptr, nullptr},  {"w:nao_existe", nullptr, nullptr},
  };
  for (const auto& k : casos) {
    const auto v = ajustes::ler_ajuste(c.sistema, c.config, k.chave);
    EXPECT_TRUE(ajustes::iguais(v.atual, k.atual)) << k.chave << ": " << v.atual.dump();
    EXPECT_TRUE(ajustes::iguais(v.padrao, k.padrao)) << k.chave << ": " << v.padrao.dump();
  }
  // A setting is changed when its value differs from its default: vu is false against true, w:qtd
  // is 120 against 120, and x:vu is null against null, which counts as unchanged.
  EXPECT_TRUE(ajustes::alterado(c.sistema, c.config, "vu"));
  EXPECT_FALSE(ajustes::alterado(c.sistema, c.config, "w:qtd"));
  EXPECT_FALSE(ajustes::alterado(c.sistema, c.config, "x:vu"));

  // A key the table lacks: (its value, null), so changed whenever set.
  c.config["extra"] = 0;
  const auto extra = ajustes::ler_ajuste(c.sistema, c.config, "c:extra");
  EXPECT_EQ(extra.atual, 0);
  EXPECT_TRUE(extra.padrao.is_null());
  EXPECT_TRUE(ajustes::alterado(c.sistema, c.config, "extra"));
}

// Changing one setting of a document that has no file yet writes the whole document, with the new
// value among the defaults.
TEST_F(DocumentosAjustes, PrimeiraEscritaGravaTodosOsPadroesCompactos) {
  ajustes::definir_ajuste(c, "w:qtd", 80);
  EXPECT_TRUE(c.alterado);
  const std::string texto = m.ler(arquivo_widget);
  auto esperado = ajustes::padrao_widget();
  esperado["qtd"] = 80;
  EXPECT_EQ(texto, json::compacto(esperado));
  // With start position 0, rfind can match only at the beginning, so this pins the first bytes of
  // the file: members sorted by name and no spaces.
  EXPECT_EQ(texto.rfind("{\"alt\":100,\"atalho\":{\"mods\":3,\"texto\":\"Ctrl + Alt + W\",\"vk\":87},", 0), 0u)
      << texto;
  EXPECT_EQ(texto.find('\n'), std::string::npos);
  // Setting qtd replaced a default member and added none, so the file has as many members as the
  // defaults.
  EXPECT_EQ(ler_json(arquivo_widget).size(), 28u);
  EXPECT_TRUE(ajustes::alterado(c.sistema, c.config, "w:qtd"));

  // The name after the first ':' is taken whole.
  ajustes::definir_ajuste(c, "w:a:b", "x");
  // The split gives w and a:b. That name is not in the table, but it is stored and read back all
  // the same.
  EXPECT_EQ(ler_json(arquivo_widget)["a:b"], "x");
  EXPECT_EQ(ajustes::ler_ajuste(c.sistema, c.config, "w:a:b").atual, "x");
}

// A file that is not a JSON object in valid UTF-8 counts for nothing as a whole: the result is the
// full set of defaults, never a mixture.
TEST_F(DocumentosAjustes, ArquivoRuimLeOsPadroes) {
  for (const std::string conteudo : {"[1,2]", "isto não é json", "{\"tam\":\"\xff\xfe\"}", "", "42"}) {
    m.escrever(arquivo_widget, conteudo);
    EXPECT_EQ(ajustes::carregar_widget(c.sistema), ajustes::padrao_widget()) << conteudo;
  }
  // A valid object past 1 MiB is not one of ours.
  m.escrever(arquivo_widget, "{\"tam\":150,\"x\":\"" + std::string(1 << 20, 'a') + "\"}");
  // The text is 1,048,576 letters and 18 bytes around them, just past the limit; had it been read,
  // tam would be 150.
  EXPECT_EQ(ajustes::carregar_widget(c.sistema), ajustes::padrao_widget());
  // Keys of the file replace the defaults whole and extra keys stay.
  m.escrever(arquivo_widget, R"({"tam":150,"extra":[1],"atalho":{"vk":1}})");
  const auto w = ajustes::carregar_widget(c.sistema);
  EXPECT_EQ(w["tam"], 150);
  // Merging stops at the top level: the file's atalho has only vk, and the default's mods and
  // texto are not added to it.
  EXPECT_EQ(w["atalho"], (json::Valor{{"vk", 1}}));
  EXPECT_EQ(w["cor"], "#c77bff");
  ajustes::definir_ajuste(c, "w:opac", 50);
  const auto escrito = ler_json(arquivo_widget);
  EXPECT_EQ(escrito["extra"], json::Valor::array({1}));
  EXPECT_EQ(escrito["tam"], 150);
  // The 28 default members plus extra. A write starts from the loaded document, so members the
  // program does not know survive it.
  EXPECT_EQ(escrito.size(), 29u);
}

// Each document unreadable in turn: it is moved aside once, with one line
// in Portuguese, and the first change writes a fresh file beside the copy;
// the other documents are not touched.
TEST_F(DocumentosAjustes, DocumentoIlegivelGuardadoAParte) {
  struct Caso {
    const char* arquivo;
    const char* chave;  // a setting of that document
    json::Valor padrao;
  };
  const Caso casos[] = {
      {"widget.json", "w:opac", ajustes::padrao_widget()},
      {"letra.json", "l:tam", ajustes::padrao_letra()},
      {"modo-view.json", "v:opac", ajustes::padrao_modo_view()},
  };
  // A cut-off object, plain text, bytes that are not UTF-8, and valid JSON of the wrong kind.
  const std::string ruins[] = {"{\"opac\": 40,", "isto não é json", "{\"tam\":\"\xff\"}", "[1]"};
  for (const auto& caso : casos)
    for (const auto& ruim : ruins) {
      SCOPED_TRACE(std::string(caso.arquivo) + " " + ruim);
      apoio::MaquinaTemporaria outra;
      auto s = outra.sistema();
      const std::string caminho = pasta + "\\" + caso.arquivo;
      // The other two documents hold a bare {} so that any rewrite of them would show. The names
      // are compared as pointers, which works because both sides come from the same table.
      for (const auto& o : casos) outra.escrever(pasta + "\\" + o.arquivo, o.arquivo == caso.arquivo ? ruim : "{}");
      EXPECT_EQ(ajustes::carregar_documento(s, caso.arquivo, caso.padrao), caso.padrao);
      EXPECT_EQ(outra.ler(caminho + ".ilegivel"), ruim);
      EXPECT_FALSE(outra.maquina().arquivos().existe(caminho));
      // Read again: nothing more to keep, nothing more to say.
      EXPECT_EQ(ajustes::carregar_documento(s, caso.arquivo, caso.padrao), caso.padrao);
      const auto log = outra.ler(apoio::arquivo_log);
      // Two loads have run by now. One newline in the log means that the second, finding no file,
      // added nothing.
      EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
      EXPECT_NE(log.find("ajustes: " + caminho + " não pôde ser lido; guardado como " + caminho + ".ilegivel"),
                std::string::npos)
          << log;
      for (const auto& o : casos) {
        if (o.arquivo != caso.arquivo) {
          EXPECT_EQ(outra.ler(pasta + "\\" + o.arquivo), "{}");
        }
      }
      auto c2 = std::move(controlador::montar(s, config::Configuracao::object(), [] {}).controlador);
      // The copy must outlive this write: the new value goes to a fresh file under the original
      // name.
      ajustes::definir_ajuste(c2, caso.chave, 50);
      EXPECT_EQ(outra.ler(caminho + ".ilegivel"), ruim);
      EXPECT_TRUE(json::ler(outra.ler(caminho)));
    }
}

// A pipe, a device link, a link loop or a folder in a document's place is
// never read: the defaults serve, the log says what is there once, and the
// entry stays until a change is written, which moves it aside by its name
// (a folder stays, and the change is not written).
TEST_F(DocumentosAjustes, EntradaQueNaoEArquivoFicaOndeEsta) {
  struct Caso {
    const char* arquivo;
    const char* chave;
    json::Valor padrao;
  };
  const Caso casos[] = {
      {"widget.json", "w:cor", ajustes::padrao_widget()},
      {"letra.json", "l:cor", ajustes::padrao_letra()},
      {"modo-view.json", "v:pos", ajustes::padrao_modo_view()},
  };
  for (const auto& caso : casos)
    for (const auto entrada : apoio::entradas_nao_comuns) {
      SCOPED_TRACE(std::string(caso.arquivo) + ", " + apoio::nome_entrada(entrada));
      apoio::MaquinaTemporaria outra;
      auto s = outra.sistema();
      const std::string caminho = pasta + "\\" + caso.arquivo;
      // The real path behind the simulated one, needed to place links and pipes there and to look
      // at them without going through the code under test.
      const auto no_disco = outra.maquina().arquivos().no_disco(caminho);
      outra.escrever(pasta + "\\outro.txt", "");
      apoio::criar_entrada(no_disco, entrada);
      // Taken before any read, so that the entry can be shown to be the same after the loads and,
      // once moved, under its new name.
      const auto antes = apoio::o_que_ha(no_disco);
      for (int vez = 0; vez < 2; ++vez)
        EXPECT_EQ(ajustes::carregar_documento(s, caso.arquivo, caso.padrao), caso.padrao);
      EXPECT_EQ(apoio::o_que_ha(no_disco), antes);
      auto log = outra.ler(apoio::arquivo_log);
      // Both loads met the same entry, but only the first may log it.
      EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
      EXPECT_NE(log.find("ajustes: " + caminho + " não pôde ser lido (é "), std::string::npos) << log;
      EXPECT_NE(log.find("; fica onde está, valem os padrões"), std::string::npos) << log;

      auto c2 = std::move(controlador::montar(s, config::Configuracao::object(), [] {}).controlador);
      ajustes::definir_ajuste(c2, caso.chave, "novo");
      auto copia = no_disco;
      // Adds the suffix to the file name itself, giving widget.json.ilegivel beside the original.
      copia += ".ilegivel";
      log = outra.ler(apoio::arquivo_log);
      // A folder is not moved to make room, so there is no copy, the new value is lost, and the
      // log says why.
      if (entrada == apoio::Entrada::pasta) {
        EXPECT_EQ(apoio::o_que_ha(no_disco), antes);
        EXPECT_EQ(apoio::o_que_ha(copia), "nada");
        EXPECT_NE(log.find("ajustes: " + caminho + " não foi gravado: " + caminho + " é uma pasta"), std::string::npos)
            << log;
      } else {
        EXPECT_EQ(apoio::o_que_ha(copia), antes);
        // The member's name without its prefix, so w:cor gives cor, to look it up in the loaded
        // document.
        const auto nome = std::string(ajustes::dividir_chave(caso.chave).second);
        EXPECT_EQ(ajustes::carregar_documento(s, caso.arquivo, caso.padrao)[nome], "novo");
        EXPECT_NE(log.find("guardado como " + caminho + ".ilegivel"), std::string::npos) << log;
      }
    }
}

// One member past the double range: it alone takes its default; the file is
// kept aside and written back with the rest.
TEST_F(DocumentosAjustes, MembroIlegivelSoPerdeOProprio) {
  // Both 1e400 and -1e999 are well-formed JSON numbers, but a double ends near 1.8e308, so neither
  // can be held.
  const std::string texto = R"({"tam": 1e400, "cor": "#123456", "pos": {"x": 10, "y": -1e999}})";
  m.escrever(arquivo_widget, texto);
  const auto w = ajustes::carregar_widget(c.sistema);
  EXPECT_EQ(w["tam"], ajustes::padrao_widget()["tam"]);
  EXPECT_EQ(w["cor"], "#123456");
  // Only y is dropped from pos; x stays, and nothing is filled in for y because defaults apply to
  // top-level members only.
  EXPECT_EQ(w["pos"], (json::Valor{{"x", 10}}));
  EXPECT_EQ(m.ler(arquivo_widget + ".ilegivel"), texto);
  // The rewritten file holds just what survived. The default for tam is added when reading and is
  // not written here.
  EXPECT_EQ(ler_json(arquivo_widget), (json::Valor{{"cor", "#123456"}, {"pos", {{"x", 10}}}}));
  EXPECT_NE(m.ler(apoio::arquivo_log).find(R"(ajustes: "tam" e "pos.y" de )"), std::string::npos)
      << m.ler(apoio::arquivo_log);
  // The repaired file must read the same as the damaged one did.
  EXPECT_EQ(ajustes::carregar_widget(c.sistema), w);
}

// A number outside its setting's range becomes the nearest bound and keeps its kind: 1e19 becomes
// 400.0, while the integer 10 becomes 50. Numbers in range and values that are not numbers pass
// unchanged.
TEST_F(DocumentosAjustes, NumerosForaDaFaixaChegamLimitados) {
  struct Caso {
    std::string arquivo, conteudo;
    json::Valor esperado;  // the members that matter, after the read
  };
  // The extremes of 64-bit integers are here on purpose. Read as signed, 18446744073709551615
  // would be -1 and land on the lower bound of qtd instead of 160.
  const Caso casos[] = {
      {arquivo_widget,
       R"({"tam":1e19,"x":-1e30,"y":12,"qtd":18446744073709551615,"opac":"x"})",
       {{"tam", 400.0}, {"x", -1000000.0}, {"y", 12}, {"qtd", 160}, {"opac", "x"}}},
      {arquivo_widget, R"({"tam":10,"fps":0,"esp":-9223372036854775808})", {{"tam", 50}, {"fps", 30}, {"esp", 40}}},
      {arquivo_letra,
       R"({"tam":1e308,"adiantar":-5000000,"sombra":55.5})",
       {{"tam", 160.0}, {"adiantar", -1000}, {"sombra", 55.5}}},
      {pasta + "\\modo-view.json",
       R"({"matiz":9223372036854775807,"giro":-1e300,"sens":101})",
       {{"matiz", 359}, {"giro", 0.0}, {"sens", 100}}},
  };
  for (const auto& k : casos) {
    m.escrever(k.arquivo, k.conteudo);
    const auto nome = k.arquivo.substr(k.arquivo.rfind('\\') + 1);
    // Loaded over an empty object, so a member found in the result came from the file and not from
    // a default.
    const auto d = ajustes::carregar_documento(c.sistema, nome, json::Valor::object());
    for (const auto& [chave, v] : k.esperado.items()) {
      // Membership is tested first because the document is const; iguais then tells 400.0 from
      // 400, which == would not.
      EXPECT_TRUE(d.contains(chave) && ajustes::iguais(d[chave], v)) << k.conteudo << " " << chave << " " << d.dump();
    }
  }
}

// Each change of an l: setting also raises the member v by one, starting at 1 when there is no
// file.
TEST_F(DocumentosAjustes, ContadorDaLetra) {
  ajustes::definir_ajuste(c, "l:cor", "#c77bff");
  EXPECT_EQ(ler_json(arquivo_letra)["v"], 1);
  ajustes::definir_ajuste(c, "l:caixa", true);
  EXPECT_EQ(ler_json(arquivo_letra)["v"], 2);
  // A text, a fraction and the largest unsigned integer cannot be counted on from, so the counter
  // starts again at 1 and does not wrap to 0.
  for (const std::string v : {"\"texto\"", "2.5", "18446744073709551615"}) {
    m.escrever(arquivo_letra, "{\"v\":" + v + "}");
    ajustes::definir_ajuste(c, "l:tam", 90);
    EXPECT_EQ(ler_json(arquivo_letra)["v"], 1) << v;
  }
  m.escrever(arquivo_letra, R"({"v":41})");
  // Loading and saving the document without a setting change keeps the counter at 41.
  ajustes::salvar_documento(c.sistema, "letra.json",
                            ajustes::carregar_documento(c.sistema, "letra.json", ajustes::padrao_letra()));
  EXPECT_EQ(ler_json(arquivo_letra)["v"], 41);  // only the setting write counts
}

TEST_F(DocumentosAjustes, EscritasSemEfeitoAindaMarcamAlterado) {
  // No document: nothing is written anywhere, the flag still rises.
  ajustes::definir_ajuste(c, "atalho:botao", 1);
  ajustes::definir_ajuste(c, "x:vu", 1);
  EXPECT_TRUE(c.alterado);
  EXPECT_FALSE(m.maquina().arquivos().existe(arquivo_widget));
  EXPECT_FALSE(c.config.contains("atalho:botao"));

  // An equal config value is neither stored nor saved.
  c.config["som_mudo"] = true;
  // Lowered again so that the check below sees the flag raised by this call and not by the earlier
  // ones.
  c.alterado = false;
  ajustes::definir_ajuste(c, "c:som_mudo", true);
  EXPECT_TRUE(c.alterado);
  // No config file has been written so far, so its absence shows that the equal value caused no
  // save; the real change below creates it.
  EXPECT_FALSE(m.maquina().arquivos().existe(apoio::arquivo_config));
  ajustes::definir_ajuste(c, "c:som_mudo", false);
  EXPECT_EQ(ler_json(apoio::arquivo_config)["som_mudo"], false);
}

TEST_F(DocumentosAjustes, FalhaDeEscritaEIgnorada) {
  // Both writing and renaming are refused, so the save fails whether it writes in place or renames
  // a finished file over the old one.
  m.maquina().arquivos().falhar(pasta, plataforma::simulada::Operacao::escrever,
                                plataforma::ErroArquivo::sem_permissao);
  m.maquina().arquivos().falhar(pasta, plataforma::simulada::Operacao::renomear,
                                plataforma::ErroArquivo::sem_permissao);
  ajustes::definir_ajuste(c, "v:sens", 10);
  EXPECT_TRUE(c.alterado);
  m.maquina().arquivos().limpar_falhas();
  // With the faults lifted the default is read, so the failed value of 10 was kept neither on disk
  // nor in memory.
  EXPECT_EQ(ajustes::ler_ajuste(c.sistema, c.config, "v:sens").atual, 55);
}

}  // namespace
