#include "controlador/estado.h"

#include <utility>

#include "audio/dispositivos.h"
#include "json/valores.h"

namespace controlador {

Motores motores_padrao(const plataforma::Sistema& sistema) {
  Motores r;
  r.motor = audio::MotorAudio(sistema);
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
  if (!motores) motores = motores_padrao(c.sistema);
  c.motor = std::move(motores->motor);
  c.apo = std::move(motores->apo);
  c.midia = std::move(motores->midia);
  if (!c.midia.midia) c.midia.midia = std::make_shared<midia::EstadoMidiaCompartilhado>();
  c.troca_episodio = std::move(motores->troca_episodio);
  for (const auto& s : c.motor.sessoes)
    if (s.nome != "#sistema") c.apps_ativos.insert(s.nome);
  if (c.sistema.audio && c.sistema.politica_audio)
    c.ouvir_mic = audio::ler_ouvir_microfone(*c.sistema.audio, *c.sistema.politica_audio);
  if (const auto* d = json::membro(c.config, "dispositivo"); d && d->is_string())
    c.dispositivo_midi = d->get<std::string>();
  // The mutes the previous run left behind, taken out of the map: only a list
  // of exactly four entries counts.
  if (auto it = c.config.find("mudo_reinicio"); it != c.config.end()) {
    if (it->is_array() && it->size() == canais_fixos)
      for (std::size_t i = 0; i < canais_fixos; ++i) c.mudos[i] = json::verdadeiro((*it)[i]);
    c.config.erase(it);
  }

  auto [tx_eventos, rx_eventos] = comum::canal<EventoControlador>();
  c.eventos = std::move(rx_eventos);
  c.notificador.eventos = std::move(tx_eventos);
  c.notificador.acordar = std::make_shared<const std::function<void()>>(std::move(acordar));

  auto [tx_dispositivo, rx_dispositivo] = comum::canal<EventoMidi>();
  c.envio_midi_callback = std::make_shared<comum::Emissor<EventoMidi>>(tx_dispositivo);
  c.envio_midi = std::move(tx_dispositivo);
  m.encaminhador_midi.de_dispositivo = std::move(rx_dispositivo);
  auto [tx_fila, rx_fila] = comum::canal<EventoMidi>();
  c.fila_midi = std::move(rx_fila);
  m.encaminhador_midi.para_fila = std::move(tx_fila);

  c.ponte.estado = std::make_shared<mobile::PonteCelular>();
  if (const auto* l = json::membro(c.config, "mobile_confiaveis"))
    c.ponte.estado->confiaveis = mobile::confiaveis_da_config(*l);
  c.display_usb.estado = std::make_shared<display::EstadoDisplay>();
  return m;
}

}  // namespace controlador
