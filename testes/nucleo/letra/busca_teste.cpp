/*
 * Runs the lyric search against a local HTTPS server: the request sent, the choice among
 * candidates, the failures, and the worker that puts its answer on a channel. Tests set the
 * server's routes first and then search. The server is shared by the suite and nothing here resets
 * its routes between tests, so a new test must define its own.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <thread>

#include "nucleo/letra/busca.h"
#include "nucleo/modo_view/busca_letra.h"
#include "testes/apoio/servidor_https.h"

namespace {

using letra::LinhaLetra;
using Linhas = std::vector<LinhaLetra>;

struct BuscaLetra : ::testing::Test {
  static void SetUpTestSuite() { servidor_ = apoio::abrir_servidor(erro_servidor_); }
  static void TearDownTestSuite() { servidor_.reset(); }
  // A server that failed to open stops the test here with the stored reason, before srv()
  // dereferences an empty pointer.
  void SetUp() override { ASSERT_TRUE(servidor_) << erro_servidor_; }
  static apoio::ServidorHttps &srv() { return *servidor_; }
  // Port 0 means the suite's server. Another port changes the address but keeps the test authority
  // as the one to trust.
  static letra::OpcoesBusca opcoes(uint16_t porta = 0) {
    return {"127.0.0.1:" + std::to_string(porta ? porta : srv().porta()), {apoio::autoridade_teste().ca.string()}};
  }
  static void responder(const json::Valor &corpo, int status = 200) {
    srv().definir_rotas({{"/api/search", {{"status", status}, {"corpo", json::compacto(corpo)}}}});
  }
  static inline std::unique_ptr<apoio::ServidorHttps> servidor_;
  static inline std::string erro_servidor_;
};

// The first candidate matches 200 s exactly but has no lyric, so it must be passed over; the
// third, 1.4 s off, then beats the second, 50 s off. Its line with two time stamps becomes two
// entries, sorted by time.
const json::Valor resultados = json::Valor::array({
    {{"syncedLyrics", nullptr}, {"duration", 200}},
    {{"syncedLyrics", "[00:01.00]longe"}, {"duration", 250}},
    {{"syncedLyrics", "[00:02.00]Perto\r\n[00:01.00][00:03.00]Refrão\r\n"}, {"duration", 201.4}},
});

TEST_F(BuscaLetra, PedidoEEscolhaPelaDuracao) {
  responder(resultados);
  const auto r = letra::buscar("AC/DC", "Coração Partido", 200, opcoes());
  EXPECT_EQ(r, (Linhas{{1, "Refrão"}, {2, "Perto"}, {3, "Refrão"}}));
  const auto pedidos = srv().pedidos();
  ASSERT_FALSE(pedidos.empty());
  // The transfer library may write the percent escapes in lower case, which
  // means the same (RFC 3986); the encoding itself is tested on its own.
  auto caminho = pedidos.back()["caminho"].get<std::string>();
  // tolower needs an unsigned char value; a negative char would be undefined behaviour.
  for (auto &c : caminho) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  EXPECT_EQ(caminho, "/api/search?track_name=cora%c3%a7%c3%a3o+partido&artist_name=ac%2fdc");
  // Without a duration the first candidate wins.
  EXPECT_EQ(letra::buscar("a", "b", 0, opcoes()), (Linhas{{1, "longe"}}));
  // url_busca takes the title before the artist, while letra::buscar above takes the artist first.
  EXPECT_EQ(letra::url_busca("h:1", "t t", "a&b"), "https://h:1/api/search?track_name=t+t&artist_name=a%26b");
}

TEST_F(BuscaLetra, StatusNaoEExaminado) {
  responder(resultados, 404);
  EXPECT_EQ(letra::buscar("a", "b", 0, opcoes()).size(), 1u);
}

TEST_F(BuscaLetra, FalhasDaoLetraVazia) {
  srv().definir_rotas({{"/api/search", {{"status", 502}, {"corpo", "<html>Bad Gateway</html>"}}}});
  EXPECT_TRUE(letra::buscar("a", "b", 10, opcoes()).empty());
  srv().definir_rotas({{"/api/search", {{"corpo", "{}"}}}});
  EXPECT_TRUE(letra::buscar("a", "b", 10, opcoes()).empty());
  // A body past the cap is not read whole.
  const auto grande = srv().pasta() / "grande.json";
  {
    // The text is valid JSON with the lyric at the front, and its padding alone is as long as the
    // cap, so the size is what must refuse it. The block closes the stream before the file is
    // served.
    std::ofstream f(grande);
    f << R"([{"syncedLyrics":"[00:01]a","x":")" << std::string(letra::limite_corpo, 'x') << "\"}]";
  }
  srv().definir_rotas({{"/api/search", {{"corpo_arquivo", grande.string()}}}});
  EXPECT_TRUE(letra::buscar("a", "b", 10, opcoes()).empty());
  // Nothing listening, and a server whose authority nobody trusts.
  EXPECT_TRUE(letra::buscar("a", "b", 10, opcoes(apoio::porta_fechada())).empty());
  apoio::ServidorHttps estranho(&apoio::autoridade_estranha());
  estranho.definir_rotas({{"/api/search", {{"corpo", json::compacto(resultados)}}}});
  EXPECT_TRUE(letra::buscar("a", "b", 10, opcoes(estranho.porta())).empty());
  EXPECT_TRUE(estranho.pedidos().empty()) << "no request goes to an untrusted peer";
}

TEST_F(BuscaLetra, TrabalhadorDoModoView) {
  responder(resultados);
  auto [tx, rx] = comum::canal<modo_view::RespostaLetra>();
  std::thread t(modo_view::buscar_letra, plataforma::Sistema{}, tx, "Música", "Banda", int64_t{201}, opcoes());
  // The join makes sure the answer was sent before it is looked for. std::thread copied tx, so the
  // same sender can serve the later threads.
  t.join();
  auto r = rx.tentar_receber();
  ASSERT_TRUE(r);
  EXPECT_EQ(r->titulo, "Música");
  EXPECT_EQ(r->artista, "Banda");
  EXPECT_EQ(r->duracao, 201);
  EXPECT_EQ(r->linhas.size(), 3u);

  // No lyric: the placeholder, which the current-line rule ends at 5 s.
  srv().definir_rotas({{"/api/search", {{"corpo", "[]"}}}});
  std::thread v(modo_view::buscar_letra, plataforma::Sistema{}, tx, "Outra", "Banda", int64_t{0}, opcoes());
  v.join();
  r = rx.tentar_receber();
  ASSERT_TRUE(r);
  EXPECT_EQ(r->linhas, (Linhas{{0, "Sem letra sincronizada"}, {5, ""}}));
  EXPECT_EQ(letra::linha_atual(r->linhas, 4.8, 100).texto, "Sem letra sincronizada");
  // The line marked 5 s is already current at 4.95 s but not at 4.8 s, so the rule runs slightly
  // ahead of the clock.
  const auto depois = letra::linha_atual(r->linhas, 4.95, 100);
  EXPECT_EQ(depois.indice, 1u);
  EXPECT_EQ(depois.texto, "");

  // The receiver gone: the answer is dropped and the thread ends.
  rx.fechar();
  std::thread w(modo_view::buscar_letra, plataforma::Sistema{}, tx, "X", "Y", int64_t{1}, opcoes());
  w.join();
  EXPECT_FALSE(rx.tentar_receber());
}

}  // namespace
