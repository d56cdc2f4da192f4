#pragma once
// Serial ports on Linux: termios on the device node, discovery under
// /sys/class/tty, the USB ids from the adapter's idVendor and idProduct.
//
// The program names ports "COM" and a number. On Linux the number comes from
// the kernel's device name, so a port keeps its name for as long as the
// kernel keeps the device's (a display plugged back in gets its old name
// when no other adapter took it meanwhile):
//
//   kernel name   program name   range
//   ttyACM<k>     COM<k + 1>     ttyACM0..ttyACM98 -> COM1..COM99
//   ttyUSB<k>     COM<k + 100>   ttyUSB0..ttyUSB99 -> COM100..COM199
//   ttyS<k>       COM<k + 200>   ttyS0..ttyS99     -> COM200..COM299, only
//                                when a UART is really there
//
// Other tty devices are not serial ports for the program.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/plataforma/serial.h"

namespace plataforma::nativo {

class SerialLinux final : public Serial {
 public:
  // Ports of this machine: /sys/class/tty and /dev.
  SerialLinux();
  // The same rules over other roots (a sysfs tree and a device folder).
  SerialLinux(std::filesystem::path sys, std::filesystem::path dev);

  // Fixed names for fixed paths (pty slaves in tests): a name is present
  // while its path exists.
  struct Entrada {
    std::string nome;  // "COM7"
    std::filesystem::path caminho;
    std::optional<IdUsb> usb;
  };
  explicit SerialLinux(std::vector<Entrada> tabela);

  // "ttyACM0" -> "COM1"; none for a device outside the table above.
  static std::optional<std::string> nome_com(std::string_view dispositivo);
  // "COM1" -> "ttyACM0"; none for a name outside the table above.
  static std::optional<std::string> dispositivo_de(std::string_view nome);

  std::vector<PortaPresente> portas() override;
  std::expected<std::unique_ptr<PortaSerial>, ErroAberturaSerial> abrir(const std::string& nome,
                                                                        const ParametrosSerial& p) override;

 private:
  std::optional<std::filesystem::path> caminho_de(const std::string& nome) const;

  std::filesystem::path sys_, dev_;
  std::optional<std::vector<Entrada>> tabela_;
};

}  // namespace plataforma::nativo
