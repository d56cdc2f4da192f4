#pragma once
// UDP and TCP sockets, with the failures the program tells apart. Every call
// blocks at most as long as its socket's receive time-out or its own wait;
// a socket is closed when its object is destroyed.
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace plataforma {

// An IPv4 or IPv6 socket address.
struct EnderecoRede {
  bool ipv6 = false;
  std::array<uint8_t, 16> bytes{};  // IPv4 uses the first four
  uint16_t porta = 0;

  static EnderecoRede ipv4(uint8_t a, uint8_t b, uint8_t c, uint8_t d, uint16_t porta) {
    EnderecoRede e;
    e.bytes[0] = a, e.bytes[1] = b, e.bytes[2] = c, e.bytes[3] = d;
    e.porta = porta;
    return e;
  }
  static EnderecoRede ipv6_de(const std::array<uint8_t, 16>& b, uint16_t porta) {
    EnderecoRede e;
    e.ipv6 = true;
    e.bytes = b;
    e.porta = porta;
    return e;
  }
  friend bool operator==(const EnderecoRede&, const EnderecoRede&) = default;
};

// "a.b.c.d:port", or "[v6]:port" with the usual shortest IPv6 text.
std::string texto_endereco(const EnderecoRede& e);

enum class ErroRede {
  tempo_esgotado,  // the receive time-out passed
  bloquearia,      // nothing waiting (a non-blocking call or a wait that ended)
  em_uso,          // the local address is already bound
  grande_demais,   // a datagram longer than the buffer (it is dropped)
  outro,
};

struct FalhaRede {
  ErroRede tipo = ErroRede::outro;
  std::string texto;  // the system's own message
};

template <typename T>
using ResultadoRede = std::expected<T, FalhaRede>;

// What ends a thread's wait on its socket from another thread: raised, it
// ends the wait at once (or the next one), and stays raised until the
// waiter lowers it. One waiter per signal.
class SinalRede {
 public:
  virtual ~SinalRede() = default;
  virtual void levantar() = 0;
  virtual void baixar() = 0;
};

class SocketUdp {
 public:
  virtual ~SocketUdp() = default;
  struct Datagrama {
    std::size_t tamanho = 0;
    EnderecoRede origem;
  };
  virtual ResultadoRede<Datagrama> receber(std::span<uint8_t> buffer) = 0;
  virtual ResultadoRede<void> enviar(std::span<const uint8_t> dados, const EnderecoRede& destino) = 0;
  virtual ResultadoRede<void> definir_prazo_recepcao(std::chrono::milliseconds prazo) = 0;
  virtual ResultadoRede<EnderecoRede> endereco_local() = 0;
  // Waits until a datagram can be received, `sinal` is raised or `espera`
  // has passed (none: no limit); `bloquearia` when no datagram waits.
  virtual ResultadoRede<void> esperar(const SinalRede& sinal, std::optional<std::chrono::nanoseconds> espera) = 0;
};

class ConexaoTcp {
 public:
  virtual ~ConexaoTcp() = default;
  // 0 bytes: the peer closed its side.
  virtual ResultadoRede<std::size_t> ler(std::span<uint8_t> buffer) = 0;
  // Writes some of the bytes (at least one on success).
  virtual ResultadoRede<std::size_t> escrever(std::span<const uint8_t> dados) = 0;
  // Nothing: reads wait without limit.
  virtual ResultadoRede<void> definir_prazo_recepcao(std::optional<std::chrono::milliseconds> prazo) = 0;
  virtual ResultadoRede<void> definir_bloqueante(bool bloqueante) = 0;
  // Shuts both directions down; a read blocked in another thread on this
  // connection, or on a duplicate of it, then ends.
  virtual void encerrar() = 0;
  // A second handle on the same connection, closable from another thread.
  virtual ResultadoRede<std::unique_ptr<ConexaoTcp>> duplicar() = 0;
  virtual ResultadoRede<EnderecoRede> endereco_par() = 0;
};

class OuvinteTcp {
 public:
  virtual ~OuvinteTcp() = default;
  struct Aceita {
    std::unique_ptr<ConexaoTcp> conexao;
    EnderecoRede par;
    EnderecoRede local;  // the address the peer connected to
  };
  // Waits at most `espera` for a connection; `bloquearia` when none came.
  virtual ResultadoRede<Aceita> aceitar(std::chrono::milliseconds espera) = 0;
  virtual ResultadoRede<EnderecoRede> endereco_local() = 0;
  // Waits until a connection can be accepted, `sinal` is raised or `espera`
  // has passed (none: no limit); `bloquearia` when none waits.
  virtual ResultadoRede<void> esperar(const SinalRede& sinal, std::optional<std::chrono::nanoseconds> espera) = 0;
};

class Rede {
 public:
  virtual ~Rede() = default;
  virtual ResultadoRede<std::unique_ptr<SocketUdp>> abrir_udp(const EnderecoRede& local) = 0;
  virtual ResultadoRede<std::unique_ptr<OuvinteTcp>> ouvir_tcp(const EnderecoRede& local, int fila) = 0;
  virtual ResultadoRede<std::unique_ptr<ConexaoTcp>> conectar_tcp(const EnderecoRede& remoto) = 0;
  // A signal for the waits of this network's sockets, lowered.
  virtual ResultadoRede<std::shared_ptr<SinalRede>> criar_sinal() = 0;
  // The computer's network name; nothing when the system gives none.
  virtual std::optional<std::string> nome_host() = 0;
};

}  // namespace plataforma
