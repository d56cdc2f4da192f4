#pragma once
// Serial ports on the simulated machine: ports with or without USB ids, held
// by another program, refusing to open, or unplugged while open. What the
// program writes is kept for the test to read; what the device sends is put
// in by the test, or by a built-in display that greets whoever asks.
#include <expected>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "nucleo/plataforma/relogio.h"
#include "nucleo/plataforma/serial.h"

namespace plataforma::simulada {

struct PortaSimulada {
  std::string nome;  // "COM3"
  std::optional<IdUsb> usb;
  bool ocupada = false;       // opening fails as held by another program
  bool recusa_abrir = false;  // opening fails otherwise
  bool display = false;       // answers {"t":"quem"} with the display's greeting
};

class SerialSimulada final : public Serial {
 public:
  explicit SerialSimulada(std::shared_ptr<Relogio> relogio);
  ~SerialSimulada() override;
  // The same ports, with reads timed by another clock.
  std::shared_ptr<SerialSimulada> com_relogio(std::shared_ptr<Relogio> relogio) const;

  // The machine description's "serial" member (FORMATO.md).
  std::expected<void, std::string> carregar(const nlohmann::json& d);
  bool descrita() const;  // the description named ports

  // Adds or replaces a port (a replaced port is unplugged first).
  void definir_porta(PortaSimulada p);
  // Unplugged: gone from the list, and an open port fails from then on.
  void remover_porta(const std::string& nome);
  // Bytes from the device to the program.
  void enviar(const std::string& nome, const std::string& bytes);
  // Everything the program wrote to the port since it was defined.
  std::string recebido(const std::string& nome) const;
  // Names passed to abrir, successful or not, in order.
  std::vector<std::string> aberturas() const;
  std::optional<ParametrosSerial> ultimos_parametros() const;

  std::vector<PortaPresente> portas() override;
  std::expected<std::unique_ptr<PortaSerial>, ErroAberturaSerial> abrir(const std::string& nome,
                                                                        const ParametrosSerial& p) override;

  struct Estado;

 private:
  SerialSimulada(std::shared_ptr<Estado> estado, std::shared_ptr<Relogio> relogio);
  std::shared_ptr<Estado> estado_;
  std::shared_ptr<Relogio> relogio_;
};

}  // namespace plataforma::simulada
