/*
 * Gives access to the controller record through small functions that mostly return a reference
 * into it or a copy of a small value. References stay valid only as long as the record and show
 * its later changes. The UI queue and the overlay requests are instead moved out whole, leaving
 * empty ones behind, so each entry is delivered once. Functions that change the alerts also raise
 * the refresh flag. Nothing here takes a lock.
 */
#include "nucleo/controlador/vista.h"

#include <utility>

#include "nucleo/audio/dispositivos.h"
#include "nucleo/controlador/config.h"
#include "nucleo/equalizador/sistema.h"
#include "nucleo/midi/conexao.h"

namespace controlador {

plataforma::Sistema& sistema(Controlador& c) { return c.sistema; }
const plataforma::Sistema& sistema(const Controlador& c) { return c.sistema; }
const config::Configuracao& configuracao(const Controlador& c) { return c.config; }

// The document is edited in place, so when mudar returns false any edit it made stays in memory
// and is merely not saved by this call.
void editar_config(Controlador& c, const std::function<bool(config::Configuracao&)>& mudar) {
  if (mudar(c.config)) salvar_config(c);
}

audio::MotorAudio& motor(Controlador& c) { return c.motor; }
const audio::MotorAudio& motor(const Controlador& c) { return c.motor; }
const midia::AcessoMidia& acesso_midia(const Controlador& c) { return c.midia; }
// Returned by value, so the caller shares ownership and the object can outlive the record.
std::shared_ptr<streaming::TrocaEpisodio> troca_episodio(const Controlador& c) { return c.troca_episodio; }
const Notificador& notificador(const Controlador& c) { return c.notificador; }
// The index is not checked here; callers must keep it within the fixed channels.
const canais::Pot& pot(const Controlador& c, std::size_t i) { return c.pots[i]; }
Medidores& medidores(Controlador& c) { return c.medidores; }
double silencio_mostrador_ate(const Controlador& c) { return c.enlace_midi.silencio_mostrador_ate; }
// The connection is dereferenced without a test, so it must exist before this is called, even
// while no device is connected.
bool midi_conectado(const Controlador& c) { return midi::conectado(*c.enlace_midi.conexao_midi); }

std::optional<std::string> modelo_controle_midi(Controlador& c) {
  return midi::modelo_controle(*c.enlace_midi.conexao_midi, c.ponte);
}

const json::Valor& atualizacao(const Controlador& c) { return c.atualizador.atualizacao; }
audio::Ouvir ouvir_mic(const Controlador& c) { return c.ouvir_mic; }

// When either service is absent the last known value is kept.
void reler_ouvir_mic(Controlador& c) {
  const auto& s = c.sistema;
  if (s.audio && s.politica_audio) c.ouvir_mic = audio::ler_ouvir_microfone(*s.audio, *s.politica_audio);
}

// Aggregates references only, without copying the documents, so it is cheap to build each time the
// page is read.
VistaAjustes vista_ajustes(const Controlador& c) {
  return {c.sistema, c.config, c.ponte, c.atualizador.atualizacao, c.versao};
}

void definir_execucao(Controlador& c, bool primeira, bool sem_internet) {
  c.primeira_execucao = primeira;
  c.sem_internet = sem_internet;
}

bool alterado(const Controlador& c) { return c.alterado; }
void marcar_alterado(Controlador& c) { c.alterado = true; }
void limpar_alterado(Controlador& c) { c.alterado = false; }

void enviar_ui(Controlador& c, EventoUi e) { c.fila_ui.push_back(std::move(e)); }
// The exchange leaves an empty queue, so events added while the caller handles this batch go into
// the next one.
std::vector<EventoUi> tomar_fila_ui(Controlador& c) { return std::exchange(c.fila_ui, {}); }

bool ha_pedido_mostrador(const Controlador& c) { return c.pedido_mostrador.fixo || c.pedido_mostrador.extra; }
PedidoMostrador tomar_pedido_mostrador(Controlador& c) { return std::exchange(c.pedido_mostrador, {}); }

const std::vector<Tarefa>& tarefas(const Controlador& c) { return c.agenda.tarefas; }

const std::vector<Alerta>& alertas(const Controlador& c) { return c.agenda.alertas; }

void marcar_alertas_lidas(Controlador& c) {
  for (auto& a : c.agenda.alertas) a.lida = true;
  c.alterado = true;
}

void limpar_alertas(Controlador& c) {
  c.agenda.alertas.clear();
  c.alterado = true;
}

// The list is taken as given, without sorting, so the caller must supply it newest first.
void substituir_alertas(Controlador& c, std::vector<Alerta> alertas) {
  c.agenda.alertas = std::move(alertas);
  c.alterado = true;
}

// Refreshes only the recorded state: unlike procurar_apo it neither searches for the folder again
// nor writes the gains, and it does not raise the refresh flag.
void reverificar_apo(Controlador& c) {
  if (equalizador::verificar_de_novo(c.sistema, c.estado_apo))
    c.estado_apo = equalizador::verificar_eq(c.sistema, c.apo);
}

void definir_capturando_atalho(Controlador& c, bool capturando) { c.macros_atalhos.capturando_atalho = capturando; }

}  // namespace controlador
