/*
 * Drives the simulated capture device from a JSON description through to audio packets, with time
 * moved by hand on the virtual clock. The fixture gives each test its own machine over a random
 * temporary folder. A test loads a description, takes the system from it and activates an output;
 * to get packets it then initialises and starts the client, in that order. Packets are read
 * through the client, while client counts and invalidation are reached through the machine.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "nucleo/comum/ids.h"
#include "plataforma/simulada/captura_simulada.h"
#include "plataforma/simulada/maquina.h"

namespace {

using namespace std::chrono_literals;

class CapturaSimulada : public ::testing::Test {
 protected:
  void SetUp() override {
    raiz_ = std::filesystem::temp_directory_path() / ("pravex-capsim-" + ids::hex_aleatorio(6));
    m_ = std::make_unique<plataforma::simulada::Maquina>(raiz_);
  }
  void TearDown() override {
    m_.reset();
    std::filesystem::remove_all(raiz_);
  }
  std::filesystem::path raiz_;
  std::unique_ptr<plataforma::simulada::Maquina> m_;
};

TEST_F(CapturaSimulada, DescricaoDaMaquina) {
  ASSERT_TRUE(m_->carregar(nlohmann::json::parse(R"({"captura": {
    "saida_padrao": "fones",
    "saidas": {"fones": {"formato": {"etiqueta": 1, "canais": 2, "taxa": 44100, "alinhamento": 4, "bits": 16},
                         "sinal": {"tipo": "silencio"}}},
    "processos": [{"pid": 7, "pai": 1, "exe": "Player.exe"}]
  }})")));
  auto s = m_->sistema();
  EXPECT_EQ(s.captura->saida_padrao(), "fones");
  const auto p = s.captura->processos();
  ASSERT_TRUE(p);
  ASSERT_EQ(p->size(), 1u);
  EXPECT_EQ((*p)[0].exe, "Player.exe");
  auto c = s.captura->ativar_saida("fones");
  ASSERT_TRUE(c);
  EXPECT_EQ((*c)->formato_mix().value(), (plataforma::FormatoAudio{1, 2, 44100, 4, 16}));
  EXPECT_FALSE(s.captura->ativar_saida("caixas"));
  // s was taken before this second load, yet it must report the new description, so loading
  // changes the capture device in place. A null default output reads back as no value.
  ASSERT_TRUE(m_->carregar(nlohmann::json::parse(R"({"captura": {"saida_padrao": null}})")));
  EXPECT_FALSE(s.captura->saida_padrao());

  // Refused in turn: a list in place of an object, a number as output name, a negative channel
  // count, a fractional rate, an unknown signal type, a process without exe, and processes given
  // as an object.
  const char* erradas[] = {
      R"({"captura": []})",
      R"({"captura": {"saida_padrao": 3}})",
      R"({"captura": {"saidas": {"x": {"formato": {"canais": -1}}}}})",
      R"({"captura": {"saidas": {"x": {"formato": {"taxa": 1.5}}}}})",
      R"({"captura": {"saidas": {"x": {"sinal": {"tipo": "ruido"}}}}})",
      R"({"captura": {"processos": [{"pid": 1, "pai": 0}]}})",
      R"({"captura": {"processos": {"pid": 1}}})",
  };
  for (const char* d : erradas) EXPECT_FALSE(m_->carregar(nlohmann::json::parse(d))) << d;
}

TEST_F(CapturaSimulada, PacotesDe10msComBufferDe200ms) {
  ASSERT_TRUE(m_->carregar(plataforma::simulada::Maquina::descricao_padrao()));
  auto s = m_->sistema();
  auto c = std::move(s.captura->ativar_saida("alto-falantes").value());
  const auto f = c->formato_mix().value();
  EXPECT_EQ(f, plataforma::FormatoAudio{});  // 48 kHz stereo float
  ASSERT_TRUE(c->inicializar(f, false));
  ASSERT_TRUE(c->iniciar());
  EXPECT_EQ(m_->captura().clientes_rodando(), 1);
  EXPECT_EQ(c->tamanho_proximo_pacote().value(), 0u);
  // At 48 kHz, 25 ms is 1200 frames: two packets of 480, with 240 left over. The remainder is not
  // offered as a short packet, so the size after the loop is 0.
  m_->relogio().avancar(25ms);
  // Two whole packets of 480 frames wait.
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(c->tamanho_proximo_pacote().value(), 480u);
    const auto p = c->obter_pacote().value();
    EXPECT_EQ(p.quadros, 480u);
    EXPECT_EQ(p.dados.size(), 480u * 8);
    EXPECT_FALSE(p.silencioso);
    float esquerda, direita;
    // A stereo float frame takes 8 bytes, so 8 * 100 is the left sample of frame 100 and the right
    // one follows 4 bytes later.
    std::memcpy(&esquerda, p.dados.data() + 8 * 100, 4);
    std::memcpy(&direita, p.dados.data() + 8 * 100 + 4, 4);
    EXPECT_EQ(esquerda, direita);
    ASSERT_TRUE(c->liberar_pacote(p.quadros));
  }
  EXPECT_EQ(c->tamanho_proximo_pacote().value(), 0u);
  // A second unread: only the last 200 ms (20 packets) are kept.
  m_->relogio().avancar(1s);
  // One second would make 100 packets of 10 ms; the loop counts what is left until the size falls
  // to 0.
  int pacotes = 0;
  while (c->tamanho_proximo_pacote().value() > 0) {
    ASSERT_TRUE(c->liberar_pacote(c->obter_pacote().value().quadros));
    ++pacotes;
  }
  EXPECT_EQ(pacotes, 20);
  m_->captura().invalidar_clientes();
  EXPECT_EQ(c->tamanho_proximo_pacote().error(), plataforma::ErroCaptura::dispositivo_invalidado);
  // The client is destroyed without a stop call and after its device was invalidated; both counts
  // must still end at 0.
  c.reset();
  EXPECT_EQ(m_->captura().clientes_abertos(), 0);
  EXPECT_EQ(m_->captura().clientes_rodando(), 0);
}

}  // namespace
