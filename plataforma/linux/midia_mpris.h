#pragma once
// Media sessions over MPRIS on the session D-Bus: every
// org.mpris.MediaPlayer2.* name is a session. One thread of its own owns the
// bus connection, follows players appearing and leaving and their property
// changes, and keeps what they said, so the media thread's reads never wait
// on a player; commands go through that thread and wait at most `prazo`.
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "nucleo/plataforma/midia.h"
#include "nucleo/plataforma/teclado.h"

namespace plataforma::nativo {

class NomesApps;

struct OpcoesMpris {
  // A bus address ("unix:path=/…"); none: the user's session bus
  // (DBUS_SESSION_BUS_ADDRESS, else the runtime folder's bus).
  std::optional<std::string> endereco;
  std::chrono::milliseconds prazo_comando{500};
  // How often the playing position is asked again while it is wanted
  // (GerenciadorMidia::querer_posicoes): players do not signal it.
  std::chrono::milliseconds intervalo_posicao{1000};
  // Where each player's desktop entry is noted for its executable, so the
  // program is drawn with the player's icon; none: nowhere.
  std::shared_ptr<NomesApps> nomes;
};

// The service when a session bus answers now; null otherwise.
std::shared_ptr<Midia> criar_midia_mpris(const OpcoesMpris& opcoes = {});
// Whether that service's bus connection still stands: once the bus went
// away it lists no player and never will again.
bool mpris_conectada(Midia& midia);

// Synthetic keys whose media keys (next, previous, play/pause, stop) call
// the current player's method while `midia` has a player; every other key,
// and the media keys when there is no player, go on to `teclas`.
std::shared_ptr<Teclado> teclado_com_midia(std::shared_ptr<Midia> midia, std::shared_ptr<Teclado> teclas);

}  // namespace plataforma::nativo
