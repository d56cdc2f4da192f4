#pragma once
// The MIDI controller link's shared records: the connection (ports and name)
// and the wake record of the MIDI device thread, each behind its own lock.
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

namespace plataforma {
// Open MIDI ports, completed by the MIDI service's interface.
class EntradaMidi;
class SaidaMidi;
}  // namespace plataforma

namespace midi {

struct ConexaoMidi {
  std::mutex trava;
  // Guarded by `trava`.
  bool conectado = false;
  std::shared_ptr<plataforma::EntradaMidi> entrada;
  std::shared_ptr<plataforma::SaidaMidi> saida;
  std::string nome_porta;
};

// A flag under a lock with a condition variable.
struct DespertarMidi {
  std::mutex trava;
  std::condition_variable sinal;
  bool acordar = false;
};

// Whether the controller's input port is connected (read under the lock).
bool conectado(ConexaoMidi& conexao);

}  // namespace midi
