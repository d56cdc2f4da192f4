/*
 * Checks what config::carregar makes of missing, broken, old and odd files, and how the accessors
 * read a document as it stands. The load tests put a text on a temporary machine, load it through
 * carregar_texto and compare compact JSON; the Reparo tables look at a single key in each row. The
 * accessor test at the end parses its documents directly, so nothing has been repaired for it.
 */
#include <gtest/gtest.h>

#include "nucleo/config/configuracao.h"
#include "nucleo/json/escrita.h"
#include "testes/apoio/maquina_temporaria.h"

namespace {

using apoio::arquivo_config;
using json::Valor;

// With nullptr nothing is written and the load finds no file; an empty text does write a file.
Valor carregar_texto(apoio::MaquinaTemporaria& m, const char* texto) {
  if (texto) m.escrever(arquivo_config, texto);
  return config::carregar(m.maquina().arquivos(), arquivo_config);
}

TEST(Configuracao, SemArquivoDaOPadraoReparado) {
  apoio::MaquinaTemporaria m;
  const auto c = carregar_texto(m, nullptr);
  const auto esperado = Valor::parse(R"({
    "atalho": {"mods": 3, "texto": "Ctrl + Alt + D", "vk": 68}, "atalho_ligado": true,
    "atualizar_auto": true, "autostart_padrao_aplicado": false, "caminhos": {},
    "canais": ["master", "nenhum", "nenhum", "nenhum"], "dispositivo": "TinyUSB",
    "display": {"apagar": 0, "brilho": 100, "foco": 3, "girar": false, "ligado": false, "porta": "auto",
                "tela": "auto", "ultima": ""},
    "eq": {"agudos": 0.0, "graves": 0.0, "ligado": false, "medagudos": 0.0, "medgraves": 0.0, "medios": 0.0,
           "presenca": 0.0, "subgraves": 0.0},
    "estilo_volume": "circulo", "extras": [], "janela": null, "janela_maximizada": false, "mobile": false,
    "mobile_confiaveis": [], "mostrador": true, "mostrador_canto": "sup_dir", "mostrador_cor": "roxo",
    "mostrador_estilo": "redondo", "nomes": {}, "novidades": "", "som_mudo": true, "tema": "pravex",
    "tema_pravex_aplicado": true, "ultima_versao": "", "volume_roda": true, "vu": true})");
  // Compared as text, so that 0 and 0.0 differ: a band stored as an integer would fail here.
  EXPECT_EQ(json::compacto(c), json::compacto(esperado));
  // Bands are stored as floats, the display's numbers as integers.
  EXPECT_TRUE(c["eq"]["graves"].is_number_float());
  EXPECT_TRUE(c["display"]["brilho"].is_number_unsigned());
}

TEST(Configuracao, ArquivoIlegivelDaOPadrao) {
  // Not JSON, not an object, a string with broken UTF-8, trailing rubbish.
  for (const char* texto : {"", "{oops", "[1, 2]", "\"texto\"", "null", "{\"a\": 1} lixo", "{\"a\": \"\xff\"}"}) {
    apoio::MaquinaTemporaria m;
    const auto c = carregar_texto(m, texto);
    // A path never written on this machine, so a broken file must give the same as a missing one.
    const auto padrao = config::carregar(m.maquina().arquivos(), "C:\\nada.json");
    EXPECT_EQ(json::compacto(c), json::compacto(padrao)) << texto;
  }
}

struct CasoReparo {
  const char* arquivo;
  const char* chave;
  const char* esperado;  // compact JSON of the key after loading
};

// Each table below runs the same test, and only the named key is compared, so a row says nothing
// about the other keys.
class Reparo : public testing::TestWithParam<CasoReparo> {};

TEST_P(Reparo, ChaveReparadaOuMigrada) {
  apoio::MaquinaTemporaria m;
  const auto& caso = GetParam();
  const auto c = carregar_texto(m, caso.arquivo);
  ASSERT_TRUE(c.contains(caso.chave)) << caso.arquivo;
  EXPECT_EQ(json::compacto(c[caso.chave]), caso.esperado) << caso.arquivo;
}

// A channel list ends up with four entries: longer ones are cut, shorter ones filled with nenhum.
// The entries themselves aren't checked, so 1 and null stay. nomes and caminhos fall back to an
// empty object when they hold another type.
INSTANTIATE_TEST_SUITE_P(
    Canais, Reparo,
    testing::Values(CasoReparo{R"({"canais": ["a", "b", "c", "d", "e", "f"]})", "canais", R"(["a","b","c","d"])"},
                    CasoReparo{R"({"canais": ["app:spotify.exe"]})", "canais",
                               R"(["app:spotify.exe","nenhum","nenhum","nenhum"])"},
                    // Not the default list: a broken value gives four empty channels.
                    CasoReparo{R"({"canais": 5})", "canais", R"(["nenhum","nenhum","nenhum","nenhum"])"},
                    CasoReparo{R"({"canais": [1, null]})", "canais", R"([1,null,"nenhum","nenhum"])"},
                    CasoReparo{R"({"nomes": []})", "nomes", "{}"},
                    CasoReparo{R"({"caminhos": "C:\\x.exe"})", "caminhos", "{}"},
                    CasoReparo{R"({"caminhos": {"a.exe": "C:\\a.exe"}})", "caminhos", R"({"a.exe":"C:\\a.exe"})"}));

// At most four entries are kept and those that aren't objects are dropped, so the 5 disappears and
// {} takes the first place. A missing target becomes nenhum, but one that is present is turned
// into text: null gives None, true gives True. mudo follows truthiness, so 1 and a non-empty text
// mute and an empty list doesn't.
INSTANTIATE_TEST_SUITE_P(
    Extras, Reparo,
    testing::Values(
        CasoReparo{R"({"extras": [{"alvo":"a"},{"alvo":"b"},{"alvo":"c"},{"alvo":"d"},{"alvo":"e"},{},{}]})", "extras",
                   R"([{"alvo":"a","mudo":false},{"alvo":"b","mudo":false},{"alvo":"c","mudo":false},)"
                   R"({"alvo":"d","mudo":false}])"},
        CasoReparo{R"({"extras": [5, {}, {"alvo": null, "mudo": 1, "x": 2}]})", "extras",
                   R"([{"alvo":"nenhum","mudo":false},{"alvo":"None","mudo":true}])"},
        CasoReparo{R"({"extras": [{"alvo": true}, {"alvo": 2.5, "mudo": "sim"}, {"alvo": [1], "mudo": []}]})", "extras",
                   R"([{"alvo":"True","mudo":false},{"alvo":"2.5","mudo":true},{"alvo":"[1]","mudo":false}])"},
        CasoReparo{R"({"extras": {"alvo": "master"}})", "extras", "[]"}));

// The theme is replaced by pravex once: only while tema_pravex_aplicado is missing or falsy, after
// which loading sets it to true. A theme chosen later is then kept.
INSTANTIATE_TEST_SUITE_P(
    Tema, Reparo,
    testing::Values(CasoReparo{R"({"tema": "escuro"})", "tema", R"("pravex")"},
                    CasoReparo{R"({"tema": "escuro", "tema_pravex_aplicado": true})", "tema", R"("escuro")"},
                    CasoReparo{R"({"tema": "escuro", "tema_pravex_aplicado": 0})", "tema", R"("pravex")"},
                    CasoReparo{R"({"tema": "escuro", "tema_pravex_aplicado": "sim"})", "tema", R"("escuro")"},
                    CasoReparo{R"({"tema_pravex_aplicado": false})", "tema_pravex_aplicado", "true"}));

// The migrated rows have neither subgraves nor presenca: subgraves copies graves, and presenca is
// the mean of medagudos and agudos, (3 + 4) / 2 = 3.5. Rounding to half dB takes halves to even:
// 1.25 * 2 = 2.5 goes to 2, giving 1.0, while 0.75 * 2 = 1.5 also goes to 2. Values stop at -12
// and 12, and the text "5" counts as 0.
INSTANTIATE_TEST_SUITE_P(
    Equalizador, Reparo,
    testing::Values(
        // The older band set is migrated.
        CasoReparo{R"({"eq": {"ligado": true, "graves": 2, "medagudos": 3, "agudos": 4}})", "eq",
                   R"({"agudos":4.0,"graves":2.0,"ligado":true,"medagudos":3.0,"medgraves":0.0,"medios":0.0,)"
                   R"("presenca":3.5,"subgraves":2.0})"},
        CasoReparo{R"({"eq": {"agudos": 4}})", "eq",
                   R"({"agudos":4.0,"graves":0.0,"ligado":false,"medagudos":0.0,"medgraves":0.0,"medios":0.0,)"
                   R"("presenca":2.0,"subgraves":0.0})"},
        // A new band set is only rounded to half dB and clamped.
        CasoReparo{R"({"eq": {"subgraves": 1.26, "outra": 1}})", "eq",
                   R"({"agudos":0.0,"graves":0.0,"ligado":false,"medagudos":0.0,"medgraves":0.0,"medios":0.0,)"
                   R"("presenca":0.0,"subgraves":1.5})"},
        CasoReparo{R"({"eq": {"subgraves": 3.3, "graves": 0.25, "medgraves": 0.75, "medios": -20,)"
                   R"( "medagudos": "5", "presenca": 12.25, "agudos": 1.25, "ligado": "sim"}})",
                   "eq",
                   R"({"agudos":1.0,"graves":0.0,"ligado":true,"medagudos":0.0,"medgraves":1.0,"medios":-12.0,)"
                   R"("presenca":12.0,"subgraves":3.5})"},
        CasoReparo{R"({"eq": 5})", "eq",
                   R"({"agudos":0.0,"graves":0.0,"ligado":false,"medagudos":0.0,"medgraves":0.0,"medios":0.0,)"
                   R"("presenca":0.0,"subgraves":0.0})"}));

// In display the port is trimmed and put in upper case, brilho 3 is raised to 10, and ligado isn't
// read by truthiness: 1 gives false.
INSTANTIATE_TEST_SUITE_P(
    Outras, Reparo,
    testing::Values(
        // Keys the defaults lack survive; unrepaired keys keep a wrong type.
        CasoReparo{R"({"layout_inicio": [{"id": "canais"}]})", "layout_inicio", R"([{"id":"canais"}])"},
        CasoReparo{R"({"mostrador": "sim"})", "mostrador", R"("sim")"},
        CasoReparo{R"({"janela": {"x": 10}})", "janela", R"({"x":10})"},
        CasoReparo{R"({"display": {"porta": " com7 ", "ligado": 1, "brilho": 3, "lixo": 1}})", "display",
                   R"({"apagar":0,"brilho":10,"foco":3,"girar":false,"ligado":false,"porta":"COM7",)"
                   R"("tela":"auto","ultima":""})"}));

TEST(Acessores, LeituraDoMapa) {
  const auto c = Valor::parse(R"({
    "som_mudo": 0,
    "eq": {"ligado": 1, "graves": 3, "medios": "alto", "agudos": -1.5},
    "extras": [{"alvo": "mic", "mudo": true}, 7, {"alvo": 3, "mudo": "x"}, {"mudo": 0}]})");
  EXPECT_FALSE(config::som_mudo(c));
  EXPECT_TRUE(config::som_mudo(Valor::object()));
  EXPECT_TRUE(config::som_mudo(Valor::parse(R"({"som_mudo": "x"})")));

  EXPECT_TRUE(config::extra_mudo(c, 0));
  EXPECT_FALSE(config::extra_mudo(c, 1));  // not an object
  EXPECT_TRUE(config::extra_mudo(c, 2));
  EXPECT_FALSE(config::extra_mudo(c, 3));
  EXPECT_FALSE(config::extra_mudo(c, 4));  // past the end
  EXPECT_FALSE(config::extra_mudo(Valor::parse(R"({"extras": {}})"), 0));

  EXPECT_TRUE(config::eq_ligado(c));
  EXPECT_FALSE(config::eq_ligado(Valor::parse(R"({"eq": [1]})")));
  const std::map<std::string, double> ganhos{{"agudos", -1.5},   {"graves", 3.0}, {"medagudos", 0.0},
                                             {"medgraves", 0.0}, {"medios", 0.0}, {"presenca", 0.0},
                                             {"subgraves", 0.0}};
  // A band that is missing or holds text reads as 0, and the map has all seven bands even when eq
  // isn't an object.
  EXPECT_EQ(config::ganhos_eq(c), ganhos);
  EXPECT_EQ(config::ganhos_eq(Valor::parse(R"({"eq": "x"})")).size(), 7u);

  const std::vector<std::pair<std::string, bool>> extras{{"mic", true}, {"", false}, {"", true}, {"", false}};
  // Each entry keeps its position, so indices match the document; a target that isn't text reads
  // as empty here, whereas loading would turn the 3 into text.
  EXPECT_EQ(config::canais_extras(c), extras);
  EXPECT_TRUE(config::canais_extras(Valor::object()).empty());

  auto quebrada = Valor::parse(R"({"extras": 1})");
  // extras_mut puts an empty list in place of the 1 and returns a reference into the document, so
  // the push is seen by the next read.
  config::extras_mut(quebrada).push_back(Valor{{"alvo", "master"}, {"mudo", false}});
  EXPECT_EQ(config::canais_extras(quebrada).size(), 1u);
}

}  // namespace
