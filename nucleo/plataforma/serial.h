#pragma once
// Serial ports as the display link needs them: the ports present with the
// USB ids of their adapters, and one port opened exclusively with fixed line
// settings, read with a short time-out and written with a bounded wait.
// Ports are named as the program names them everywhere: "COM" and a number.
#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace plataforma {

struct IdUsb {
  uint16_t vid = 0;
  uint16_t pid = 0;
  friend bool operator==(const IdUsb&, const IdUsb&) = default;
};

struct PortaPresente {
  std::string nome;          // "COM3"
  std::optional<IdUsb> usb;  // the USB adapter behind it, when there is one
  friend bool operator==(const PortaPresente&, const PortaPresente&) = default;
};

// 8 data bits, no parity, one stop bit, no flow control, DTR and RTS off,
// both queues cleared after opening.
struct ParametrosSerial {
  uint32_t baud = 921600;
  uint32_t tamanho_filas = 16384;  // driver queues, where the system has them
  // A read returns at once with what is waiting, or waits this long for the
  // first byte.
  std::chrono::milliseconds espera_leitura{50};
  // A write gives up after this long; what was written by then is reported.
  std::chrono::milliseconds prazo_escrita{1000};
};

struct ErroAberturaSerial {
  bool ocupada = false;  // held by another program
  int codigo = 0;        // the system's error code
};

// One open port; used by one thread. Closed when dropped.
class PortaSerial {
 public:
  virtual ~PortaSerial() = default;
  // How many bytes were written (0 when the wait ran out), or the system's
  // error code.
  virtual std::expected<std::size_t, int> escrever(std::span<const uint8_t> dados) = 0;
  // How many bytes were read into `destino` (0 when none came in time), or
  // the system's error code; a port that went away is an error.
  virtual std::expected<std::size_t, int> ler(std::span<uint8_t> destino) = 0;
};

class Serial {
 public:
  virtual ~Serial() = default;
  // Every port present now, in no particular order; empty when the system
  // cannot list them.
  virtual std::vector<PortaPresente> portas() = 0;
  virtual std::expected<std::unique_ptr<PortaSerial>, ErroAberturaSerial> abrir(const std::string& nome,
                                                                                const ParametrosSerial& p) = 0;
};

}  // namespace plataforma
