/*
 * Runs a phone bridge inside a test and lets the test watch it from both ends. What ClienteCru
 * writes to the TCP port reaches the bridge, which hands commands to Controle::responder through
 * the callback given in SetUp; the answer travels back as frames that ler_quadro takes apart. The
 * callbacks may run on the bridge's threads, so Controle and the bridge's state are each read
 * under their own lock, and TearDown waits for those threads before the fixture goes away.
 */
#pragma once
// A bridge on loopback ports of its own, a command callback that records
// what reaches the controller, and a raw WebSocket client that sends what
// libraries will not.
#include <arpa/inet.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "nucleo/json/escrita.h"
#include "nucleo/json/valores.h"
#include "nucleo/mobile/ponte.h"
#include "nucleo/mobile/protocolo.h"
#include "nucleo/mobile/servidor.h"
#include "testes/apoio/maquina_temporaria.h"

namespace apoio {

using namespace std::chrono_literals;
using json::Valor;

// The condition is tried before the clock is looked at, so one that already holds returns at once.
// It runs on the caller's thread without a lock, so it has to take those it needs.
inline bool esperar_ate(const std::function<bool()>& pronto, std::chrono::milliseconds limite = 5000ms) {
  const auto fim = std::chrono::steady_clock::now() + limite;
  while (!pronto()) {
    if (std::chrono::steady_clock::now() > fim) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

inline plataforma::EnderecoRede laco(uint16_t porta) { return plataforma::EnderecoRede::ipv4(127, 0, 0, 1, porta); }

// Two ports the system just handed out (UDP and TCP), free again.
inline std::pair<uint16_t, uint16_t> portas_livres(plataforma::Rede& rede) {
  // Port 0 lets the system choose. Both sockets stay open until the two numbers have been read and
  // close on return, which frees the ports for the bridge.
  auto u = rede.abrir_udp(laco(0));
  auto t = rede.ouvir_tcp(laco(0), 1);
  return {(*u)->endereco_local()->porta, (*t)->endereco_local()->porta};
}

// What reached the controller through the command callback.
struct Controle {
  // Guards the two lists and falhar_salvar; demora_volume is atomic because it is read outside the
  // lock.
  std::mutex trava;
  std::vector<std::pair<std::string, Valor>> pedidos;
  std::vector<Valor> listas_salvas;  // the `lista` of each "__mobile_confiaveis"
  bool falhar_salvar = false;
  std::atomic<std::chrono::milliseconds> demora_volume{0ms};  // each "canal_volume" takes this long

  mensagens::RespostaComando responder(const std::string& nome, const Valor& params) {
    {
      // The request is recorded in a scope of its own, so the lock is free during the sleep below:
      // a slow "canal_volume" does not hold up other commands, and a test sees it in nomes()
      // before it is answered.
      std::lock_guard g(trava);
      pedidos.emplace_back(nome, params);
    }
    if (nome == "canal_volume") std::this_thread::sleep_for(demora_volume.load());
    std::lock_guard g(trava);
    // The `n` of the request comes back in the answer, which lets a test match answers to
    // requests.
    if (nome == "marca") return Valor{{"n", params.at("n")}};
    if (nome == "get_state") return Valor{{"pcName", "PC-SIMULADO"}};
    if (nome == "__mobile_confiaveis") {
      listas_salvas.push_back(params.at("lista"));
      // The list has been recorded by now, so a test can see what the bridge tried to save even
      // when the save is made to fail.
      if (falhar_salvar) return std::unexpected(std::string("disco cheio"));
      return Valor::object();
    }
    if (nome == "falha") return std::unexpected(std::string("Falhou."));
    return Valor{{"feito", nome}};
  }
  std::vector<std::string> nomes() {
    std::lock_guard g(trava);
    std::vector<std::string> r;
    for (auto& [n, p] : pedidos) r.push_back(n);
    return r;
  }
};

class PonteTeste : public ::testing::Test {
 protected:
  void SetUp() override {
    sistema = maquina.sistema();
    std::tie(porta_udp, porta_tcp) = portas_livres(*sistema.rede);
    mobile::OpcoesPonte o;
    o.descoberta = laco(porta_udp);
    o.servidor = laco(porta_tcp);
    ponte = mobile::criar(
        sistema, {}, [this](const std::string& n, Valor p) { return controle.responder(n, p); }, [this] { ++avisos; },
        o);
  }
  // The count falls to 1 when the fixture's own handle is the last one left.
  void TearDown() override {
    mobile::parar(ponte);
    // Every thread holds a copy of the handle: once they are all gone no
    // callback can reach this fixture any more.
    EXPECT_TRUE(esperar_ate([&] { return ponte.estado.use_count() == 1; }));
  }

  mobile::EstadoPonte& estado() { return *ponte.estado; }
  // The plain auto return type makes a copy, so the result can be used after the lock is released.
  // A function passed in must not call pin() or ativa(), which take the same lock.
  template <typename F>
  auto ler(F f) {
    std::lock_guard g(estado().trava);
    return f(estado());
  }
  std::string pin() {
    return ler([](auto& e) { return e.pin.value_or(""); });
  }
  bool ativa() {
    return ler([](auto& e) { return e.ativa; });
  }
  std::string log() { return maquina.ler(arquivo_log); }
  // Adds a trusted phone directly, without pairing. The state keeps the hash of the token, so the
  // test presents the plain token when it connects.
  void confiar(const std::string& id, const std::string& token) {
    std::lock_guard g(estado().trava);
    estado().confiaveis.push_back({id, mobile::sha256_hex(token), Valor("Antigo")});
  }

  MaquinaTemporaria maquina;
  plataforma::Sistema sistema;
  uint16_t porta_udp = 0, porta_tcp = 0;
  Controle controle;
  std::atomic<int> avisos{0};
  // Declared last and so destroyed first, while controle and avisos, which its callbacks use,
  // still exist.
  mobile::PonteCelular ponte;
};

// A TCP connection to a loopback port from a chosen loopback address
// (127.0.0.2, say), so that one test can play several hosts.
class ConexaoDe final : public plataforma::ConexaoTcp {
 public:
  ConexaoDe(const char* origem, uint16_t porta) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, origem, &local.sin_addr);
    sockaddr_in remoto{};
    remoto.sin_family = AF_INET;
    remoto.sin_port = htons(porta);
    ::inet_pton(AF_INET, "127.0.0.1", &remoto.sin_addr);
    // Binding before connecting is what fixes the source address; the local port stays 0 for the
    // system to choose. If either call fails, fd_ goes back to -1 and aberta() reports it.
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        ::connect(fd_, reinterpret_cast<sockaddr*>(&remoto), sizeof remoto) != 0) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  ~ConexaoDe() override {
    if (fd_ >= 0) ::close(fd_);
  }
  bool aberta() const { return fd_ >= 0; }
  plataforma::ResultadoRede<std::size_t> ler(std::span<uint8_t> b) override {
    const auto n = ::recv(fd_, b.data(), b.size(), 0);
    // A result of 0 means that the other side closed, and it is passed on as zero bytes, not as an
    // error. After a receive time-out recv fails with EAGAIN, which fechada() must be able to tell
    // from other errors.
    if (n >= 0) return static_cast<std::size_t>(n);
    return std::unexpected(plataforma::FalhaRede{
        errno == EAGAIN ? plataforma::ErroRede::tempo_esgotado : plataforma::ErroRede::outro, "recv"});
  }
  plataforma::ResultadoRede<std::size_t> escrever(std::span<const uint8_t> d) override {
    // MSG_NOSIGNAL turns a write to a closed connection into an error; the default SIGPIPE would
    // end the whole test program.
    const auto n = ::send(fd_, d.data(), d.size(), MSG_NOSIGNAL);
    if (n > 0) return static_cast<std::size_t>(n);
    return std::unexpected(plataforma::FalhaRede{plataforma::ErroRede::outro, "send"});
  }
  plataforma::ResultadoRede<void> definir_prazo_recepcao(std::optional<std::chrono::milliseconds> prazo) override {
    // A zero timeval means no time-out, which is what an empty deadline asks for. 1500 ms becomes
    // 1 s and 500000 µs.
    timeval t{};
    if (prazo) t = {static_cast<time_t>(prazo->count() / 1000), static_cast<suseconds_t>(prazo->count() % 1000 * 1000)};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &t, sizeof t);
    return {};
  }
  plataforma::ResultadoRede<void> definir_bloqueante(bool) override { return {}; }
  void encerrar() override { ::shutdown(fd_, SHUT_RDWR); }
  plataforma::ResultadoRede<std::unique_ptr<plataforma::ConexaoTcp>> duplicar() override {
    return std::unexpected(plataforma::FalhaRede{});
  }
  plataforma::ResultadoRede<plataforma::EnderecoRede> endereco_par() override {
    return std::unexpected(plataforma::FalhaRede{});
  }

 private:
  int fd_ = -1;
};

// A WebSocket client over a plain TCP connection, masking as a phone must.
class ClienteCru {
 public:
  // A failed connection is reported but the object still exists; its methods then return false or
  // nothing instead of using a null pointer.
  ClienteCru(plataforma::Rede& rede, uint16_t porta) {
    auto c = rede.conectar_tcp(laco(porta));
    EXPECT_TRUE(c) << (c ? "" : c.error().texto);
    if (c) conexao_ = std::move(*c);
    if (conexao_) (void)conexao_->definir_prazo_recepcao(3000ms);
  }
  // From another loopback address: another host, as the bridge sees it.
  ClienteCru(const char* origem, uint16_t porta) {
    auto c = std::make_unique<ConexaoDe>(origem, porta);
    EXPECT_TRUE(c->aberta()) << origem;
    if (c->aberta()) conexao_ = std::move(c);
    if (conexao_) (void)conexao_->definir_prazo_recepcao(3000ms);
  }

  bool enviar(std::string_view bytes) {
    if (!conexao_) return false;
    while (!bytes.empty()) {
      auto r = conexao_->escrever({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
      if (!r || *r == 0) return false;
      bytes.remove_prefix(*r);
    }
    return true;
  }

  static std::string pedido(std::string_view cabecalhos_extra = "", bool com_chave = true) {
    std::string p = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n";
    if (com_chave) p += "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n";
    p += cabecalhos_extra;
    return p + "\r\n";
  }

  // The HTTP reply up to its blank line ("" when the connection ended first).
  std::string resposta_http() {
    std::string r;
    uint8_t b;
    if (!conexao_) return r;
    // One byte at a time, so that nothing after the blank line is consumed: the first frame may
    // follow directly, and ler_quadro has to find it whole.
    while (r.find("\r\n\r\n") == std::string::npos) {
      auto n = conexao_->ler({&b, 1});
      if (!n || *n == 0) return r;
      r.push_back(static_cast<char>(b));
    }
    return r;
  }

  bool abrir() {
    enviar(pedido());
    return resposta_http().starts_with("HTTP/1.1 101");
  }

  // Builds one frame. Clearing fin makes a fragment and clearing mascara leaves out the mask that
  // a client must use, so a test can send both on purpose.
  static std::string quadro(std::string_view carga, uint8_t opcode, bool fin = true, bool mascara = true) {
    std::string q;
    q.push_back(static_cast<char>((fin ? 0x80 : 0) | opcode));
    const uint8_t m = mascara ? 0x80 : 0;
    if (carga.size() <= 125) {
      q.push_back(static_cast<char>(m | carga.size()));
    } else if (carga.size() <= 0xFFFF) {
      q.push_back(static_cast<char>(m | 126));
      // Longer sizes follow in network byte order: 300 is 0x012C, so after the marker 126 come
      // 0x01 and 0x2C.
      q.push_back(static_cast<char>(carga.size() >> 8));
      q.push_back(static_cast<char>(carga.size()));
    } else {
      q.push_back(static_cast<char>(m | 127));
      for (int i = 7; i >= 0; --i) q.push_back(static_cast<char>(uint64_t{carga.size()} >> (8 * i)));
    }
    const char chave[4] = {0x12, 0x34, 0x56, 0x78};
    if (mascara) q.append(chave, 4);
    for (std::size_t i = 0; i < carga.size(); ++i)
      q.push_back(mascara ? static_cast<char>(carga[i] ^ chave[i % 4]) : carga[i]);
    return q;
  }

  bool enviar_json(const Valor& v) { return enviar(quadro(json::compacto(v), 1)); }

  struct Quadro {
    uint8_t opcode = 0;
    std::string carga;
  };
  // The next frame from the bridge; nothing when the connection ended or
  // stayed silent for 3 s.
  std::optional<Quadro> ler_quadro() {
    uint8_t c[2];
    if (!ler_exato(c, 2)) return std::nullopt;
    // The mask bit is dropped and no mask key is read, because a server sends its frames unmasked.
    // The FIN bit is not kept either, so a fragment comes back as a frame of its own.
    uint64_t n = c[1] & 0x7F;
    if (n >= 126) {
      uint8_t e[8];
      const int k = n == 126 ? 2 : 8;
      if (!ler_exato(e, k)) return std::nullopt;
      n = 0;
      for (int i = 0; i < k; ++i) n = n << 8 | e[i];
    }
    Quadro q{static_cast<uint8_t>(c[0] & 0x0F), std::string(n, '\0')};
    if (!ler_exato(reinterpret_cast<uint8_t*>(q.carga.data()), n)) return std::nullopt;
    return q;
  }
  std::optional<Valor> ler_json() {
    auto q = ler_quadro();
    // A frame that is not text, such as a ping or a close, has been consumed by now and yields
    // nothing.
    if (!q || q->opcode != 1) return std::nullopt;
    return json::ler(q->carga);
  }

  // The bridge closed the connection: a read ends with no bytes or an error
  // other than our time-out.
  bool fechada() {
    // A client that never connected does not count as closed. Otherwise frames still arriving are
    // read and thrown away until the end or a time-out, so nothing can be read from them
    // afterwards.
    if (!conexao_) return false;
    uint8_t b[256];
    for (;;) {
      auto n = conexao_->ler(b);
      if (!n) return n.error().tipo != plataforma::ErroRede::tempo_esgotado;
      if (*n == 0) return true;
    }
  }

  // Drops the TCP connection without sending a close frame, as a phone that vanishes would.
  void desligar() { conexao_.reset(); }

 private:
  // TCP may deliver a frame in pieces, so it reads on until n bytes are there. For an empty
  // payload n is 0 and it succeeds without touching the connection.
  bool ler_exato(uint8_t* p, std::size_t n) {
    if (!conexao_) return false;
    while (n > 0) {
      auto r = conexao_->ler({p, n});
      if (!r || *r == 0) return false;
      p += *r;
      n -= *r;
    }
    return true;
  }
  std::unique_ptr<plataforma::ConexaoTcp> conexao_;
};

}  // namespace apoio
