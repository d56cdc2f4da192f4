#include "controlador/estado.h"

#include <utility>

#include "controlador/pedidos.h"
#include "json/valores.h"

namespace controlador {

Montagem montar(plataforma::Sistema sistema, config::Configuracao config, std::function<void()> acordar) {
  Montagem m;
  auto& c = m.controlador;
  c.sistema = std::move(sistema);
  c.config = std::move(config);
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

  const auto* confiaveis = json::membro(c.config, "mobile_confiaveis");
  c.ponte = mobile::criar(
      c.sistema, confiaveis ? mobile::confiaveis_da_config(*confiaveis) : std::vector<mobile::CelularConfiavel>{},
      callback_comando(c.notificador, c.sistema.relogio), [n = c.notificador] { notificar(n, evento::Atualizar{}); });
  c.display_usb.estado = std::make_shared<display::EstadoDisplay>();
  return m;
}

}  // namespace controlador
