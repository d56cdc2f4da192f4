#pragma once
// MIDI ports as the system numbers them: inputs and outputs listed by device
// id (the index in the system's list), an input opened with a callback that
// the system calls on its own thread, an output that sends short messages.
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace plataforma {

// Message codes of the input callback.
inline constexpr uint32_t mim_open = 0x3C1;
inline constexpr uint32_t mim_close = 0x3C2;
inline constexpr uint32_t mim_data = 0x3C3;  // param 1: status | data1 << 8 | data2 << 16
inline constexpr uint32_t mim_longdata = 0x3C4;
inline constexpr uint32_t mim_error = 0x3C5;

// Called on the system's MIDI thread with a message code and its two
// parameters; it must not block.
using RetornoEntradaMidi = std::function<void(uint32_t codigo, uint64_t param1, uint64_t param2)>;

enum class ErroMidi {
  nao_existe,  // no device with that id (it went away)
  em_uso,      // the port is held by another open handle
  outro,
};

// Results of the calls below are what the system reports; callers may
// ignore them. Each call is safe on a closed handle (it then fails), and a
// handle dropped while open closes itself.
class EntradaMidi {
 public:
  virtual ~EntradaMidi() = default;
  virtual bool iniciar() = 0;    // messages reach the callback from now on
  virtual bool parar() = 0;      // they stop reaching it
  virtual bool reiniciar() = 0;  // stops input and drops what is pending
  virtual bool fechar() = 0;     // no callback runs once this returns
};

class SaidaMidi {
 public:
  virtual ~SaidaMidi() = default;
  // Packed like the callback's param 1: status in the low byte.
  virtual bool enviar_curta(uint32_t mensagem) = 0;
  virtual bool reiniciar() = 0;
  virtual bool fechar() = 0;
};

class PortasMidi {
 public:
  virtual ~PortasMidi() = default;
  virtual uint32_t contar_entradas() = 0;
  virtual uint32_t contar_saidas() = 0;
  // The name field of the port's capabilities (UTF-16, NUL-padded where the
  // system uses a fixed-size field); nothing when the query fails.
  virtual std::optional<std::u16string> nome_entrada(uint32_t id) = 0;
  virtual std::optional<std::u16string> nome_saida(uint32_t id) = 0;
  virtual std::expected<std::shared_ptr<EntradaMidi>, ErroMidi> abrir_entrada(uint32_t id,
                                                                              RetornoEntradaMidi retorno) = 0;
  virtual std::expected<std::shared_ptr<SaidaMidi>, ErroMidi> abrir_saida(uint32_t id) = 0;
};

}  // namespace plataforma
