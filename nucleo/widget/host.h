#pragma once
// The desktop widget's host in the main process: starts the widget process
// (`pravex --widget`) when widget.json says `ligado`, moves frames to and
// from it on worker threads, answers its asset requests, feeds it the media
// state at the pace it asks for, carries out what it asks of the settings,
// and restarts it after a crash or a hang, at most twice a minute.
//
// The UI thread alone touches `HostWidget`; it never blocks on the pipe, on
// the child or on another thread. The only number shared with the workers
// is `pendentes`.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "nucleo/comum/canal.h"
#include "nucleo/json/escrita.h"
#include "nucleo/letra/letra.h"
#include "nucleo/midia/estado.h"
#include "nucleo/plataforma/sistema.h"
#include "nucleo/vu/captura.h"

namespace controlador {
struct Controlador;
}

namespace widget {

// A track as the widget knows it: whole seconds of duration.
struct FaixaWidget {
  std::string titulo;
  std::string artista;
  int64_t duracao = 0;
  friend bool operator==(const FaixaWidget&, const FaixaWidget&) = default;
};

// An entry of the asset queue: a `pede` object, or the session's new cover
// (its encoded bytes; null when the session has none).
struct NovaCapa {
  midia::BytesCapa bytes;
};
using PedidoAsset = std::variant<json::Valor, NovaCapa>;

// Blocking lyrics search for a worker thread.
using BuscarLetra = std::function<std::vector<letra::LinhaLetra>(const std::string& titulo, const std::string& artista,
                                                                 double duracao)>;

// One running widget process with its plumbing. Dropping it, for any
// reason, stops the process as `parar` does.
struct ProcessoWidget {
  std::unique_ptr<plataforma::Filho> filho;
  comum::Emissor<std::string> escritor;              // whole frames for the writer thread
  comum::Receptor<json::Valor> entrada;              // the widget's messages, for the host step
  comum::Emissor<PedidoAsset> assets;                // for the asset server
  std::optional<plataforma::Instante> atraso_desde;  // when the current backlog began
  std::shared_ptr<std::atomic<uint64_t>> pendentes = std::make_shared<std::atomic<uint64_t>>(0);
  plataforma::Sistema sistema;  // the waiter's sleeps and the workers' failure log

  ProcessoWidget() = default;
  ProcessoWidget(ProcessoWidget&& o) noexcept;
  ProcessoWidget& operator=(ProcessoWidget&& o) noexcept;
  ~ProcessoWidget();

 private:
  friend void parar(ProcessoWidget& p);
  bool ativo_ = true;
};

struct OpcoesHost {
  BuscarLetra buscar_letra;  // empty: the lyrics service
};

struct HostWidget {
  std::optional<ProcessoWidget> processo;
  std::optional<comum::Receptor<std::optional<ProcessoWidget>>> lancamento;
  std::vector<plataforma::Instante> quedas;  // crashes and hangs of the last 60 s
  std::optional<FaixaWidget> ultima_faixa;
  std::optional<FaixaWidget> ultima_letra;
  std::shared_ptr<vu::EstadoCaptura> captura;
  uint64_t ultima_capa_id = 0;
  uint64_t intervalo_ms = 0;
  OpcoesHost opcoes;

  // A process runs or is being started: the shell's feeder timer runs
  // exactly while this holds.
  bool ativo() const { return processo.has_value() || lancamento.has_value(); }
};

// Created once at start-up, empty, with a spectrum capture state of its own.
HostWidget criar_host(std::shared_ptr<vu::EstadoCaptura> captura, OpcoesHost opcoes = {});

// Applies widget.json: the widget hot key, then a start (when `ligado` is
// true and nothing runs or starts) or a stop, then `cfg` to a running process.
void aplicar_config(HostWidget& host, controlador::Controlador& c);

// What the shell's widget restart runs: `aplicar_config`, then whether the
// feeder timer must run (a process runs or is being started).
bool reiniciar(HostWidget& host, controlador::Controlador& c);

// One step of the host on the UI thread: 0 nothing to show, 1 a settings
// document was written, 2 the widget asked for its settings page.
uint8_t passo_host(HostWidget& host, controlador::Controlador& c);

// Sends `cfg` (the document without `atalho`, letra.json, the font
// families) to the running process; nothing when none runs.
void enviar_config(HostWidget& host, const plataforma::Sistema& sistema, json::Valor documento);

// Queues one message without payload; counts it as pending.
void enviar(ProcessoWidget& p, const json::Valor& mensagem);
// The same while at most 60 are pending; otherwise drops it and starts the
// watchdog clock.
void enviar_se_livre(ProcessoWidget& p, const json::Valor& mensagem, plataforma::Relogio& relogio);
// Sends `sair`, hands the child to a waiter (which ends it 1.5 s later if it
// is still there) and lets go of every queue.
void parar(ProcessoWidget& p);
// Removes every instant 60 s old or older.
void podar_quedas(std::vector<plataforma::Instante>& quedas, plataforma::Instante agora);

// Thread bodies (plain detached threads).
// Starts a worker on a detached thread; false when the system refuses one.
// A failure inside the worker ends only that worker, with one "falha: " line
// in the log. `nome` must outlive the thread (a literal).
bool lancar(const plataforma::Sistema& sistema, std::string_view nome, std::function<void()> corpo);

void iniciar_processo(plataforma::Sistema sistema, comum::Emissor<std::optional<ProcessoWidget>> resposta);
void escritor_pipe(comum::Receptor<std::string> fila, std::shared_ptr<std::atomic<uint64_t>> pendentes,
                   std::unique_ptr<plataforma::EntradaFilho> entrada);
void leitor_pipe(std::unique_ptr<plataforma::SaidaFilho> saida, comum::Emissor<PedidoAsset> assets,
                 comum::Emissor<json::Valor> host);
void aguardar_processo(std::unique_ptr<plataforma::Filho> filho, std::shared_ptr<plataforma::Relogio> relogio);
void buscar_letra(comum::Emissor<std::string> escritor, FaixaWidget faixa, BuscarLetra buscar);

// The widget's log file (its standard error) in the data folder.
inline constexpr const char* nome_log_widget = "widget.log";

}  // namespace widget
