#pragma once
// What the rest of the program knows of the media session: the record the
// media thread publishes under its lock, the snapshot readers take of it
// (position carried to the moment of reading, a just-pressed play/pause
// showing its expected result), and the commands sent to the thread.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "nucleo/comum/canal.h"
#include "nucleo/plataforma/relogio.h"

namespace midia {

using BytesCapa = std::shared_ptr<const std::vector<uint8_t>>;

struct Otimista {
  bool tocando = false;
  plataforma::Instante ate;
};

// What a pass reads of the session, besides its application id.
struct DadosMidia {
  std::string titulo, artista;                     // trimmed
  std::optional<plataforma::Instante> atualizado;  // when the position was read
  BytesCapa capa;                                  // the picture file's bytes as the player gave them
  uint64_t capa_id = 0;                            // never 0 for a real cover
  double posicao = 0;                              // seconds from the track's start at `atualizado`
  double duracao = 0;                              // 0 when the player gives no length
  double taxa = 1, inicio = 0;                     // playback rate; timeline start (seek targets are relative to it)
  bool tocando = false, pode_proxima = false, pode_anterior = false, pode_buscar = false;
  std::string nome_app;                // the player's own name; empty when the system gives none
  std::optional<std::string> exe_app;  // as SessaoMidia::executavel, lower case
};

struct ComandoPorNome {
  std::string app;   // empty: the current session
  std::string nome;  // "tocar", "proxima", "anterior", "tocar_so", "pausar_so"
};
struct ComandoBusca {
  std::string app;
  int64_t alvo_100ns = 0;
};
// Not a command: a reader came to a record the thread stopped reading.
struct Despertar {};
using ComandoMidia = std::variant<ComandoPorNome, ComandoBusca, Despertar>;

using EmissorMidia = comum::Emissor<ComandoMidia>;

struct EstadoMidiaCompartilhado : DadosMidia {
  std::mutex trava;
  std::optional<std::string> app;             // absent: no session, every snapshot empty
  std::map<std::string, uint8_t> sessoes;     // application id -> 1 playing, 0 not
  std::map<std::string, Otimista> otimistas;  // "atual:" + id, or an executable identity
  bool gerenciador_pronto = false;
  // A record nobody reads is not read from the players every 400 ms: every
  // reader marks it `lido`; the thread, finding it unread for a whole wait
  // between passes, waits for a reader (`esperando_leitor`), whom
  // `despertar` then brings back at once.
  bool lido = false;
  bool esperando_leitor = false;
  comum::EmissorFraco<ComandoMidia> despertar;
  // Who shows or sends the playing position: the window's page (as the
  // controller last said) and the readers of estado_com_posicao, the last
  // of them at `posicao_lida_em`. The thread tells the manager at each pass
  // whether positions are wanted (posicoes_desejadas).
  bool posicao_na_janela = false;
  std::optional<plataforma::Instante> posicao_lida_em;
};

// A snapshot, owned by the caller; the cover is shared, not copied.
struct EstadoMidia : DadosMidia {
  std::string app;
};

// The controller's handle on the media thread.
struct AcessoMidia {
  EmissorMidia comandos_midia;
  std::shared_ptr<EstadoMidiaCompartilhado> midia;
};

// How long a pressed play/pause shows its expected result.
inline constexpr std::chrono::seconds duracao_otimista{3};
// How long after a reader of estado_com_posicao the position stays wanted:
// phones and the serial display ask for it every few seconds at most.
inline constexpr std::chrono::seconds retencao_posicao{5};

// The executable behind the snapshot's player: the one the system names,
// else the one its application id stands for (exe_do_app).
std::optional<std::string> exe_da_sessao(const EstadoMidia& m);

std::optional<EstadoMidia> estado_atual(EstadoMidiaCompartilhado& m, plataforma::Relogio& relogio);
// The snapshot of a reader that shows or sends the playing position (the
// View mode, the widget, the replies to phones and the display).
std::optional<EstadoMidia> estado_com_posicao(EstadoMidiaCompartilhado& m, plataforma::Relogio& relogio);
// Whether the window's page now shows the position; when it starts to, a
// thread waiting for a reader passes at once.
void mostrar_posicao_na_janela(EstadoMidiaCompartilhado& m, bool mostra);
// With the record's lock held: whether the position is wanted at `agora`.
bool posicoes_desejadas(const EstadoMidiaCompartilhado& m, plataforma::Instante agora);
bool tem_sessao(EstadoMidiaCompartilhado& m);
std::optional<std::string> sessao_do_app(EstadoMidiaCompartilhado& m, const std::string& exe);
// 1 playing, 0 not, 2 cannot be told.
uint8_t app_tocando(EstadoMidiaCompartilhado& m, plataforma::Relogio& relogio, const std::string& exe);
bool comando_pela_sessao(EstadoMidiaCompartilhado& m, plataforma::Relogio& relogio, const std::string& nome,
                         const std::string& exe);

// The optimistic entries written by those who send "tocar": for the current
// session (from the snapshot just taken) or for a channel's application.
void marcar_tocar_atual(EstadoMidiaCompartilhado& m, plataforma::Relogio& relogio, const EstadoMidia& snapshot);
void marcar_tocar_app(EstadoMidiaCompartilhado& m, plataforma::Relogio& relogio, const std::string& exe);

bool buscar_posicao(const AcessoMidia& a, plataforma::Relogio& relogio, double segundos);
bool tocar_ou_pausar_so(const AcessoMidia& a, const std::string& nome);

}  // namespace midia
