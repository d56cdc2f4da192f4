#pragma once
// The MIDI device thread "midi": on each wake it checks that the connected
// input port still exists, and when disconnected finds the controller's
// ports by name, opens them and announces them on the MIDI input channel.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/comum/canal.h"
#include "nucleo/mensagens/mensagens.h"
#include "nucleo/midi/conexao.h"
#include "nucleo/plataforma/sistema.h"

namespace midi {

using mensagens::EventoMidi;

// The sender the input callback posts through; it must outlive every open
// input port (each open port keeps a reference).
using InstanciaEntrada = std::shared_ptr<comum::Emissor<EventoMidi>>;

struct PortaMidi {
  uint32_t id = 0;  // the system's device id
  std::string nome;
  friend bool operator==(const PortaMidi&, const PortaMidi&) = default;
};

// The product word, contained in every model's port name.
inline constexpr std::string_view palavra_produto = "pravex";

// A capabilities name field as text: up to its first NUL, invalid UTF-16
// replaced by U+FFFD.
std::string nome_porta(std::u16string_view campo);

// The ports in device-id order; those whose capabilities query fails are
// left out.
std::vector<PortaMidi> listar_entradas(plataforma::PortasMidi& portas);
std::vector<PortaMidi> listar_saidas(plataforma::PortasMidi& portas);

// The first port whose lower-cased name contains the lower-cased device
// name or the product word (an empty device name matches every port).
std::optional<PortaMidi> escolher_porta(const std::vector<PortaMidi>& lista, std::string_view dispositivo);

// The input callback: a data message is posted shifted left by 8 bits (cut
// to 32 bits); every other code, or a null instance, posts nothing.
void callback_entrada(const comum::Emissor<EventoMidi>* instancia, uint32_t codigo, uint64_t param1, uint64_t param2);

// One pass of the device thread after its wake: the presence check, then,
// when disconnected, the search, the opening, item 1 and the start of input.
void passo_dispositivo(plataforma::PortasMidi* portas, const comum::Emissor<EventoMidi>& envio,
                       std::string_view dispositivo, ConexaoMidi& conexao, const InstanciaEntrada& instancia);

// Body of the thread "midi": waits on its wake record and makes one pass per
// wake, until `parar` is set. An exception ends it with a "falha: " line.
void thread_dispositivo(plataforma::Sistema sistema, comum::Emissor<EventoMidi> envio, std::string dispositivo,
                        std::shared_ptr<DespertarMidi> despertar, std::shared_ptr<ConexaoMidi> conexao,
                        InstanciaEntrada instancia);

// Starts the thread "midi" detached; false when it could not be started.
bool iniciar_thread_dispositivo(plataforma::Sistema sistema, comum::Emissor<EventoMidi> envio, std::string dispositivo,
                                std::shared_ptr<DespertarMidi> despertar, std::shared_ptr<ConexaoMidi> conexao,
                                InstanciaEntrada instancia);

}  // namespace midi
