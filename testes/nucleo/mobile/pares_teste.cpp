// Peers that loopback cannot produce (public and private LAN addresses),
// from a network that hands the bridge datagrams and connections.
#include <gtest/gtest.h>

#include <deque>

#include "apoio_ponte.h"

namespace {

using namespace apoio;
using plataforma::EnderecoRede;

// Meeting point of the test and the fakes. The test fills datagramas and conexoes, the bridge's
// calls take from the front and leave what they did in respostas_para and servidas. Every access
// to the four containers holds trava, since the bridge works on threads of its own.
struct Fio {
  std::mutex trava;
  std::deque<std::pair<std::string, EnderecoRede>> datagramas;
  std::vector<EnderecoRede> respostas_para;
  std::deque<EnderecoRede> conexoes;
  std::vector<std::pair<EnderecoRede, bool>> servidas;  // peer, whether the bridge read from it
};

class ConexaoFalsa final : public plataforma::ConexaoTcp {
 public:
  ConexaoFalsa(std::shared_ptr<Fio> f, EnderecoRede par) : f_(std::move(f)), par_(par) {}
  // The entry goes in on destruction, when lida_ can no longer change, so three entries in
  // servidas mean that the bridge has let go of three connections. The mutex is not recursive: a
  // connection must not be destroyed by a thread that holds trava.
  ~ConexaoFalsa() override {
    std::lock_guard g(f_->trava);
    f_->servidas.emplace_back(par_, lida_);
  }
  plataforma::ResultadoRede<std::size_t> ler(std::span<uint8_t>) override {
    // The attempt alone counts as reading, though no byte is ever delivered.
    lida_ = true;
    return 0;  // the phone hangs up at once
  }
  plataforma::ResultadoRede<std::size_t> escrever(std::span<const uint8_t> d) override { return d.size(); }
  plataforma::ResultadoRede<void> definir_prazo_recepcao(std::optional<std::chrono::milliseconds>) override {
    return {};
  }
  plataforma::ResultadoRede<void> definir_bloqueante(bool) override { return {}; }
  void encerrar() override {}
  plataforma::ResultadoRede<std::unique_ptr<plataforma::ConexaoTcp>> duplicar() override {
    // A second ConexaoFalsa for the same peer would add its own entry to servidas; failing here
    // keeps one entry for each accepted peer.
    return std::unexpected(plataforma::FalhaRede{});
  }
  plataforma::ResultadoRede<EnderecoRede> endereco_par() override { return par_; }

 private:
  std::shared_ptr<Fio> f_;
  EnderecoRede par_;
  bool lida_ = false;
};

class RedeFalsa final : public plataforma::Rede {
 public:
  explicit RedeFalsa(std::shared_ptr<Fio> f) : f_(std::move(f)) {}

  // The fake's sockets never block: their waits end at once, and the reads
  // that find nothing sleep a little instead.
  class Sinal final : public plataforma::SinalRede {
   public:
    void levantar() override {}
    void baixar() override {}
  };

  class Udp final : public plataforma::SocketUdp {
   public:
    explicit Udp(std::shared_ptr<Fio> f) : f_(std::move(f)) {}
    // Hands over the oldest datagram. The inner block releases trava before the sleep, so an idle
    // reader does not hold up the test or the other fakes. The caller's buffer must fit the whole
    // text, 18 bytes for the request used here.
    plataforma::ResultadoRede<Datagrama> receber(std::span<uint8_t> b) override {
      {
        std::lock_guard g(f_->trava);
        if (!f_->datagramas.empty()) {
          // The pair is copied out, so the text and address outlive the pop_front below.
          auto [texto, de] = f_->datagramas.front();
          f_->datagramas.pop_front();
          std::copy(texto.begin(), texto.end(), b.begin());
          return Datagrama{texto.size(), de};
        }
      }
      std::this_thread::sleep_for(5ms);
      return std::unexpected(plataforma::FalhaRede{plataforma::ErroRede::tempo_esgotado, ""});
    }
    plataforma::ResultadoRede<void> enviar(std::span<const uint8_t>, const EnderecoRede& d) override {
      std::lock_guard g(f_->trava);
      // The destination is all that is kept: the test asks who was answered, not with what.
      f_->respostas_para.push_back(d);
      return {};
    }
    plataforma::ResultadoRede<void> definir_prazo_recepcao(std::chrono::milliseconds) override { return {}; }
    plataforma::ResultadoRede<EnderecoRede> endereco_local() override { return EnderecoRede{}; }
    plataforma::ResultadoRede<void> esperar(const plataforma::SinalRede&,
                                            std::optional<std::chrono::nanoseconds>) override {
      return {};
    }

   private:
    std::shared_ptr<Fio> f_;
  };

  class Ouvinte final : public plataforma::OuvinteTcp {
   public:
    explicit Ouvinte(std::shared_ptr<Fio> f) : f_(std::move(f)) {}
    // Same pattern as Udp::receber, but an empty queue is reported as bloquearia instead of a
    // timeout.
    plataforma::ResultadoRede<Aceita> aceitar(std::chrono::milliseconds) override {
      {
        std::lock_guard g(f_->trava);
        if (!f_->conexoes.empty()) {
          auto par = f_->conexoes.front();
          f_->conexoes.pop_front();
          return Aceita{std::make_unique<ConexaoFalsa>(f_, par), par, plataforma::EnderecoRede::ipv4(127, 0, 0, 1, 0)};
        }
      }
      std::this_thread::sleep_for(5ms);
      return std::unexpected(plataforma::FalhaRede{plataforma::ErroRede::bloquearia, ""});
    }
    plataforma::ResultadoRede<EnderecoRede> endereco_local() override { return EnderecoRede{}; }
    plataforma::ResultadoRede<void> esperar(const plataforma::SinalRede&,
                                            std::optional<std::chrono::nanoseconds>) override {
      return {};
    }

   private:
    std::shared_ptr<Fio> f_;
  };

  // The requested address is ignored, and each socket opened shares the one queue in Fio.
  plataforma::ResultadoRede<std::unique_ptr<plataforma::SocketUdp>> abrir_udp(const EnderecoRede&) override {
    return std::make_unique<Udp>(f_);
  }
  plataforma::ResultadoRede<std::unique_ptr<plataforma::OuvinteTcp>> ouvir_tcp(const EnderecoRede&, int) override {
    return std::make_unique<Ouvinte>(f_);
  }
  plataforma::ResultadoRede<std::unique_ptr<plataforma::ConexaoTcp>> conectar_tcp(const EnderecoRede&) override {
    return std::unexpected(plataforma::FalhaRede{});
  }
  plataforma::ResultadoRede<std::shared_ptr<plataforma::SinalRede>> criar_sinal() override {
    return std::make_shared<Sinal>();
  }
  std::optional<std::string> nome_host() override { return std::nullopt; }

 private:
  std::shared_ptr<Fio> f_;
};

TEST(Pares, SoEnderecosLocaisSaoAtendidos) {
  MaquinaTemporaria m;
  auto fio = std::make_shared<Fio>();
  auto sistema = m.sistema();
  sistema.rede = std::make_shared<RedeFalsa>(fio);
  auto ponte = mobile::criar(sistema, {}, nullptr, [] {});

  const auto publico = EnderecoRede::ipv4(8, 8, 8, 8, 5000);
  const auto casa = EnderecoRede::ipv4(192, 168, 1, 7, 5001);
  const auto vizinho = EnderecoRede::ipv4(100, 64, 0, 9, 5002);  // carrier-grade NAT is not local
  {
    // Both queues are filled before the service opens, so its first reads already find work.
    std::lock_guard g(fio->trava);
    for (const auto& de : {publico, casa, vizinho}) {
      fio->datagramas.emplace_back("PRAVEX_DISCOVER_V2", de);
      fio->conexoes.push_back(de);
    }
  }
  mobile::abrir_procura(ponte);
  ASSERT_TRUE(esperar_ate([&] {
    std::lock_guard g(fio->trava);
    // An empty queue shows only that the last datagram was taken, not that its handling is over;
    // the wait after parar covers that.
    return fio->datagramas.empty() && fio->servidas.size() == 3;
  }));
  mobile::parar(ponte);
  // A count of one means that no thread still holds the state, so no late reply can slip in after
  // the checks below.
  EXPECT_TRUE(esperar_ate([&] { return ponte.estado.use_count() == 1; }));
  std::lock_guard g(fio->trava);
  // Equality with a one-element list also rules out a second reply to the same peer.
  EXPECT_EQ(fio->respostas_para, std::vector<EnderecoRede>{casa});
  // Connections from outside are closed before anything is read from them.
  for (const auto& [par, lida] : fio->servidas) EXPECT_EQ(lida, par == casa) << plataforma::texto_endereco(par);
}

}  // namespace
