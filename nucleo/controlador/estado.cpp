/*
 * Builds the controller and returns it together with the MIDI forwarder that links its two MIDI
 * channels. The order matters: the system and configuration go in first, then the engines, then
 * the channels, since the bridge and display callbacks copy the notifier and need its sender in
 * place. The forwarder holds the receiver of the device channel and the sender of the queue whose
 * receiver the controller keeps. The external actions are installed last as replaceable functions.
 */
#include "nucleo/controlador/estado.h"

#include <system_error>
#include <utility>

#include "nucleo/audio/dispositivos.h"
#include "nucleo/canais/alvo.h"
#include "nucleo/config/campos.h"
#include "nucleo/config/pasta.h"
#include "nucleo/controlador/atualizacao.h"
#include "nucleo/controlador/config.h"
#include "nucleo/controlador/pedidos.h"
#include "nucleo/display/trabalhador.h"
#include "nucleo/json/valores.h"
#include "nucleo/midi/dispositivo.h"
#include "nucleo/mobile/servidor.h"

namespace controlador {

Motores motores_padrao(const plataforma::Sistema& sistema) {
  Motores r;
  r.motor = audio::MotorAudio(sistema);
  // The first scan needs an audio service; `montar` later reads the sessions it found to seed the
  // active applications.
  if (sistema.audio) audio::atualizar_sessoes(r.motor);
  r.apo.pasta_config = equalizador::achar_pasta_config(sistema);
  r.midia.midia = std::make_shared<midia::EstadoMidiaCompartilhado>();
  r.troca_episodio = std::make_shared<streaming::TrocaEpisodio>(sistema);
  return r;
}

Montagem montar(plataforma::Sistema sistema, config::Configuracao config, std::function<void()> acordar,
                std::optional<Motores> motores) {
  Montagem m;
  auto& c = m.controlador;
  c.sistema = std::move(sistema);
  c.config = std::move(config);
  if (c.sistema.arquivos && c.sistema.ambiente) {
    config::remover_temporarios(*c.sistema.arquivos, *c.sistema.ambiente);
    anotar_leitura_config(c.sistema);
  }
  // The defaults are built only when the caller passed no engines, which spares a second audio
  // scan.
  if (!motores) motores = motores_padrao(c.sistema);
  c.motor = std::move(motores->motor);
  c.apo = std::move(motores->apo);
  c.midia = std::move(motores->midia);
  // Supplied engines may arrive without a media record; an empty one keeps the pointer non-null
  // from here on.
  if (!c.midia.midia) c.midia.midia = std::make_shared<midia::EstadoMidiaCompartilhado>();
  c.troca_episodio = std::move(motores->troca_episodio);
  for (const auto& s : c.motor.sessoes)
    if (s.nome != canais::identidade_sistema) c.apps_ativos.insert(s.nome);
  if (c.sistema.audio && c.sistema.politica_audio)
    c.ouvir_mic = audio::ler_ouvir_microfone(*c.sistema.audio, *c.sistema.politica_audio);
  c.enlace_midi.dispositivo_midi = config::ler_ajustes(c.config).dispositivo;
  // The mutes the previous run left behind, taken out of the map: only a list
  // of exactly four entries counts.
  if (const auto m = config::tirar_mudo_reinicio(c.config); m && m->is_array() && m->size() == canais_fixos)
    for (std::size_t i = 0; i < canais_fixos; ++i) c.pots[i].mudo = json::verdadeiro((*m)[i]);

  auto [tx_eventos, rx_eventos] = comum::canal<EventoControlador>();
  c.eventos = std::move(rx_eventos);
  c.notificador.eventos = std::move(tx_eventos);
  // Held through a shared pointer, so every copy of the notifier wakes the UI thread through the
  // same function object.
  c.notificador.acordar = std::make_shared<const std::function<void()>>(std::move(acordar));

  auto [tx_dispositivo, rx_dispositivo] = comum::canal<EventoMidi>();
  // The sender is copied here and moved on the next line; in the opposite order the callback would
  // get a moved-from sender.
  c.enlace_midi.envio_midi_callback = std::make_shared<comum::Emissor<EventoMidi>>(tx_dispositivo);
  c.enlace_midi.envio_midi = std::move(tx_dispositivo);
  m.encaminhador_midi.de_dispositivo = std::move(rx_dispositivo);
  auto [tx_fila, rx_fila] = comum::canal<EventoMidi>();
  c.enlace_midi.fila_midi = std::move(rx_fila);
  m.encaminhador_midi.para_fila = std::move(tx_fila);

  // The callbacks capture copies of the notifier rather than the controller, which is still a
  // member of the local `m` and may be moved by the caller.
  c.ponte = mobile::criar(c.sistema, mobile::confiaveis_da_config(config::celulares_confiaveis(c.config)),
                          callback_comando(c.notificador, c.sistema.relogio),
                          [n = c.notificador] { notificar(n, evento::Atualizar{}); });
  c.display_usb.estado = std::make_shared<display::EstadoDisplay>();
  c.display_usb.pedir_estado = callback_estado_display(c.notificador, c.sistema.relogio);
  c.display_usb.pedir_capa = callback_capa_display(c.notificador, c.sistema.relogio);
  c.display_usb.notificar_status = [n = c.notificador] { notificar(n, evento::StatusDisplay{}); };

  // For the same reason each action receives the controller as its argument `k` and captures
  // nothing.
  auto& a = c.acoes;
  a.enviar_ping = [](Controlador& k) { midi::enviar_ping(*k.enlace_midi.conexao_midi); };
  a.reconectar = [](Controlador& k) { midi::reconectar(*k.enlace_midi.conexao_midi); };
  // The ports come in as arguments because `encerrar` has already taken them out of the shared
  // connection record.
  a.fechar_portas = [](std::shared_ptr<plataforma::EntradaMidi> e, std::shared_ptr<plataforma::SaidaMidi> s) {
    midi::fechar_portas(e, s);
  };
  a.iniciar_thread_midi = [](Controlador& k) {
    return midi::iniciar_thread_dispositivo(k.sistema, k.enlace_midi.envio_midi, k.enlace_midi.dispositivo_midi,
                                            k.enlace_midi.despertar_midi, k.enlace_midi.conexao_midi,
                                            k.enlace_midi.envio_midi_callback);
  };
  a.modelo_controle = [](Controlador& k) { return midi::modelo_controle(*k.enlace_midi.conexao_midi, k.ponte); };
  a.verificar_atualizacao = [](Controlador& k, bool manual) { verificar_atualizacao(k, manual); };
  // A missing registry service and a folder that was not found both give an empty result, so
  // callers cannot tell them apart.
  a.pasta_instalacao = [](Controlador& k) -> std::optional<LocalInstalacao> {
    if (!k.sistema.registro) return std::nullopt;
    auto p = pasta_instalacao(*k.sistema.registro);
    if (!p) return std::nullopt;
    return LocalInstalacao{p->pasta, p->todos_usuarios};
  };
  a.iniciar_ponte = [](Controlador& k) { mobile::iniciar_confiaveis(k.ponte); };
  a.abrir_procura = [](Controlador& k) { mobile::abrir_procura(k.ponte); };
  a.parar_ponte = [](Controlador& k) { mobile::parar(k.ponte); };
  a.iniciar_thread_display = [](Controlador& k) {
    // Starting a thread can throw std::system_error. The worker is detached, so nothing joins it:
    // `encerrar` can only ask it to stop, through the `parar` flag in the shared display state.
    try {
      display::iniciar_thread(k.display_usb.estado, k.sistema,
                              {k.display_usb.pedir_estado, k.display_usb.notificar_status, k.display_usb.pedir_capa})
          .detach();
    } catch (const std::system_error&) {
      // No thread: the display stays off for this run.
    }
  };
  return m;
}

}  // namespace controlador
