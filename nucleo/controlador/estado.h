#pragma once
// The controller's state record. It lives on the UI thread for the whole run
// and takes no lock: workers reach it only through its channels, and it
// reaches the window only through fila_ui, pedido_mostrador and `alterado`.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "nucleo/audio/dispositivos.h"
#include "nucleo/audio/motor.h"
#include "nucleo/canais/pot.h"
#include "nucleo/capa/celular.h"
#include "nucleo/capa/respostas.h"
#include "nucleo/comum/canal.h"
#include "nucleo/config/configuracao.h"
#include "nucleo/controlador/acoes.h"
#include "nucleo/controlador/alertas.h"
#include "nucleo/controlador/escuta_atalho.h"
#include "nucleo/controlador/mensagens.h"
#include "nucleo/display/trabalhador.h"
#include "nucleo/equalizador/apo.h"
#include "nucleo/json/valores.h"
#include "nucleo/macros/execucao.h"
#include "nucleo/midi/encaminhador.h"
#include "nucleo/midi/enlace.h"
#include "nucleo/midia/estado.h"
#include "nucleo/mobile/ponte.h"
#include "nucleo/plataforma/relogio.h"
#include "nucleo/plataforma/sistema.h"
#include "nucleo/registro/registro.h"
#include "nucleo/sistema/atualizacao.h"
#include "nucleo/streaming/episodios.h"

namespace controlador {

inline constexpr std::string_view versao_programa = "3.0.7";
inline constexpr std::size_t canais_fixos = 4;
inline constexpr std::size_t canais_medidos = 8;  // the fixed ones, then the extra ones

enum class TipoTarefa : uint8_t {
  mudo_master = 0,            // mute the master output for channel `dado`
  manutencao = 1,             // housekeeping
  verificar_atualizacao = 2,  // update check now; `dado` is the manual flag
  verificacao_periodica = 3,  // every 3 h
  passo_macro = 4,
  iniciar_ponte = 5,    // phone bridge for paired phones
  abrir_procura = 6,    // phone pairing window
  iniciar_display = 7,  // hand the settings to the display worker and start it
  aplicar_eq = 8,
  procurar_apo = 9,
  nada = 10,
  responder_adiados = 11,  // answer the requests that wait for their meters
};

struct Tarefa {
  plataforma::Instante vence;  // on the monotonic clock
  TipoTarefa tipo = TipoTarefa::nada;
  uint32_t dado = 0;  // a flag (tipo 2) or a channel index (tipo 0)
  friend bool operator==(const Tarefa&, const Tarefa&) = default;
};

// The meters: the level shown per channel (the fixed ones, then the extra
// ones), their running means, the media session's, the application in
// focus as last asked, and the spectrum bars' source.
struct Medidores {
  std::array<double, canais_medidos> niveis{};
  std::array<double, canais_medidos> medias_nivel{};
  double media_nivel_midia = 0;
  std::optional<std::string> foco_atual;
  double foco_atual_em = 0;
  // Given the number of bars, up to that many levels 0..1, or nothing.
  std::shared_ptr<std::function<std::optional<std::vector<double>>(std::size_t)>> fonte_barras;
  // Set by a reply that read a meter whose stream had only just opened.
  bool leitura_pendente = false;
  // Phone state requests held until their meters have a value, each with
  // when it came.
  std::vector<std::pair<evento::Comando, plataforma::Instante>> adiados;
};

// The overlay request: two independent slots, each emptied by the main tick;
// a new request replaces the one in its slot.
struct PedidoExtraMostrador {
  std::string alvo;
  std::optional<int32_t> valor;  // 0..127
  bool mudo = false;
  friend bool operator==(const PedidoExtraMostrador&, const PedidoExtraMostrador&) = default;
};
struct PedidoMostrador {
  std::optional<std::size_t> fixo;  // channel 0..3
  std::optional<PedidoExtraMostrador> extra;
};

// An entry of the outgoing UI-event queue, kinds in this order.
enum class TipoEventoUi : uint8_t {
  mostrar,
  alternar,
  sair,
  notificacao,    // titulo, texto: tray balloon
  mensagem_erro,  // texto
  mensagem_info,  // texto
  ouvir_mic_recusado,
  abrir_pagina,  // pagina
  alternar_widget,
  // A second kind with the same payload and effect as abrir_pagina; kept so
  // that the kinds keep their order.
  abrir_pagina_reserva,  // pagina
};
struct EventoUi {
  TipoEventoUi tipo = TipoEventoUi::mostrar;
  std::string titulo;
  std::string texto;
  std::string pagina;
  friend bool operator==(const EventoUi&, const EventoUi&) = default;
};

// The phone bridge's handle: its locked state, the command callback, the
// change notifier (`avisar`, which sends Atualizar) and the shared generation
// counter of its serving threads.
using HandlesPonte = mobile::PonteCelular;

// What the controller keeps for later: the notifications panel's entries
// and the timed tasks.
struct Agenda {
  std::vector<Alerta> alertas;  // newest first
  std::vector<Tarefa> tarefas;  // in the order they were added
  // When the oldest equalizer change not yet written was made; none while
  // nothing waits.
  std::optional<plataforma::Instante> eq_pendente_desde;
};

struct Controlador {
  plataforma::Sistema sistema;

  // Configuration and identity.
  config::Configuracao config;
  std::string versao{versao_programa};
  std::string nome_exe;  // lower case; empty when unknown
  bool primeira_execucao = false;
  // Set by the first save of the run, which first keeps an unreadable
  // config.json aside.
  bool config_salva = false;

  // Engines.
  audio::MotorAudio motor;
  equalizador::EqualizadorApo apo;
  uint8_t estado_apo = equalizador::apo_pendente;
  registro::VerificacaoApo verificacao_apo;
  // The replies' bands, profile and 60-point response curve, kept with the
  // gains they were made from: every reply carries them and only a gain
  // changes them.
  struct PartesEq {
    equalizador::GanhosEq ganhos;
    json::Valor bandas;
    // The curve's points as rounded for the replies; their tree is built
    // only when the window reads it, as the phone's replies take the text.
    std::vector<std::pair<double, double>> pontos;
    std::optional<json::Valor> curva;
    std::string perfil;
    // As compacto writes them, for the phone's replies.
    std::string texto_bandas, texto_curva;
  };
  std::optional<PartesEq> partes_eq;
  // comandos_midia and the shared media record.
  midia::AcessoMidia midia;
  std::shared_ptr<streaming::TrocaEpisodio> troca_episodio;
  AcoesExternas acoes;

  // The four fixed channels.
  std::array<canais::Pot, canais_fixos> pots{};
  std::set<std::size_t> aplicar;
  // Each channel's volume as last read from its target (the target's text
  // and the value), forgotten when the program writes it: only a change
  // between two reads of one target, with no write of ours between them,
  // was made outside.
  std::array<std::optional<std::pair<std::string, int32_t>>, canais_fixos> volumes_lidos{};

  // Extra channels, overlay and meters.
  struct UltimoExtra {
    std::size_t indice = 0;
    int32_t valor = 0;
  };
  std::optional<UltimoExtra> ultimo_extra;
  // For a muted extra channel whose target is "foco": the application it
  // muted, so that unmuting reaches that one (indexed as `extras`).
  std::array<std::optional<std::string>, canais_fixos> foco_mudo_extra{};
  PedidoMostrador pedido_mostrador;
  Medidores medidores;

  // MIDI controller link.
  midi::EnlaceMidi enlace_midi;

  // Channels to other threads.
  comum::Receptor<EventoControlador> eventos;
  Notificador notificador;

  // Macros, hot keys, alerts, tasks, devices and update.
  MacrosAtalhos macros_atalhos;
  Agenda agenda;
  std::vector<EventoUi> fila_ui;
  HandlesPonte ponte;
  display::DisplayUsb display_usb;
  // The serial display's cover picture, cached by cover id. It stays out of
  // display::DisplayUsb: the cover conversion sits above the display worker.
  std::optional<capa::CapaDisplay> capa_display;
  capa::CapaCelular capa_celular;  // the phone's get_capa, converted off this thread
  sistema::Atualizador atualizador;
  // Test-mode runs: nothing leaves this machine (no update worker, no lyric
  // search).
  bool sem_internet = false;
  std::set<std::string> apps_ativos;
  audio::Ouvir ouvir_mic = audio::Ouvir::desconhecido;
  bool ouvir_mic_nosso = false;

  bool alterado = true;
  bool encerrado = false;
};

using midi::EncaminhadorMidi;

struct Montagem {
  Controlador controlador;
  EncaminhadorMidi encaminhador_midi;
};

// What start-up has built before the controller: the audio engine after its
// first scan, Equalizer APO's folder, the media thread's handle and the
// episode switcher.
struct Motores {
  audio::MotorAudio motor;
  equalizador::EqualizadorApo apo;
  midia::AcessoMidia midia;
  std::shared_ptr<streaming::TrocaEpisodio> troca_episodio;
};
// The engines over `sistema` with no media thread: snapshots stay empty and
// media commands go nowhere. For tests and for runs without a media service.
Motores motores_padrao(const plataforma::Sistema& sistema);

// A controller with its channels made, its device records created, the
// mutes of `mudo_reinicio` taken out of the configuration and every other
// field at its initial value; start-up fills in the rest. `acordar` wakes the
// UI thread.
Montagem montar(plataforma::Sistema sistema, config::Configuracao config, std::function<void()> acordar,
                std::optional<Motores> motores = std::nullopt);

}  // namespace controlador
