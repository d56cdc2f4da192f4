#pragma once
// Next and previous episode on streaming sites: a browser window whose title
// names a service gets its player's episode button pressed through UI
// Automation, on the "streaming" worker, one request at a time. Each request
// carries the caller's fallback, which runs when no button was pressed.
#include <re2/re2.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/plataforma/sistema.h"

namespace streaming {

struct PedidoEpisodio {
  std::string comando;                // "proxima" or "anterior"
  std::function<void()> alternativa;  // run at most once, then released
};

const re2::RE2& regex_proximo();
const re2::RE2& regex_anterior();
// The pattern of "proxima" or "anterior"; null for any other command.
const re2::RE2* regex_do_comando(std::string_view comando);

// A visible browser window whose title names a streaming service.
bool visitar_janela(plataforma::Janelas& janelas, plataforma::Janela j);
// The candidates in the system's order, those not minimised first.
std::vector<plataforma::Janela> listar_janelas(plataforma::Janelas& janelas);
// The window's render children, which take the pointer moves.
std::vector<plataforma::Janela> visitar_filho(plataforma::Janelas& janelas, plataforma::Janela j);

// The worker, its channel, the busy flag and the windows already tried. Made
// once by the engine; the worker starts on the first request that needs it
// and ends when this is destroyed (after the request it is handling).
class TrocaEpisodio {
 public:
  explicit TrocaEpisodio(plataforma::Sistema sistema);
  ~TrocaEpisodio();
  TrocaEpisodio(const TrocaEpisodio&) = delete;
  TrocaEpisodio& operator=(const TrocaEpisodio&) = delete;

  // Called on the UI thread; never waits for the worker.
  void pedir_troca_episodio(const std::string& comando, std::function<void()> alternativa);

  struct Estado;  // opaque; shared with the worker

 private:
  std::shared_ptr<Estado> estado_;
};

}  // namespace streaming
