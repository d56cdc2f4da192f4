/*
 * Tests the Linux serial code at three levels: the mapping between tty and COM names, discovery
 * over a made-up sysfs tree, and traffic through a pseudo-terminal. No serial hardware is needed,
 * because SerialLinux is built either from sysfs and dev folders or from a fixed table of entries,
 * so each test decides what it sees. The temporary folder and the pseudo-terminal are released by
 * destructors, also when an ASSERT leaves a test early.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "nucleo/comum/ids.h"
#include "plataforma/linux/serial_linux.h"

namespace {

namespace fs = std::filesystem;
using plataforma::IdUsb;
using plataforma::nativo::SerialLinux;

TEST(SerialLinux, NomesComDosDispositivos) {
  struct Caso {
    const char* dispositivo;
    std::optional<std::string> nome;
  };
  // ttyACMn becomes COM(n + 1), ttyUSBn COM(100 + n) and ttySn COM(200 + n). The first range
  // starts at 1, so it ends one device sooner: ttyACM98 is COM99, and ttyACM99 would collide with
  // ttyUSB0's COM100. A leading zero is refused, or ttyACM01 and ttyACM1 would share a name.
  const Caso casos[] = {
      {"ttyACM0", "COM1"},       {"ttyACM98", "COM99"},       {"ttyACM99", std::nullopt}, {"ttyUSB0", "COM100"},
      {"ttyUSB99", "COM199"},    {"ttyUSB100", std::nullopt}, {"ttyS0", "COM200"},        {"ttyS99", "COM299"},
      {"ttyS100", std::nullopt}, {"ttyACM01", std::nullopt},  {"ttyUSB", std::nullopt},   {"ttyUSB-1", std::nullopt},
      {"ttyAMA0", std::nullopt}, {"tty0", std::nullopt},      {"pts/3", std::nullopt},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(SerialLinux::nome_com(c.dispositivo), c.nome) << c.dispositivo;
    if (c.nome) {
      EXPECT_EQ(SerialLinux::dispositivo_de(*c.nome), c.dispositivo);
    }
  }
  // Just outside both ends of the range, then spellings that a lenient number parser would let
  // through.
  for (const char* nome : {"COM0", "COM300", "COM1234", "com1", "COM01", "COM", "COMx", "COM 1"})
    EXPECT_EQ(SerialLinux::dispositivo_de(nome), std::nullopt) << nome;
}

class PastaTemporaria {
 public:
  PastaTemporaria() : raiz(fs::temp_directory_path() / ("pravex-teste-" + ids::hex_aleatorio(6))) {
    fs::create_directories(raiz);
  }
  ~PastaTemporaria() { fs::remove_all(raiz); }
  // `p` must be relative: joining an absolute path would drop raiz and write outside the folder.
  // The newline at the end is there as in real sysfs attributes, so the reader has to cope with
  // it.
  void escrever(const fs::path& p, const std::string& texto) {
    fs::create_directories((raiz / p).parent_path());
    std::ofstream(raiz / p) << texto << "\n";
  }
  // A tty under class/tty whose device link points at `dispositivo`.
  void tty(const std::string& nome, const std::optional<std::string>& dispositivo) {
    fs::create_directories(raiz / "sys/class/tty" / nome);
    if (!dispositivo) return;
    fs::create_directories(raiz / "sys/devices" / *dispositivo);
    fs::create_directory_symlink(raiz / "sys/devices" / *dispositivo, raiz / "sys/class/tty" / nome / "device");
  }
  fs::path raiz;
};

TEST(SerialLinux, DescobertaPeloSysfs) {
  PastaTemporaria p;
  p.escrever("sys/devices/pci0/usb1/1-2/idVendor", "10c4");
  p.escrever("sys/devices/pci0/usb1/1-2/idProduct", "ea60");
  // The ids sit two folders above the link's target here and one above for ttyACM0, so discovery
  // has to climb from the device until it finds them.
  p.tty("ttyUSB0", "pci0/usb1/1-2/1-2:1.0/ttyUSB0");
  p.escrever("sys/devices/pci0/usb1/1-3/idVendor", "303a");
  p.escrever("sys/devices/pci0/usb1/1-3/idProduct", "1001");
  p.tty("ttyACM0", "pci0/usb1/1-3/1-3:1.0");
  p.escrever("sys/devices/pci0/usb1/1-4/idVendor", "zz");  // unreadable ids
  p.escrever("sys/devices/pci0/usb1/1-4/idProduct", "1");
  p.tty("ttyUSB1", "pci0/usb1/1-4/1-4:1.0/ttyUSB1");
  p.tty("ttyS0", "platform/serial8250/tty/ttyS0");
  p.escrever("sys/class/tty/ttyS0/type", "0");  // no UART behind it
  p.tty("ttyS1", "pnp0/00:01/tty/ttyS1");
  p.escrever("sys/class/tty/ttyS1/type", "4");
  p.tty("tty0", std::nullopt);     // virtual consoles have no device
  p.tty("ttyUSB2", std::nullopt);  // nor does a port being removed
  // Has a device, but its name maps to no COM name, so it is left out.
  p.tty("ttyAMA0", "platform/uart");
  SerialLinux s(p.raiz / "sys", p.raiz / "dev");
  auto portas = s.portas();
  // Sorted so that the comparison does not depend on the order in which the folder is read.
  std::sort(portas.begin(), portas.end(), [](const auto& a, const auto& b) { return a.nome < b.nome; });
  // Eight ttys give four ports. ttyUSB1 stays, without ids, because "zz" is not a number; ttyS1
  // has no USB device above it.
  EXPECT_EQ(portas, (std::vector<plataforma::PortaPresente>{{"COM1", IdUsb{0x303A, 0x1001}},
                                                            {"COM100", IdUsb{0x10C4, 0xEA60}},
                                                            {"COM101", std::nullopt},
                                                            {"COM201", std::nullopt}}));
  EXPECT_TRUE(SerialLinux(p.raiz / "nada", p.raiz / "dev").portas().empty());
}

struct Pty {
  Pty() {
    mestre = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    EXPECT_GE(mestre, 0);
    ::grantpt(mestre);
    ::unlockpt(mestre);
    char nome[128];
    ::ptsname_r(mestre, nome, sizeof nome);
    escravo = nome;
  }
  ~Pty() { fechar(); }
  // May run twice, by hand and then from the destructor: the -1 keeps a descriptor number already
  // reused elsewhere from being closed.
  void fechar() {
    if (mestre >= 0) ::close(mestre);
    mestre = -1;
  }
  int mestre = -1;
  std::string escravo;
};

std::span<const uint8_t> bytes(std::string_view s) { return {reinterpret_cast<const uint8_t*>(s.data()), s.size()}; }

TEST(SerialLinux, PortaNumPty) {
  Pty pty;
  SerialLinux s(std::vector<SerialLinux::Entrada>{{"COM7", pty.escravo, IdUsb{0x1A86, 0x7523}}});
  EXPECT_EQ(s.portas(), (std::vector<plataforma::PortaPresente>{{"COM7", IdUsb{0x1A86, 0x7523}}}));
  auto porta = s.abrir("COM7", {});
  ASSERT_TRUE(porta) << porta.error().codigo;

  // The line settings: 921600 baud, 8N1, raw, no flow control.
  const int fd = ::open(pty.escravo.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  // Settings belong to the terminal, not to a descriptor, so this second one sees what abrir set.
  termios t{};
  ASSERT_EQ(::tcgetattr(fd, &t), 0);
  ::close(fd);
  EXPECT_EQ(::cfgetospeed(&t), B921600);
  EXPECT_EQ(::cfgetispeed(&t), B921600);
  EXPECT_EQ(t.c_cflag & (CSIZE | PARENB | CSTOPB | CRTSCTS), static_cast<tcflag_t>(CS8));
  EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);
  EXPECT_EQ(t.c_iflag & (IXON | IXOFF | ICRNL), 0u);
  EXPECT_EQ(t.c_oflag & OPOST, 0u);

  // Held: a second opening is refused as busy.
  auto outra = s.abrir("COM7", {});
  ASSERT_FALSE(outra);
  EXPECT_TRUE(outra.error().ocupada);

  // Bytes both ways, unchanged; a read without data waits its time-out.
  ASSERT_EQ((*porta)->escrever(bytes("{\"t\":\"quem\"}\n")), 13u);
  char buf[64];
  // Output processing would turn the final newline into two bytes and make this 14.
  ASSERT_EQ(::read(pty.mestre, buf, sizeof buf), 13);
  EXPECT_EQ(std::string(buf, 13), "{\"t\":\"quem\"}\n");
  std::vector<uint8_t> dados(8192);
  const auto inicio = std::chrono::steady_clock::now();
  // Silence is a successful read of 0 bytes, not an error; only a lost port gives an error.
  EXPECT_EQ((*porta)->ler(dados), 0u);
  EXPECT_GE(std::chrono::steady_clock::now() - inicio, std::chrono::milliseconds(45));
  ASSERT_EQ(::write(pty.mestre, "ola\r\n", 5), 5);
  std::size_t lidos = 0;
  // One read may bring only part of the text, so each continues where the last stopped. An error
  // counts as 0 bytes, and the 100 tries bound the wait.
  for (int i = 0; i < 100 && lidos < 5; ++i) lidos += (*porta)->ler(std::span(dados).subspan(lidos)).value_or(0);
  EXPECT_EQ(std::string(dados.begin(), dados.begin() + 5), "ola\r\n");

  // Unplugged: both directions fail from then on.
  pty.fechar();
  EXPECT_FALSE((*porta)->ler(dados));
  EXPECT_FALSE((*porta)->escrever(bytes("x")));
}

TEST(SerialLinux, AberturasRecusadas) {
  PastaTemporaria p;
  p.escrever("dev/ttyUSB0", "not a tty");
  SerialLinux s(p.raiz / "sys", p.raiz / "dev");
  // In order: a file that is no terminal, a device that does not exist, a number out of range, and
  // no COM name at all.
  for (const char* nome : {"COM100", "COM101", "COM0", "auto"}) {
    auto r = s.abrir(nome, {});
    ASSERT_FALSE(r) << nome;
    EXPECT_FALSE(r.error().ocupada) << nome;
    EXPECT_NE(r.error().codigo, 0) << nome;
  }
  Pty pty;
  SerialLinux tabela(std::vector<SerialLinux::Entrada>{{"COM7", pty.escravo, std::nullopt}});
  EXPECT_FALSE(tabela.abrir("COM8", {}));
  plataforma::ParametrosSerial estranho;
  estranho.baud = 12345;
  EXPECT_FALSE(tabela.abrir("COM7", estranho));
  // A refused opening leaves the port free.
  EXPECT_TRUE(tabela.abrir("COM7", {}));
}

}  // namespace
