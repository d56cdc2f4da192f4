#pragma once
// The controller's side of the MIDI controller link: the connection the
// device thread keeps, the ends of the MIDI channels, and the state of the
// connection probe that tells a live controller from a silent one. It lives
// on the UI thread; the threads reach it only through the shared records and
// the channels.
#include <memory>
#include <optional>
#include <string>

#include "nucleo/comum/canal.h"
#include "nucleo/mensagens/mensagens.h"
#include "nucleo/midi/conexao.h"

namespace midi {

struct EnlaceMidi {
  std::shared_ptr<ConexaoMidi> conexao_midi = std::make_shared<ConexaoMidi>();
  std::shared_ptr<DespertarMidi> despertar_midi = std::make_shared<DespertarMidi>();
  comum::Emissor<mensagens::EventoMidi> envio_midi;
  std::shared_ptr<comum::Emissor<mensagens::EventoMidi>> envio_midi_callback;  // the input callback's context
  std::string dispositivo_midi;
  bool thread_midi_iniciada = false;
  comum::Receptor<mensagens::EventoMidi> fila_midi;
  std::optional<double> sonda_midi;
  bool controle_presente = false;
  bool midi_vivo = false;
  bool aguardando_primeiro_dado = false;
  double silencio_mostrador_ate = 0;  // wall clock
  double ultimo_dado_midi = 0;
  double prazo_primeiro_dado = 0;
  double bloqueio_pots_ate = 0;
};

}  // namespace midi
