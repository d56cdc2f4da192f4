/*
 * Implements the network interfaces over Linux sockets. criar_rede hands out a RedePosix, which
 * makes UDP sockets, listeners, connections and signals; a listener in turn makes a connection for
 * each peer it accepts. These objects keep their descriptor in a Descritor, so destroying one
 * closes it. Failures come back as FalhaRede values built from errno, where bloquearia means that
 * nothing is ready yet. A signal shares the poll with a socket, so another thread can end a wait
 * in esperar.
 */
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include "plataforma/linux/rede_posix.h"

namespace plataforma::nativo {

namespace {

FalhaRede falha(int erro) {
  ErroRede t = ErroRede::outro;
  if (erro == EAGAIN || erro == EWOULDBLOCK)
    t = ErroRede::bloquearia;
  else if (erro == EADDRINUSE)
    t = ErroRede::em_uso;
  return {t, std::strerror(erro)};
}

// A time-out on a socket with SO_RCVTIMEO shows as EAGAIN; only a blocking
// read can have one, so there it means the time-out passed.
FalhaRede falha_leitura(int erro) {
  auto f = falha(erro);
  if (f.tipo == ErroRede::bloquearia) f.tipo = ErroRede::tempo_esgotado;
  return f;
}

// Fills `s` for either family and returns the length the kernel expects, that of the family's own
// structure and not of sockaddr_storage. The address bytes are copied as they are; only the port
// is converted to network order.
socklen_t para_sockaddr(const EnderecoRede& e, sockaddr_storage& s) {
  // Callers pass storage they have not initialised, so the fields not set below must become zero
  // here.
  std::memset(&s, 0, sizeof s);
  if (e.ipv6) {
    auto& a = reinterpret_cast<sockaddr_in6&>(s);
    a.sin6_family = AF_INET6;
    a.sin6_port = htons(e.porta);
    std::memcpy(&a.sin6_addr, e.bytes.data(), 16);
    return sizeof a;
  }
  auto& a = reinterpret_cast<sockaddr_in&>(s);
  a.sin_family = AF_INET;
  a.sin_port = htons(e.porta);
  std::memcpy(&a.sin_addr, e.bytes.data(), 4);
  return sizeof a;
}

EnderecoRede de_sockaddr(const sockaddr_storage& s) {
  EnderecoRede e;
  if (s.ss_family == AF_INET6) {
    const auto& a = reinterpret_cast<const sockaddr_in6&>(s);
    e.ipv6 = true;
    std::memcpy(e.bytes.data(), &a.sin6_addr, 16);
    e.porta = ntohs(a.sin6_port);
  } else if (s.ss_family == AF_INET) {
    const auto& a = reinterpret_cast<const sockaddr_in&>(s);
    std::memcpy(e.bytes.data(), &a.sin_addr, 4);
    e.porta = ntohs(a.sin_port);
  }
  return e;
}

// Asks the kernel, so a socket bound to port 0 reports the port it was really given.
ResultadoRede<EnderecoRede> local_de(int fd) {
  sockaddr_storage s{};
  socklen_t n = sizeof s;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&s), &n) != 0) return std::unexpected(falha(errno));
  return de_sockaddr(s);
}

// Splits into seconds and microseconds: 1500 ms gives 1 s and 500000 us. Zero gives a zero
// timeval, which SO_RCVTIMEO takes as no time-out at all.
timeval para_timeval(std::chrono::milliseconds ms) {
  timeval t{};
  t.tv_sec = static_cast<time_t>(ms.count() / 1000);
  t.tv_usec = static_cast<suseconds_t>(ms.count() % 1000 * 1000);
  return t;
}

// Sole owner of a descriptor. Copies are forbidden because each would close the same number, and
// the second close could hit a descriptor opened meanwhile.
class Descritor {
 public:
  explicit Descritor(int fd) : fd_(fd) {}
  Descritor(const Descritor&) = delete;
  Descritor& operator=(const Descritor&) = delete;
  ~Descritor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int fd() const { return fd_; }

 private:
  int fd_;
};

// Raising adds 1 to the eventfd's counter, which stays readable until baixar reads it back to
// zero. A signal raised before the wait starts is therefore still seen, and three raisings need
// one baixar.
class SinalPosix final : public SinalRede {
 public:
  SinalPosix() : d_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
  bool valido() const { return d_.fd() >= 0; }
  int fd() const { return d_.fd(); }
  void levantar() override {
    const uint64_t um = 1;
    (void)!::write(d_.fd(), &um, sizeof um);
  }
  void baixar() override {
    uint64_t n = 0;
    (void)!::read(d_.fd(), &n, sizeof n);
  }

 private:
  Descritor d_;
};

// Waits until `fd` is readable, `sinal` is raised or `espera` has passed.
ResultadoRede<void> esperar_leitura(int fd, const SinalRede& sinal, std::optional<std::chrono::nanoseconds> espera) {
  const auto* s = dynamic_cast<const SinalPosix*>(&sinal);
  pollfd p[2] = {{fd, POLLIN, 0}, {s ? s->fd() : -1, POLLIN, 0}};
  int ms = -1;
  if (espera) {
    // Rounded up, so that the wait never ends just before its deadline.
    const auto c = std::chrono::ceil<std::chrono::milliseconds>(std::max(*espera, std::chrono::nanoseconds(0))).count();
    // A wait of 1.2 ms becomes 2 ms, a negative one becomes 0 and only looks once, and one beyond
    // INT_MAX ms is cut to that.
    ms = static_cast<int>(std::min<int64_t>(c, INT_MAX));
  }
  const int r = ::poll(p, 2, ms);
  if (r < 0 && errno != EINTR) return std::unexpected(falha(errno));
  // The socket wins when the signal is up too. Errors and hang-ups also count as readable, so that
  // the read that follows reports them. A raised signal, a passed time-out and an interrupted poll
  // all end in bloquearia below.
  if (r > 0 && p[0].revents != 0) return {};
  return std::unexpected(FalhaRede{ErroRede::bloquearia, std::strerror(EAGAIN)});
}

class UdpPosix final : public SocketUdp {
 public:
  explicit UdpPosix(int fd) : d_(fd) {}

  ResultadoRede<Datagrama> receber(std::span<uint8_t> buffer) override {
    sockaddr_storage origem{};
    iovec v{buffer.data(), buffer.size()};
    msghdr m{};
    m.msg_name = &origem;
    m.msg_namelen = sizeof origem;
    m.msg_iov = &v;
    m.msg_iovlen = 1;
    const auto n = ::recvmsg(d_.fd(), &m, 0);
    if (n < 0) return std::unexpected(falha_leitura(errno));
    // recvmsg fills what fits and drops the rest of the datagram, so a truncated one is refused
    // whole instead of passed on as if complete.
    if (m.msg_flags & MSG_TRUNC) return std::unexpected(FalhaRede{ErroRede::grande_demais, "datagrama grande demais"});
    return Datagrama{static_cast<std::size_t>(n), de_sockaddr(origem)};
  }

  ResultadoRede<void> enviar(std::span<const uint8_t> dados, const EnderecoRede& destino) override {
    sockaddr_storage s;
    const auto tam = para_sockaddr(destino, s);
    if (::sendto(d_.fd(), dados.data(), dados.size(), MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&s), tam) < 0)
      return std::unexpected(falha(errno));
    return {};
  }

  ResultadoRede<void> definir_prazo_recepcao(std::chrono::milliseconds prazo) override {
    const auto t = para_timeval(prazo);
    if (::setsockopt(d_.fd(), SOL_SOCKET, SO_RCVTIMEO, &t, sizeof t) != 0) return std::unexpected(falha(errno));
    return {};
  }

  ResultadoRede<EnderecoRede> endereco_local() override { return local_de(d_.fd()); }

  ResultadoRede<void> esperar(const SinalRede& sinal, std::optional<std::chrono::nanoseconds> espera) override {
    return esperar_leitura(d_.fd(), sinal, espera);
  }

 private:
  Descritor d_;
};

class TcpPosix final : public ConexaoTcp {
 public:
  explicit TcpPosix(int fd) : d_(fd) {}

  // Zero bytes for a non-empty buffer means the peer closed its side; it is a success here, and
  // the caller has to check for it.
  ResultadoRede<std::size_t> ler(std::span<uint8_t> buffer) override {
    for (;;) {
      const auto n = ::recv(d_.fd(), buffer.data(), buffer.size(), 0);
      if (n >= 0) return static_cast<std::size_t>(n);
      if (errno == EINTR) continue;
      // EAGAIN has two meanings: on a blocking socket the time-out passed, on a non-blocking one
      // there is just no data yet.
      return std::unexpected(bloqueante_ ? falha_leitura(errno) : falha(errno));
    }
  }

  // May take fewer bytes than given; the caller sends the rest. MSG_NOSIGNAL makes a write to a
  // closed connection fail with EPIPE, where the default SIGPIPE would end the process.
  ResultadoRede<std::size_t> escrever(std::span<const uint8_t> dados) override {
    for (;;) {
      const auto n = ::send(d_.fd(), dados.data(), dados.size(), MSG_NOSIGNAL);
      if (n >= 0) return static_cast<std::size_t>(n);
      if (errno == EINTR) continue;
      return std::unexpected(falha(errno));
    }
  }

  ResultadoRede<void> definir_prazo_recepcao(std::optional<std::chrono::milliseconds> prazo) override {
    const auto t = para_timeval(prazo.value_or(std::chrono::milliseconds(0)));
    if (::setsockopt(d_.fd(), SOL_SOCKET, SO_RCVTIMEO, &t, sizeof t) != 0) return std::unexpected(falha(errno));
    return {};
  }

  ResultadoRede<void> definir_bloqueante(bool bloqueante) override {
    // The other status flags are read first and kept. bloqueante_ follows only after the kernel
    // accepted the change, because ler interprets EAGAIN by it.
    const int f = ::fcntl(d_.fd(), F_GETFL);
    if (f < 0 || ::fcntl(d_.fd(), F_SETFL, bloqueante ? (f & ~O_NONBLOCK) : (f | O_NONBLOCK)) != 0)
      return std::unexpected(falha(errno));
    bloqueante_ = bloqueante;
    return {};
  }

  // Shuts down both directions but keeps the descriptor open, so a thread blocked in ler wakes up
  // and the number can't be reused under it; the destructor closes it.
  void encerrar() override { ::shutdown(d_.fd(), SHUT_RDWR); }

  // The new object has its own descriptor on the same socket. Either may be destroyed first, and
  // the connection lives until both are closed, but encerrar on one ends it for both.
  ResultadoRede<std::unique_ptr<ConexaoTcp>> duplicar() override {
    const int fd = ::fcntl(d_.fd(), F_DUPFD_CLOEXEC, 0);
    if (fd < 0) return std::unexpected(falha(errno));
    return std::make_unique<TcpPosix>(fd);
  }

  ResultadoRede<EnderecoRede> endereco_par() override {
    sockaddr_storage s{};
    socklen_t n = sizeof s;
    if (::getpeername(d_.fd(), reinterpret_cast<sockaddr*>(&s), &n) != 0) return std::unexpected(falha(errno));
    return de_sockaddr(s);
  }

 private:
  Descritor d_;
  bool bloqueante_ = true;
};

class OuvintePosix final : public OuvinteTcp {
 public:
  explicit OuvintePosix(int fd) : d_(fd) {}

  ResultadoRede<Aceita> aceitar(std::chrono::milliseconds espera) override {
    pollfd p{d_.fd(), POLLIN, 0};
    const int r = ::poll(&p, 1, static_cast<int>(espera.count()));
    if (r < 0) {
      if (errno == EINTR) return std::unexpected(FalhaRede{ErroRede::bloquearia, std::strerror(EINTR)});
      return std::unexpected(falha(errno));
    }
    if (r == 0) return std::unexpected(FalhaRede{ErroRede::bloquearia, std::strerror(EAGAIN)});
    sockaddr_storage s{};
    socklen_t n = sizeof s;
    // The accepted socket doesn't inherit O_NONBLOCK on Linux, so it starts out blocking, as
    // TcpPosix assumes.
    const int fd = ::accept4(d_.fd(), reinterpret_cast<sockaddr*>(&s), &n, SOCK_CLOEXEC);
    if (fd < 0) {
      // A connection that went away before it was taken is not the
      // listener's failure.
      if (errno == ECONNABORTED || errno == EINTR)
        return std::unexpected(FalhaRede{ErroRede::bloquearia, std::strerror(errno)});
      return std::unexpected(falha(errno));
    }
    // The peers speak in small messages that want their answer now: without
    // this, a reply written while an earlier one waits for its
    // acknowledgement is held back, and the peer's delayed
    // acknowledgement makes that some 40 ms.
    const int um = 1;
    (void)::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &um, sizeof um);
    // The address the peer reached, which a listener bound to all interfaces can't tell by its
    // own. Failing to read it doesn't lose the connection.
    sockaddr_storage l{};
    socklen_t nl = sizeof l;
    EnderecoRede local;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&l), &nl) == 0) local = de_sockaddr(l);
    return Aceita{std::make_unique<TcpPosix>(fd), de_sockaddr(s), local};
  }

  ResultadoRede<EnderecoRede> endereco_local() override { return local_de(d_.fd()); }

  ResultadoRede<void> esperar(const SinalRede& sinal, std::optional<std::chrono::nanoseconds> espera) override {
    return esperar_leitura(d_.fd(), sinal, espera);
  }

 private:
  Descritor d_;
};

int abrir(const EnderecoRede& e, int tipo) { return ::socket(e.ipv6 ? AF_INET6 : AF_INET, tipo | SOCK_CLOEXEC, 0); }

class RedePosix final : public Rede {
 public:
  ResultadoRede<std::unique_ptr<SocketUdp>> abrir_udp(const EnderecoRede& local) override {
    const int fd = abrir(local, SOCK_DGRAM);
    if (fd < 0) return std::unexpected(falha(errno));
    // The object takes the descriptor before bind, so the return on failure closes it; errno is
    // read into the result before that close.
    auto s = std::make_unique<UdpPosix>(fd);
    sockaddr_storage a;
    const auto tam = para_sockaddr(local, a);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), tam) != 0) return std::unexpected(falha(errno));
    return s;
  }

  ResultadoRede<std::unique_ptr<OuvinteTcp>> ouvir_tcp(const EnderecoRede& local, int fila) override {
    const int fd = abrir(local, SOCK_STREAM);
    if (fd < 0) return std::unexpected(falha(errno));
    auto s = std::make_unique<OuvintePosix>(fd);
    // Windows lets a listener bind while old connections of the port linger
    // in TIME_WAIT; this option gives Linux the same rule. A second listener
    // on the port is still refused.
    const int um = 1;
    (void)::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &um, sizeof um);
    sockaddr_storage a;
    const auto tam = para_sockaddr(local, a);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), tam) != 0 || ::listen(fd, fila) != 0)
      return std::unexpected(falha(errno));
    return s;
  }

  ResultadoRede<std::unique_ptr<ConexaoTcp>> conectar_tcp(const EnderecoRede& remoto) override {
    const int fd = abrir(remoto, SOCK_STREAM);
    if (fd < 0) return std::unexpected(falha(errno));
    auto s = std::make_unique<TcpPosix>(fd);
    sockaddr_storage a;
    const auto tam = para_sockaddr(remoto, a);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), tam) != 0) return std::unexpected(falha(errno));
    return s;
  }

  ResultadoRede<std::shared_ptr<SinalRede>> criar_sinal() override {
    auto s = std::make_shared<SinalPosix>();
    if (!s->valido()) return std::unexpected(falha(errno));
    return s;
  }

  std::optional<std::string> nome_host() override {
    char nome[256] = {};
    // One byte is held back, so the zeroed buffer ends the string even when the name is cut.
    if (::gethostname(nome, sizeof nome - 1) != 0 || nome[0] == '\0') return std::nullopt;
    return std::string(nome);
  }
};

}  // namespace

std::shared_ptr<Rede> criar_rede() { return std::make_shared<RedePosix>(); }

}  // namespace plataforma::nativo
