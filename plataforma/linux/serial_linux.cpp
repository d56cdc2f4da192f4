/*
 * Finds serial ports, gives them COM names and opens them for raw 8-bit traffic. Names and devices
 * come either from a fixed table or from the tty class folder, where the ranges in `familias`
 * translate both ways; whether tabela_ is set decides which. abrir turns a name into a path, locks
 * and configures the device and hands the descriptor to a PortaLinux, which closes it. The
 * descriptor is non-blocking, and PortaLinux does its waiting in poll, within the times given in
 * ParametrosSerial.
 */
#include "plataforma/linux/serial_linux.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <fstream>

namespace plataforma::nativo {

namespace {

struct Familia {
  std::string_view prefixo;
  unsigned base;    // COM number of device 0
  unsigned limite;  // devices 0 .. limite - 1
};
// The ranges must not overlap, or dispositivo_de could not undo nome_com: ttyACM0 to ttyACM98 are
// COM1 to COM99, ttyUSB0 to ttyUSB99 are COM100 to COM199, and ttyS0 to ttyS99 are COM200 to
// COM299.
constexpr std::array<Familia, 3> familias{{{"ttyACM", 1, 99}, {"ttyUSB", 100, 100}, {"ttyS", 200, 100}}};

// Accepts one spelling for each number, 0 to 999 without leading zeros, so that COM7 and COM07
// can't both name one port. Trailing characters are refused too.
std::optional<unsigned> numero(std::string_view s) {
  if (s.empty() || s.size() > 3 || (s.size() > 1 && s[0] == '0')) return std::nullopt;
  unsigned n = 0;
  auto [fim, erro] = std::from_chars(s.data(), s.data() + s.size(), n);
  if (erro != std::errc() || fim != s.data() + s.size()) return std::nullopt;
  return n;
}

std::optional<std::string> ler_linha(const std::filesystem::path& p) {
  std::ifstream f(p);
  std::string s;
  if (!f || !std::getline(f, s)) return std::nullopt;
  return s;
}

// At most four digits, so the value fits 16 bits: "00ff" gives 255.
std::optional<uint16_t> hex16(const std::optional<std::string>& s) {
  if (!s || s->empty() || s->size() > 4) return std::nullopt;
  uint16_t v = 0;
  auto [fim, erro] = std::from_chars(s->data(), s->data() + s->size(), v, 16);
  if (erro != std::errc() || fim != s->data() + s->size()) return std::nullopt;
  return v;
}

// The USB device above a tty: the first folder up from its `device` link that
// holds idVendor and idProduct.
std::optional<IdUsb> id_usb(const std::filesystem::path& sys, const std::filesystem::path& tty) {
  std::error_code ec;
  auto p = std::filesystem::canonical(tty / "device", ec);
  if (ec) return std::nullopt;
  const auto raiz = std::filesystem::canonical(sys, ec);
  // Climbs at most eight folders and stops at the root of sys; a port that isn't on USB ends up
  // without an id.
  for (int i = 0; i < 8 && !ec && p.has_relative_path() && p != raiz; ++i, p = p.parent_path()) {
    const auto vid = hex16(ler_linha(p / "idVendor"));
    const auto pid = hex16(ler_linha(p / "idProduct"));
    if (vid && pid) return IdUsb{*vid, *pid};
  }
  return std::nullopt;
}

speed_t velocidade(uint32_t baud) {
  switch (baud) {
    case 9600:
      return B9600;
    case 19200:
      return B19200;
    case 38400:
      return B38400;
    case 57600:
      return B57600;
    case 115200:
      return B115200;
    case 230400:
      return B230400;
    case 460800:
      return B460800;
    case 921600:
      return B921600;
    default:
      return 0;
  }
}

int64_t ms_desde(const std::chrono::steady_clock::time_point& t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t).count();
}

class PortaLinux final : public PortaSerial {
 public:
  PortaLinux(int fd, const ParametrosSerial& p) : fd_(fd), p_(p) {}
  ~PortaLinux() override { ::close(fd_); }
  PortaLinux(const PortaLinux&) = delete;
  PortaLinux& operator=(const PortaLinux&) = delete;

  // May write only a part, and the caller sends the rest. prazo_escrita covers the whole call, not
  // each poll: with 500 ms allowed and 120 gone, the next poll gets 380. A result of 0 for
  // non-empty data means the time ran out.
  std::expected<std::size_t, int> escrever(std::span<const uint8_t> dados) override {
    if (dados.empty()) return 0;
    const auto inicio = std::chrono::steady_clock::now();
    for (;;) {
      const ssize_t n = ::write(fd_, dados.data(), dados.size());
      if (n > 0) return static_cast<std::size_t>(n);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return std::unexpected(errno);
      const int64_t resta = p_.prazo_escrita.count() - ms_desde(inicio);
      if (resta <= 0) return 0;  // the device stopped taking bytes
      pollfd pf{fd_, POLLOUT, 0};
      if (::poll(&pf, 1, static_cast<int>(resta)) < 0 && errno != EINTR) return std::unexpected(errno);
      if (pf.revents & (POLLERR | POLLHUP | POLLNVAL)) return std::unexpected(EIO);
    }
  }

  // Waits once, up to espera_leitura. A result of 0 means nothing was read this time and the
  // caller may try again; a port that went away shows as an error instead.
  std::expected<std::size_t, int> ler(std::span<uint8_t> destino) override {
    pollfd pf{fd_, POLLIN, 0};
    const int r = ::poll(&pf, 1, static_cast<int>(p_.espera_leitura.count()));
    if (r < 0) return errno == EINTR ? std::expected<std::size_t, int>(0) : std::unexpected(errno);
    if (r == 0) return 0;
    if (!(pf.revents & POLLIN)) return std::unexpected(EIO);  // hung up
    const ssize_t n = ::read(fd_, destino.data(), destino.size());
    if (n > 0) return static_cast<std::size_t>(n);
    if (n == 0) return std::unexpected(EIO);  // end of file: the device went away
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return 0;
    return std::unexpected(errno);
  }

 private:
  int fd_;
  ParametrosSerial p_;
};

}  // namespace

SerialLinux::SerialLinux() : SerialLinux("/sys", "/dev") {}

SerialLinux::SerialLinux(std::filesystem::path sys, std::filesystem::path dev)
    : sys_(std::move(sys)), dev_(std::move(dev)) {}

// With a table, only its entries exist: the sys and dev folders are not consulted.
SerialLinux::SerialLinux(std::vector<Entrada> tabela) : tabela_(std::move(tabela)) {}

std::optional<std::string> SerialLinux::nome_com(std::string_view d) {
  for (const auto& f : familias) {
    if (!d.starts_with(f.prefixo)) continue;
    const auto k = numero(d.substr(f.prefixo.size()));
    if (!k || *k >= f.limite) return std::nullopt;
    return "COM" + std::to_string(f.base + *k);
  }
  return std::nullopt;
}

std::optional<std::string> SerialLinux::dispositivo_de(std::string_view nome) {
  if (!nome.starts_with("COM")) return std::nullopt;
  const auto n = numero(nome.substr(3));
  if (!n) return std::nullopt;
  for (const auto& f : familias)
    if (*n >= f.base && *n < f.base + f.limite) return std::string(f.prefixo) + std::to_string(*n - f.base);
  return std::nullopt;
}

std::vector<PortaPresente> SerialLinux::portas() {
  std::vector<PortaPresente> r;
  std::error_code ec;
  if (tabela_) {
    for (const auto& e : *tabela_)
      if (std::filesystem::exists(e.caminho, ec)) r.push_back({e.nome, e.usb});
    return r;
  }
  const auto classe = sys_ / "class" / "tty";
  for (auto it = std::filesystem::directory_iterator(classe, ec); !ec && it != std::filesystem::directory_iterator();
       it.increment(ec)) {
    const auto dispositivo = it->path().filename().string();
    const auto nome = nome_com(dispositivo);
    // A tty without a `device` link has no hardware behind it.
    if (!nome || !std::filesystem::exists(it->path() / "device", ec)) continue;
    // The kernel keeps placeholder ttyS nodes for UARTs that are not there;
    // their type is 0.
    if (dispositivo.starts_with("ttyS") && ler_linha(it->path() / "type").value_or("0") == "0") continue;
    r.push_back({*nome, id_usb(sys_, it->path())});
  }
  return r;
}

// Only translates the name; whether the device exists shows when abrir opens it.
std::optional<std::filesystem::path> SerialLinux::caminho_de(const std::string& nome) const {
  if (tabela_) {
    for (const auto& e : *tabela_)
      if (e.nome == nome) return e.caminho;
    return std::nullopt;
  }
  const auto d = dispositivo_de(nome);
  if (!d) return std::nullopt;
  return dev_ / *d;
}

std::expected<std::unique_ptr<PortaSerial>, ErroAberturaSerial> SerialLinux::abrir(const std::string& nome,
                                                                                   const ParametrosSerial& p) {
  const auto caminho = caminho_de(nome);
  if (!caminho) return std::unexpected(ErroAberturaSerial{false, ENOENT});
  // O_NONBLOCK also keeps open from waiting for a carrier signal, and O_NOCTTY keeps the port from
  // becoming the process's controlling terminal.
  const int fd = ::open(caminho->c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::unexpected(ErroAberturaSerial{errno == EBUSY, errno});
  // Until PortaLinux exists nothing else owns `fd`, so every failure from here on leaves through
  // this. The errno arguments are evaluated before the close can change them.
  auto falha = [fd](int codigo, bool ocupada = false) {
    ::close(fd);
    return std::unexpected(ErroAberturaSerial{ocupada, codigo});
  };
  // No sharing: a second program (or a second open here) is refused. The
  // advisory lock is the convention serial programs follow on Linux, and it
  // holds for root too, which the kernel's exclusive mode does not.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return falha(errno, errno == EWOULDBLOCK);
  (void)::ioctl(fd, TIOCEXCL);
  // Settings change only once the lock is held, so a port locked by another program keeps its own.
  termios t{};
  if (::tcgetattr(fd, &t) != 0) return falha(errno);  // not a serial port
  ::cfmakeraw(&t);
  // No parity, one stop bit and no flow control by RTS/CTS; without HUPCL, closing the port
  // doesn't drop the modem lines.
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS | HUPCL);
  t.c_cflag |= CS8 | CLOCAL | CREAD;
  t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY | INPCK);
  // A read takes what is there without waiting; ler has already waited in poll.
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  const speed_t v = velocidade(p.baud);
  if (v == 0 || ::cfsetispeed(&t, v) != 0 || ::cfsetospeed(&t, v) != 0) return falha(EINVAL);
  if (::tcsetattr(fd, TCSANOW, &t) != 0) return falha(errno);
  // DTR and RTS off, so that opening does not reset the board; ports without
  // modem lines (a pty) refuse this, which changes nothing.
  int linhas = TIOCM_DTR | TIOCM_RTS;
  (void)::ioctl(fd, TIOCMBIC, &linhas);
  (void)::tcflush(fd, TCIOFLUSH);
  return std::make_unique<PortaLinux>(fd, p);
}

}  // namespace plataforma::nativo
