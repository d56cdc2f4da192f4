#pragma once
// What the window side reaches of the controller record: its services, its
// documents and engines to read, and the few marks it may leave (the
// refresh flag, the UI-event queue, the alerts' read state). The program
// around the controller reads and writes no field of the record itself, so
// the record can change shape behind these functions.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "nucleo/controlador/estado.h"

namespace controlador {

// Services, documents and engines.
plataforma::Sistema& sistema(Controlador& c);
const plataforma::Sistema& sistema(const Controlador& c);
const config::Configuracao& configuracao(const Controlador& c);
// Lets `mudar` edit the document; saves it when `mudar` says it changed.
// Sets no refresh: what the window itself reported needs none.
void editar_config(Controlador& c, const std::function<bool(config::Configuracao&)>& mudar);
audio::MotorAudio& motor(Controlador& c);
const audio::MotorAudio& motor(const Controlador& c);
const midia::AcessoMidia& acesso_midia(const Controlador& c);
std::shared_ptr<streaming::TrocaEpisodio> troca_episodio(const Controlador& c);
const Notificador& notificador(const Controlador& c);
// The fixed channel `i` (0..3) and its pot.
const canais::Pot& pot(const Controlador& c, std::size_t i);
// The meters' levels and means, which the window's meter tick fills.
Medidores& medidores(Controlador& c);
// The serial display's "silence the overlay until" instant of the MIDI link.
double silencio_mostrador_ate(const Controlador& c);
bool midi_conectado(const Controlador& c);
// The controller model the window names: the connected port's, else the
// phone's while its bridge shows a state (midi::modelo_controle).
std::optional<std::string> modelo_controle_midi(Controlador& c);
// The update worker's last report.
const json::Valor& atualizacao(const Controlador& c);
audio::Ouvir ouvir_mic(const Controlador& c);
// Reads "listen to this device" of the default microphone again, where the
// services can tell.
void reler_ouvir_mic(Controlador& c);

// What the settings page reads: the services, the configuration, the phone
// bridge, the update worker's last report and the program's version. Valid
// while the record is borrowed.
struct VistaAjustes {
  const plataforma::Sistema& sistema;
  const config::Configuracao& config;
  const mobile::PonteCelular& ponte;
  const json::Valor& atualizacao;
  const std::string& versao;
};
VistaAjustes vista_ajustes(const Controlador& c);

// Start-up's facts about this run.
void definir_execucao(Controlador& c, bool primeira, bool sem_internet);

// The refresh flag: the window draws again when it is set.
bool alterado(const Controlador& c);
void marcar_alterado(Controlador& c);
void limpar_alterado(Controlador& c);

// The UI-event queue: the window side adds to it and takes it whole.
void enviar_ui(Controlador& c, EventoUi e);
std::vector<EventoUi> tomar_fila_ui(Controlador& c);

// The overlay requests, taken from their slots; the slots stay empty.
bool ha_pedido_mostrador(const Controlador& c);
PedidoMostrador tomar_pedido_mostrador(Controlador& c);

const std::vector<Tarefa>& tarefas(const Controlador& c);

// The notifications panel's entries, newest first.
const std::vector<Alerta>& alertas(const Controlador& c);
void marcar_alertas_lidas(Controlador& c);
void limpar_alertas(Controlador& c);
void substituir_alertas(Controlador& c, std::vector<Alerta> alertas);

// Checks Equalizer APO's state again when it is pending, or when the
// system's own equalizer is not ready.
void reverificar_apo(Controlador& c);

// A hot-key capture on the settings page holds the hot keys back.
void definir_capturando_atalho(Controlador& c, bool capturando);

}  // namespace controlador
