#pragma once
// The MIDI controller link's shared records: the connection (ports and name)
// and the wake record of the MIDI device thread, each behind its own lock,
// and the operations the controller calls on them. The locks are held only
// to copy or set fields: no MIDI call runs under them.
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace plataforma {
// Open MIDI ports, completed by the MIDI service's interface.
class EntradaMidi;
class SaidaMidi;
}  // namespace plataforma

namespace mobile {
struct PonteCelular;
}

namespace midi {

struct ConexaoMidi {
  std::mutex trava;
  // Guarded by `trava`. `entrada` is set exactly while the link counts as
  // connected; `conectado` and `nome_porta` are written together with it, and
  // `saida` is never set without it.
  bool conectado = false;
  std::shared_ptr<plataforma::EntradaMidi> entrada;
  std::shared_ptr<plataforma::SaidaMidi> saida;
  std::string nome_porta;  // the input port's name as listed
};

// A flag under a lock with a condition variable. `parar` ends the device
// thread at its next wake (the program never sets it; tests and a clean
// teardown do).
struct DespertarMidi {
  std::mutex trava;
  std::condition_variable sinal;
  bool acordar = false;
  bool parar = false;
};

// Whether the controller's input port is connected (read under the lock).
bool conectado(ConexaoMidi& conexao);

// Wakes the device thread; wakes that come while it is busy make one pass.
void despertar(DespertarMidi& despertar);
// Ends the device thread at its next wake.
void parar(DespertarMidi& despertar);

struct PortasAbertas {
  std::shared_ptr<plataforma::EntradaMidi> entrada;
  std::shared_ptr<plataforma::SaidaMidi> saida;
};
// Takes both handles out under the lock and clears the name: the link is
// disconnected from the moment this returns. Shutdown closes what it gets
// with fechar_portas.
PortasAbertas tomar_portas(ConexaoMidi& conexao);

// Stops, resets and closes the input, then resets and closes the output;
// either may be null. Results are not looked at.
void fechar_portas(const std::shared_ptr<plataforma::EntradaMidi>& entrada,
                   const std::shared_ptr<plataforma::SaidaMidi>& saida);
// Body of the short-lived closing thread.
void thread_fechar(PortasAbertas portas);

// Disconnects at once and closes the handles on a short-lived thread that
// nobody waits for; nothing (no thread) when already disconnected. The
// device thread opens the ports again at its next pass.
void reconectar(ConexaoMidi& conexao);

// The device's poll: control change 127 with value 127 on MIDI channel 16.
inline constexpr uint32_t mensagem_ping = 0x7F7FBF;
// Sends the poll from a short-lived thread when an output is open; nothing
// (no thread) otherwise. The caller does not wait.
void enviar_ping(ConexaoMidi& conexao);
// Body of the short-lived sending thread; the send's result is not looked at.
void thread_enviar_curta(std::shared_ptr<plataforma::SaidaMidi> saida, uint32_t mensagem);

// Whether `palavra` is one of the pieces of `texto` cut at every character
// that is neither a Unicode letter or digit nor an underscore.
bool contem_palavra(std::string_view texto, std::string_view palavra);

// "PRAVEX TRIO", "PRAVEX DUO" or "PRAVEX SOLO" by the connected port's name;
// when not connected, "PRAVEX Pocket" while the phone bridge shows a state
// text, else nothing.
std::optional<std::string> modelo_controle(ConexaoMidi& conexao, mobile::PonteCelular& ponte);

}  // namespace midi
