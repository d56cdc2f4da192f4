/*
 * Fixes the exact text exchanged with the display, in both directions and without a thread or a
 * port. Outgoing lines are built from the settings, the controller's state reply and its cover
 * reply, with absent members sent as null. Incoming bytes are first cut into lines by a buffer,
 * each line is then parsed into an object, and a greeting is finally read from that object; the
 * tests take these stages one at a time. Malformed input at a stage must give an empty result or a
 * default.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nucleo/display/estado.h"
#include "nucleo/display/mensagens.h"
#include "nucleo/json/escrita.h"

namespace {

using json::Valor;

Valor ler(const char* texto) { return Valor::parse(texto); }

TEST(MensagensDisplay, PedidoDeSaudacaoEConfiguracao) {
  EXPECT_EQ(display::linha_quem, "{\"t\":\"quem\"}\n");
  // The 12 characters of the object plus the line feed; the search tests rely on this length to
  // count requests.
  EXPECT_EQ(display::linha_quem.size(), 13u);
  struct Caso {
    Valor config;
    const char* linha;
  };
  const Caso casos[] = {
      {display::config_padrao(),
       "{\"apagar\":0,\"brilho\":100,\"foco\":3,\"girar\":false,\"t\":\"cfg\",\"tela\":\"auto\"}\n"},
      {display::normalizar_config(ler(R"({"girar":true,"tela":"volumes","foco":30,"apagar":240,"brilho":10})")),
       "{\"apagar\":240,\"brilho\":10,\"foco\":30,\"girar\":true,\"t\":\"cfg\",\"tela\":\"volumes\"}\n"},
      // A key missing from the settings goes out as null; others stay home.
      {ler(R"({"tela":"midia","porta":"COM3","ligado":true})"),
       "{\"apagar\":null,\"brilho\":null,\"foco\":null,\"girar\":null,\"t\":\"cfg\",\"tela\":\"midia\"}\n"},
  };
  for (const auto& c : casos) EXPECT_EQ(display::linha_config(c.config), c.linha) << json::compacto(c.config);
}

TEST(MensagensDisplay, EstadoMoldadoDaResposta) {
  // Six entries to tell the selection rules apart: the first has an extra member to drop, the
  // third is not an object, and only the last matches the target of the media in `com_player`. The
  // fifth also lies beyond the first four but matches nothing, so it is left out.
  const char* seis_canais = R"([
      {"titulo":"A","nome":"Master","alvo":"master","valor":50,"mudo":false,"ativo":true,"nivel":0.5,"extra":1},
      {"titulo":"B","alvo":"mic"},
      7,
      {"titulo":"D","alvo":"app:x.exe"},
      {"titulo":"E","alvo":"app:outro.exe"},
      {"titulo":"F","alvo":"app:player.exe"}])";
  const std::string com_player = std::string(R"({"pc":"PC","controle":"PRAVEX DUO","canais":)") + seis_canais +
                                 R"(,"midia":{"app":"Player","titulo":"T","artista":"A","tocando":true,"pos":1.5,
                                   "dur":200.0,"alvo":"app:player.exe","capa_id":3,"nivel":1,"bandas":[1,2],"outra":0}})";
  // An empty `alvo` matches no later channel, so only the first four remain.
  const std::string sem_alvo = std::string(R"({"canais":)") + seis_canais + R"(,"midia":{"alvo":""}})";
  const char* canal_a =
      R"({"alvo":"master","ativo":true,"mudo":false,"nivel":0.5,"nome":"Master","titulo":"A","valor":50})";
  const char* canal_b = R"({"alvo":"mic","ativo":null,"mudo":null,"nivel":null,"nome":null,"titulo":"B","valor":null})";
  // What the entry 7 becomes: it keeps its place as a channel of nulls, so the channels after it
  // do not move up.
  const char* canal_nulo =
      R"({"alvo":null,"ativo":null,"mudo":null,"nivel":null,"nome":null,"titulo":null,"valor":null})";
  const char* canal_d =
      R"({"alvo":"app:x.exe","ativo":null,"mudo":null,"nivel":null,"nome":null,"titulo":"D","valor":null})";
  const char* canal_f =
      R"({"alvo":"app:player.exe","ativo":null,"mudo":null,"nivel":null,"nome":null,"titulo":"F","valor":null})";
  struct Caso {
    std::string resposta;
    std::string d;
  };
  const std::vector<Caso> casos{
      // Channels 1 to 4 always, later ones only when they play the media.
      {com_player,
       std::string(R"({"canais":[)") + canal_a + "," + canal_b + "," + canal_nulo + "," + canal_d + "," + canal_f +
           R"(],"controle":"PRAVEX DUO","midia":{"alvo":"app:player.exe","app":"Player","artista":"A",)"
           R"("bandas":[1,2],"capa_id":3,"dur":200.0,"nivel":1,"pos":1.5,"titulo":"T","tocando":true},"pc":"PC"})"},
      {sem_alvo, std::string(R"({"canais":[)") + canal_a + "," + canal_b + "," + canal_nulo + "," + canal_d +
                     R"(],"controle":"","midia":{"alvo":"","app":null,"artista":null,"bandas":null,"capa_id":null,)"
                     R"("dur":null,"nivel":null,"pos":null,"titulo":null,"tocando":null},"pc":""})"},
      {"[1,2]", R"({"canais":[],"controle":"","midia":null,"pc":""})"},
      {R"({"pc":"","controle":5,"midia":"x","canais":{"a":1}})", R"({"canais":[],"controle":"","midia":null,"pc":""})"},
  };
  for (const auto& c : casos) {
    const auto d = display::objeto_estado(Valor::parse(c.resposta));
    EXPECT_EQ(json::compacto(d), c.d) << c.resposta;
    // The state's text carries no line feed, unlike the settings and cover lines.
    EXPECT_EQ(display::texto_estado(d), "{\"d\":" + c.d + ",\"t\":\"estado\"}");
  }
}

TEST(MensagensDisplay, Capa) {
  struct CasoNumero {
    const char* d;
    uint64_t numero;
  };
  // Only an unsigned integer is a cover number. Negative, fractional-typed (2.0) and text values
  // count as 0, as does missing media, and 0 means no cover.
  const CasoNumero numeros[] = {
      {R"({"midia":{"capa_id":7}})", 7},   {R"({"midia":{"capa_id":-3}})", 0}, {R"({"midia":{"capa_id":2.0}})", 0},
      {R"({"midia":{"capa_id":"7"}})", 0}, {R"({"midia":null})", 0},           {R"({"midia":{}})", 0},
  };
  for (const auto& c : numeros) EXPECT_EQ(display::numero_capa(ler(c.d)), c.numero) << c.d;

  const char* vazia = "{\"id\":0,\"t\":\"capa\"}\n";
  struct Caso {
    uint64_t numero;
    // Empty when the controller gave no reply at all, which is different from a reply that is not
    // usable.
    std::optional<const char*> resposta;
    const char* linha;
  };
  // The empty cover goes out when the number asked for is 0, whatever the reply holds, and when
  // the reply has no positive integer id. Picture members missing from a usable reply go out as
  // null.
  const Caso casos[] = {
      {0, R"({"capa_id":5,"w":100,"h":100,"pal":"AA","d":"BB"})", vazia},
      {5, std::nullopt, vazia},
      {5, R"({"capa_id":0,"w":100})", vazia},
      {5, R"({"capa_id":-5,"w":100})", vazia},
      {5, R"({"capa_id":5.5,"w":100})", vazia},
      {5, R"({"w":100})", vazia},
      {5, "[5]", vazia},
      // The reply's own id goes out, with its picture copied unchanged.
      {5, R"({"capa_id":6,"w":100,"h":100,"pal":"AA","d":"BB","x":1})",
       "{\"d\":\"BB\",\"h\":100,\"id\":6,\"pal\":\"AA\",\"t\":\"capa\",\"w\":100}\n"},
      {5, R"({"capa_id":5,"w":100})", "{\"d\":null,\"h\":null,\"id\":5,\"pal\":null,\"t\":\"capa\",\"w\":100}\n"},
  };
  for (const auto& c : casos) {
    std::optional<Valor> r;
    if (c.resposta) r = ler(*c.resposta);
    EXPECT_EQ(display::linha_capa(c.numero, r), c.linha) << c.numero << " " << c.resposta.value_or("-");
  }
}

TEST(MensagensDisplay, LinhasDoDisplay) {
  struct Caso {
    std::string linha;
    std::optional<std::string> objeto;
  };
  // A line counts only if it holds one object and nothing else but white space around it, so an
  // array, a bare text or a second object after the first gives nothing. Each invalid byte becomes
  // one replacement character: the three bytes of the surrogate become three of them.
  const std::vector<Caso> casos{
      {"{\"t\":\"ola\"}\n", R"({"t":"ola"})"},
      {" \t{\"t\":\"ola\"}\r\n", R"({"t":"ola"})"},
      {"\xC2\xA0{\"a\":1}\xE2\x80\x83\n", R"({"a":1})"},  // Unicode white space trimmed too
      // Bad UTF-8 is replaced, so the rest of the line still counts.
      {"{\"v\":\"1\xFF\xC0\"}\n", "{\"v\":\"1\xEF\xBF\xBD\xEF\xBF\xBD\"}"},
      {"{\"v\":\"\xED\xA0\x80\"}\n", "{\"v\":\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\"}"},  // a surrogate
      {"[1,2]\n", std::nullopt},
      {"\"texto\"\n", std::nullopt},
      {"ola\n", std::nullopt},
      {"\n", std::nullopt},
      {"{\"t\":\"ola\"\n", std::nullopt},
      {"{\"t\":\"ola\"} {}\n", std::nullopt},
      {std::string(5000, '[') + "\n", std::nullopt},
      {"{\"a\":" + std::string(1000, '[') + std::string(1000, ']') + "}\n", std::nullopt},  // too deep
  };
  for (const auto& c : casos) {
    const auto v = display::ler_linha_json(c.linha);
    // Stops the test on a mismatch, so the expected text below is read only when there is one. The
    // cut to 40 characters keeps the message short for the lines thousands of bytes long.
    ASSERT_EQ(v.has_value(), c.objeto.has_value()) << c.linha.substr(0, 40);
    if (v) {
      EXPECT_EQ(json::compacto(*v), *c.objeto);
    }
  }
}

// The span only views the bytes of `s`, which outlive the call.
std::vector<std::string> acrescentar(display::BufferLinhas& b, const std::string& s) {
  return b.acrescentar(std::span(reinterpret_cast<const uint8_t*>(s.data()), s.size()));
}

TEST(MensagensDisplay, BufferDeLinhas) {
  display::BufferLinhas b;
  EXPECT_TRUE(acrescentar(b, "{\"t\":").empty());
  // The first line joins both feeds: the start kept from the call before and the rest up to the
  // line feed. Lines are cut without looking at their JSON, so the unfinished object comes out
  // too, and the lone brace after it stays as the one pending byte.
  EXPECT_EQ(acrescentar(b, "\"ola\"}\n{\"a\"\n{"), (std::vector<std::string>{"{\"t\":\"ola\"}\n", "{\"a\"\n"}));
  EXPECT_EQ(b.pendentes(), 1u);
  b.limpar();
  // 70,000 bytes without a line feed, fed in reads of 8 KiB: dropped once past
  // 64 KiB, and the lines after it come through.
  const std::string lixo(70000, 'x');
  std::vector<std::string> linhas;
  // Eight full reads make 65,536 bytes; the ninth brings the last 4,464 and passes the limit. The
  // check after each read shows that the buffer does not keep growing with the garbage.
  for (std::size_t i = 0; i < lixo.size(); i += 8192) {
    for (auto& l : acrescentar(b, lixo.substr(i, 8192))) linhas.push_back(l);
    EXPECT_LE(b.pendentes(), display::limite_linha);
  }
  // The leading line feed ends whatever is left of the garbage, which may come out as a line of
  // its own. So only the last line is compared exactly, and the first must merely be shorter than
  // the garbage.
  for (auto& l : acrescentar(b, "\n{\"t\":\"ola\"}\n")) linhas.push_back(l);
  ASSERT_FALSE(linhas.empty());
  EXPECT_EQ(linhas.back(), "{\"t\":\"ola\"}\n");
  EXPECT_LT(linhas.front().size(), lixo.size());
  EXPECT_EQ(b.pendentes(), 0u);
}

TEST(MensagensDisplay, Saudacao) {
  struct Caso {
    const char* linha;
    bool ola;
    bool do_firmware;
    const char* versao;
    bool blk;
    bool reiniciou;
    const char* rr;
    std::optional<std::string> motivo;
  };
  // A version that is text is kept as it is, null gives an empty one, and other values become
  // their JSON text. `blk` needs a real true, while `b` is looser: false, null and integer 0 mean
  // no restart, but 1, "sim" and 0.0 do. The reason is found only for a known integer code, so 7.0
  // and "9" have none, and it is filled in even without a restart, as with `b` false and code 4.
  const Caso casos[] = {
      {R"({"t":"ola","app":"pravex-display","v":"1.4.2","blk":true})", true, true, "1.4.2", true, false, "None", {}},
      {R"({"t":"ola","app":"outra","v":null,"blk":"true"})", true, false, "", false, false, "None", {}},
      {R"({"t":"ola","v":3,"b":false,"rr":4})", true, false, "3", false, false, "4", "travou e reiniciou"},
      {R"({"t":"ola","v":{"a":[1]},"b":0})", true, false, "{\"a\":[1]}", false, false, "None", {}},
      {R"({"t":"ola","v":1.5,"b":null})", true, false, "1.5", false, false, "None", {}},
      {R"({"t":"ola","b":true,"rr":9})", true, false, "", false, true, "9", "queda de energia (brownout)"},
      {R"({"t":"ola","b":1})", true, false, "", false, true, "None", {}},
      {R"({"t":"ola","b":"sim","rr":6})", true, false, "", false, true, "6", "watchdog"},
      {R"({"t":"ola","b":0.0,"rr":5})", true, false, "", false, true, "5", "watchdog"},
      {R"({"t":"ola","b":1,"rr":7.0})", true, false, "", false, true, "7.0", {}},
      {R"({"t":"ola","b":1,"rr":"9"})", true, false, "", false, true, "\"9\"", {}},
      {R"({"t":"ola","b":1,"rr":-1})", true, false, "", false, true, "-1", {}},
      {R"({"t":"ola","b":1,"rr":18446744073709551615})", true, false, "", false, true, "18446744073709551615", {}},
      {R"({"t":"OLA","app":"pravex-display"})", false, false, "", false, false, "", {}},
      {R"({"app":"pravex-display"})", false, false, "", false, false, "", {}},
      {R"({"t":["ola"]})", false, false, "", false, false, "", {}},
  };
  for (const auto& c : casos) {
    const auto s = display::ler_saudacao(ler(c.linha));
    ASSERT_EQ(s.has_value(), c.ola) << c.linha;
    // Without a greeting there is nothing to compare, and reading through the empty result would
    // be undefined.
    if (!s) continue;
    EXPECT_EQ(s->do_firmware, c.do_firmware) << c.linha;
    EXPECT_EQ(s->versao, c.versao) << c.linha;
    EXPECT_EQ(s->blk, c.blk) << c.linha;
    EXPECT_EQ(s->reiniciou, c.reiniciou) << c.linha;
    EXPECT_EQ(s->rr_texto, c.rr) << c.linha;
    EXPECT_EQ(s->motivo, c.motivo) << c.linha;
  }
}

}  // namespace
