#pragma once
// The "midia" thread: the only code that talks to the system's media
// sessions. In passes at least 400 ms apart it publishes the current session
// into the shared record; between passes it performs the commands that
// arrive on its channel, one at a time and in order. While nobody reads the
// record (the window hidden, no View, widget, display or phone) the passes
// wait for a reader, a command or espera_sem_leitor, so a program at rest
// does not ask the players every 400 ms for what nobody sees. Each pass
// tells the manager whether anyone shows or sends the playing position
// (posicoes_desejadas), which players are asked for only then.
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <thread>

#include "nucleo/midia/estado.h"
#include "nucleo/plataforma/sistema.h"

namespace midia {

inline constexpr std::chrono::milliseconds intervalo_passes{400};
inline constexpr std::chrono::seconds espera_sem_leitor{5};

// 1 playing, 0 any other status, 2 when the status cannot be read.
uint8_t sessao_tocando(plataforma::SessaoMidia& s);
// Lower case; empty when it cannot be read.
std::string id_app_sessao(plataforma::SessaoMidia& s);
// The first listed session of that id; the empty id is the current session.
std::shared_ptr<plataforma::SessaoMidia> achar_sessao(plataforma::GerenciadorMidia& g, const std::string& id);
// The id of a cover's bytes: never 0, equal bytes give equal ids.
uint64_t id_capa(std::span<const uint8_t> bytes);

// The thread's own state and its two steps; the thread body runs them in a
// loop, tests run them one by one.
class LeitorSessoes {
 public:
  LeitorSessoes(plataforma::Sistema sistema, std::shared_ptr<plataforma::GerenciadorMidia> gerenciador,
                std::shared_ptr<EstadoMidiaCompartilhado> estado, std::function<void()> acordar);
  // One pass: read the current session and publish it (or no session).
  void passar();
  void executar(const ComandoMidia& comando);

 private:
  struct Textos {
    std::string titulo, artista;
  };
  struct CacheCapa {
    std::string titulo, artista;
    plataforma::Instante mudou_em, proxima_leitura;
    BytesCapa capa;
    uint64_t capa_id = 0;
  };
  void ler_capa(const std::string& id, const Textos& textos, plataforma::MiniaturaMidia* miniatura);
  void publicar(const std::optional<EstadoMidia>& leitura, std::map<std::string, uint8_t> tabela);

  plataforma::Sistema sistema_;
  std::shared_ptr<plataforma::GerenciadorMidia> gerenciador_;
  std::shared_ptr<EstadoMidiaCompartilhado> estado_;
  std::function<void()> acordar_;
  bool publicado_ = false;        // the first pass always wakes the UI thread
  std::optional<bool> posicoes_;  // what the manager was last told (querer_posicoes)
  uint64_t passes_ = 0;
  std::map<std::string, Textos> textos_;
  std::map<std::string, CacheCapa> capas_;
};

// The thread body; returns when the channel has no sender left or when the
// session manager cannot be obtained. `acordar` wakes the UI thread after
// each publication.
void thread_sessoes(plataforma::Sistema sistema, comum::Receptor<ComandoMidia> comandos,
                    std::shared_ptr<EstadoMidiaCompartilhado> estado, std::function<void()> acordar);

// Start-up: the shared record, the channel and the thread. When the thread
// cannot be started the handle still works: snapshots stay empty and sends
// fail. The thread ends once every copy of the sending end is gone.
struct MidiaIniciada {
  AcessoMidia acesso;
  std::thread thread;  // not joinable when it could not be started
};
MidiaIniciada iniciar(const plataforma::Sistema& sistema, std::function<void()> acordar);

}  // namespace midia
