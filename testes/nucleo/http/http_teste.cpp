/*
 * Checks the HTTP client in two stages: URL splitting by table, with no network, then real
 * requests to servers started by the tests themselves. The fixture keeps one HTTPS server for the
 * whole suite, and a test sets the routes it needs before asking for them. A request returns once
 * the headers are in, and the body is then pulled through ler_corpo or ler_dados. An error can
 * therefore surface at either step, as a message string, and the tests check at which one it does.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "nucleo/http/http.h"
#include "testes/apoio/servidor_https.h"

namespace {

using nlohmann::json;

// When ok is false only url and erro are compared; the fields between them are fillers.
struct CasoUrl {
  std::string url;
  bool ok;
  bool seguro;
  std::string host;
  uint16_t porta;
  std::string caminho;
  std::string erro;
};

TEST(DividirUrl, TabelaDeCasos) {
  // A port of digits is read as a number, so 000443 is 443, 0 means the scheme's default and 65536
  // is refused. Text after the colon that isn't a number, or nothing at all, stays part of the
  // host. A colon after the first slash belongs to the path, as in h/a:99. The scheme must be in
  // lower case.
  const CasoUrl casos[] = {
      {"https://exemplo.com", true, true, "exemplo.com", 443, "/", ""},
      {"http://exemplo.com", true, false, "exemplo.com", 80, "/", ""},
      {"https://exemplo.com:8443/a/b?c=d&e", true, true, "exemplo.com", 8443, "/a/b?c=d&e", ""},
      {"http://exemplo.com:65535/", true, false, "exemplo.com", 65535, "/", ""},
      {"https://exemplo.com:000443/x", true, true, "exemplo.com", 443, "/x", ""},
      {"https://exemplo.com:0/x", true, true, "exemplo.com", 443, "/x", ""},
      {"https://exemplo.com:abc/x", true, true, "exemplo.com:abc", 443, "/x", ""},
      {"https://exemplo.com:/x", true, true, "exemplo.com:", 443, "/x", ""},
      {"https://[::1]:8443/v", true, true, "[::1]", 8443, "/v", ""},
      {"https://[::1]/v", true, true, "[::1]", 443, "/v", ""},
      {"https://h/a:99", true, true, "h", 443, "/a:99", ""},
      {"https://exemplo.com:65536/", false, false, "", 0, "", "porta inválida"},
      {"https://exemplo.com:99999999999999999999999/", false, false, "", 0, "", "porta inválida"},
      {"HTTPS://exemplo.com/", false, false, "", 0, "", "endereço inválido: HTTPS://exemplo.com/"},
      {"Http://exemplo.com/", false, false, "", 0, "", "endereço inválido: Http://exemplo.com/"},
      {"ftp://exemplo.com/", false, false, "", 0, "", "endereço inválido: ftp://exemplo.com/"},
      {"exemplo.com/x", false, false, "", 0, "", "endereço inválido: exemplo.com/x"},
      {"", false, false, "", 0, "", "endereço inválido: "},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.url);
    const auto r = http::dividir_url(c.url);
    ASSERT_EQ(r.has_value(), c.ok);
    // A failed result has no value, so the field checks below must not be reached: using -> on it
    // would be undefined.
    if (!c.ok) {
      EXPECT_EQ(r.error(), c.erro);
      continue;
    }
    EXPECT_EQ(r->seguro, c.seguro);
    EXPECT_EQ(r->host, c.host);
    EXPECT_EQ(r->porta, c.porta);
    EXPECT_EQ(r->caminho, c.caminho);
  }
  // requisitar gives the same errors before touching the network.
  EXPECT_EQ(http::requisitar("HTTPS://x/", {}, 1000).error(), "endereço inválido: HTTPS://x/");
  EXPECT_EQ(http::requisitar("https://x:70000/", {}, 1000).error(), "porta inválida");
}

// The server is static and shared, so routes and the list of received requests outlive a single
// test.
class Http : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { servidor_ = apoio::abrir_servidor(erro_servidor_); }
  static void TearDownTestSuite() { servidor_.reset(); }
  // A fatal failure in SetUp keeps the test body from running, so srv() is never used on a null
  // pointer there, and the reason saved at suite start is printed for each test.
  void SetUp() override { ASSERT_TRUE(servidor_) << erro_servidor_; }
  static apoio::ServidorHttps& srv() { return *servidor_; }
  // The file of the test authority goes into the first field of Opcoes. With default options the
  // same server is rejected, as VerificacaoEConexaoRecusada shows.
  static http::Opcoes confiar() { return {apoio::autoridade_teste().ca.string()}; }
  static std::expected<http::RespostaHttp, std::string> pedir(const std::string& caminho, uint32_t tempo = 5000,
                                                              const std::vector<http::Cabecalho>& cab = {}) {
    return http::requisitar(srv().url(caminho), cab, tempo, confiar());
  }
  static inline std::unique_ptr<apoio::ServidorHttps> servidor_;
  static inline std::string erro_servidor_;
};

TEST_F(Http, StatusTamanhoCorpoECabecalhos) {
  srv().definir_rotas({{"/ok", {{"corpo", "olá, mundo"}, {"cabecalhos", {{"X-Teste", "1"}}}}},
                       {"/vazio", {{"corpo", ""}}},
                       {"/sem-tamanho", {{"corpo", "até o fim"}, {"sem_tamanho", true}}},
                       {"/r", {{"status", 302}, {"cabecalhos", {{"Location", srv().url("/ok")}}}}}});
  {
    // The fragment must not reach the server, while the query must. The third header carries a
    // line break that would start a header of its own, and it has to be dropped whole: neither
    // X-Quebra nor X-Injetado may arrive.
    auto r =
        pedir("/ok?a=1&b=2#fragmento", 5000,
              {{"User-Agent", "PRAVEX/3.0.7 beta"}, {"Cache-Control", "no-cache"}, {"X-Quebra", "a\r\nX-Injetado: 1"}});
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->status, 200u);
    // The size is in bytes, not characters: the text has 10 characters, but in UTF-8 the accented
    // letter takes two bytes, giving 11.
    EXPECT_EQ(r->tamanho, std::string("olá, mundo").size());
    EXPECT_EQ(http::ler_corpo(std::move(*r)).value(), "olá, mundo");
    // The last entry is this request only because nothing else was sent in between. Header names
    // are looked up in lower case.
    const auto p = srv().pedidos().back();
    EXPECT_EQ(p["caminho"], "/ok?a=1&b=2");
    EXPECT_EQ(p["cabecalhos"]["user-agent"], "PRAVEX/3.0.7 beta");  // the caller's replaces "PRAVEX"
    EXPECT_EQ(p["cabecalhos"]["cache-control"], "no-cache");
    EXPECT_FALSE(p["cabecalhos"].contains("x-injetado"));
    EXPECT_FALSE(p["cabecalhos"].contains("x-quebra"));
  }
  {
    auto r = pedir("/ok");
    ASSERT_TRUE(r);
    EXPECT_EQ(srv().pedidos().back()["cabecalhos"]["user-agent"], "PRAVEX");
  }
  {
    auto r = pedir("/vazio");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->tamanho, 0u);
    EXPECT_EQ(http::ler_corpo(std::move(*r)).value(), "");
  }
  {
    auto r = pedir("/sem-tamanho");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200u);
    // An unannounced length gives 0, just like the empty body above, so a size of 0 doesn't mean
    // there is nothing to read.
    EXPECT_EQ(r->tamanho, 0u);
    EXPECT_EQ(http::ler_corpo(std::move(*r)).value(), "até o fim");
  }
  {
    // A 404 comes back as a response, open and readable; the caller closes it.
    auto r = pedir("/nada");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 404u);
    char b[64];
    auto n = http::ler_dados(*r, b);
    ASSERT_TRUE(n);
    EXPECT_EQ(std::string(b, *n), "não achei");
    http::fechar(*r);
    // Reading after closing is an error, unlike reading after the end of a body, which gives 0
    // bytes.
    EXPECT_FALSE(http::ler_dados(*r, b));
  }
  {
    // The redirect is followed inside the call, so the caller sees the final 200 and never the
    // 302.
    auto r = pedir("/r");
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->status, 200u);
    EXPECT_EQ(http::ler_corpo(std::move(*r)).value(), "olá, mundo");
  }
}

TEST_F(Http, CorpoEmPedacosEGrandeDemais) {
  const auto arquivo = srv().pasta() / "grande.bin";
  std::string grande(3'500'000, '\0');
  // A varying pattern lets the comparison catch wrong content and not just a wrong length. Byte 1,
  // for example, is 7919 >> 3 = 989, cut to its low byte, 221.
  for (std::size_t i = 0; i < grande.size(); ++i) grande[i] = static_cast<char>((i * 7919u) >> 3);
  // The stream is a temporary, closed and flushed at the end of this statement, so the file is
  // complete before the server is asked for it.
  std::ofstream(arquivo, std::ios::binary) << grande;
  srv().definir_rotas(
      {{"/grande", {{"corpo_arquivo", arquivo.string()}}}, {"/curto", {{"corpo", "0123456789"}, {"tamanho", 100}}}});

  auto r = pedir("/grande");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->tamanho, grande.size());
  // The reader falls behind on purpose: the transfer must pause, not pile up.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  std::string lido;
  std::vector<char> buf(262144);
  // Zero bytes is the only normal end of the loop. A read may return less than the buffer holds,
  // and at 262144 bytes each the 3,500,000 bytes need at least 14 reads.
  for (;;) {
    auto n = http::ler_dados(*r, buf);
    ASSERT_TRUE(n) << n.error();
    if (*n == 0) break;
    EXPECT_LE(*n, buf.size());
    lido.append(buf.data(), *n);
  }
  EXPECT_EQ(lido.size(), grande.size());
  // On a mismatch EXPECT_EQ would print both strings of 3.5 MB; this prints only the expression.
  EXPECT_TRUE(lido == grande);
  EXPECT_EQ(http::ler_dados(*r, buf).value(), 0u);

  auto limitado = pedir("/grande");
  ASSERT_TRUE(limitado);
  // Going over the limit is an error, not a body cut to 1000 bytes.
  EXPECT_EQ(http::ler_corpo(std::move(*limitado), 1000).error(), "resposta grande demais (mais de 1000 bytes)");

  // The server closes after 10 of the 100 bytes it announced.
  auto curto = pedir("/curto");
  ASSERT_TRUE(curto);
  EXPECT_EQ(curto->tamanho, 100u);
  const auto e = http::ler_corpo(std::move(*curto));
  ASSERT_FALSE(e);
  EXPECT_EQ(e.error(), "A conexão terminou antes do fim da resposta (curl 18)");
}

// One time-out bounds every wait: the TLS handshake, the response's headers
// and each read of the body.
TEST_F(Http, TemposEsgotados) {
  apoio::PortaMuda muda;
  srv().definir_rotas({{"/mudo", {{"mudo", true}}}, {"/lento", {{"corpo", "tarde"}, {"pausa_ms", 30000}}}});
  const auto tempo_esgotado = "A operação excedeu o tempo limite (curl 28)";
  // Two places to get stuck: a port that never answers the handshake, and a server that completes
  // it but sends no headers.
  const std::string sem_resposta[] = {"https://127.0.0.1:" + std::to_string(muda.porta()) + "/", srv().url("/mudo")};
  for (const auto& url : sem_resposta) {
    SCOPED_TRACE(url);
    const auto inicio = std::chrono::steady_clock::now();
    const auto r = http::requisitar(url, {}, 300, confiar());
    const auto passou = std::chrono::steady_clock::now() - inicio;
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), tempo_esgotado);
    // The lower bound proves the call really waited instead of failing at once, with some
    // tolerance for timers. The upper one leaves room for a slow machine.
    EXPECT_GE(passou, std::chrono::milliseconds(250));
    EXPECT_LT(passou, std::chrono::milliseconds(3000));
  }
  // The body is held back for 30 s, ten times this time-out, so the read must give up first.
  auto lento = pedir("/lento", 3000);
  ASSERT_TRUE(lento) << lento.error();  // the headers came at once
  EXPECT_EQ(http::ler_corpo(std::move(*lento)).error(), tempo_esgotado);
}

TEST_F(Http, PrazoTotalContraCorpoGotejado) {
  // 40 bytes at 50 ms apart take about 2 s in all, yet no single wait comes near the 1000 ms
  // allowed per wait.
  srv().definir_rotas({{"/gotas", {{"corpo", std::string(40, 'g')}, {"gotejar_ms", 50}}}});
  // Without an overall deadline the per-wait time-out never passes.
  auto sem = pedir("/gotas", 1000);
  ASSERT_TRUE(sem) << sem.error();
  EXPECT_EQ(http::ler_corpo(std::move(*sem)), std::string(40, 'g'));

  auto opcoes = confiar();
  opcoes.prazo_total_ms = 600;
  // The clock starts before the request, so the measured time includes the connection. Ending
  // below 1500 ms shows the 600 ms deadline cut the body off before its 2 s were over.
  const auto inicio = std::chrono::steady_clock::now();
  auto com = http::requisitar(srv().url("/gotas"), {}, 1000, opcoes);
  ASSERT_TRUE(com) << com.error();
  EXPECT_EQ(http::ler_corpo(std::move(*com)).error(), "A operação excedeu o tempo limite (curl 28)");
  const auto passou = std::chrono::steady_clock::now() - inicio;
  EXPECT_GE(passou, std::chrono::milliseconds(550));
  EXPECT_LT(passou, std::chrono::milliseconds(1500));
}

TEST_F(Http, VerificacaoEConexaoRecusada) {
  srv().definir_rotas({{"/ok", {{"corpo", "x"}}}});
  apoio::ServidorHttps estranho(&apoio::autoridade_estranha());
  estranho.definir_rotas({{"/ok", {{"corpo", "x"}}}});
  const auto certificado = "O certificado do servidor não é válido ou não é confiável (curl 60)";
  struct Caso {
    std::string url;
    http::Opcoes opcoes;
    std::string erro;
  };
  // The first three cases fail on the certificate, each for a different reason; the third reaches
  // the same server and port as the first, under another name. The missing authority file has its
  // own error. Connection failures name the host without its port, and text before an @ stays in
  // that name.
  const std::vector<Caso> casos = {
      {srv().url("/ok"), http::Opcoes(), certificado},  // the test authority unknown
      {estranho.url("/ok"), confiar(), certificado},    // signed by someone else
      {"https://localhost:" + std::to_string(srv().porta()) + "/ok", confiar(), certificado},  // name mismatch
      {srv().url("/ok"), http::Opcoes{"/nao/existe.pem"},
       "Não foi possível carregar os certificados confiáveis (curl 77)"},
      {"https://127.0.0.1:" + std::to_string(apoio::porta_fechada()) + "/", confiar(),
       "não consegui conectar em 127.0.0.1"},
      {"https://exemplo@127.0.0.1/", confiar(), "não consegui conectar em exemplo@127.0.0.1"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.url);
    const auto r = http::requisitar(c.url, {}, 5000, c.opcoes);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), c.erro);
  }
}

TEST_F(Http, RedirecionamentoDeHttpsParaHttpRecusado) {
  // With no authority this server speaks plain http.
  apoio::ServidorHttps simples(nullptr);
  simples.definir_rotas({{"/ok", {{"corpo", "em claro"}}}});
  srv().definir_rotas({{"/para-http", {{"status", 302}, {"cabecalhos", {{"Location", simples.url("/ok")}}}}}});
  const auto r = pedir("/para-http");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "O servidor redirecionou para um endereço não permitido (curl 1)");
  // An empty list proves the redirect was refused before anything was sent in clear, not after the
  // reply.
  EXPECT_TRUE(simples.pedidos().empty());

  // Plain http stays available to callers that ask for it.
  auto claro = http::requisitar(simples.url("/ok"), {}, 5000);
  ASSERT_TRUE(claro) << claro.error();
  EXPECT_EQ(http::ler_corpo(std::move(*claro)).value(), "em claro");
}

}  // namespace
