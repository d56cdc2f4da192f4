/*
 * Gives controller tests a controller built over a simulated machine, so that time, sound, audio
 * sessions and files are driven by hand. Each build replaces the controller, the MIDI forwarder
 * and the call record together, and the external actions then only write to that record. Tests set
 * up the controller or the simulated devices, move the clock themselves and read the results back
 * from the same objects. The machine itself outlives a rebuild, so its clock, files and sessions
 * carry over from one build to the next within a test.
 */
#pragma once
// A controller over the default simulated machine, with the configuration's
// defaults and the external calls recorded.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "nucleo/config/configuracao.h"
#include "nucleo/controlador/estado.h"
#include "nucleo/controlador/tempo.h"
#include "nucleo/controlador/tique.h"
#include "nucleo/plataforma/midi.h"
#include "testes/apoio/maquina_temporaria.h"

namespace apoio {

// An open input port that does nothing: the link counts as connected while
// it holds one.
struct EntradaParada final : plataforma::EntradaMidi {
  bool iniciar() override { return true; }
  bool parar() override { return true; }
  bool reiniciar() override { return true; }
  bool fechar() override { return true; }
};

// The mute flags of the four fixed channels, for comparing them at once.
inline std::array<bool, controlador::canais_fixos> mudos(const controlador::Controlador& c) {
  std::array<bool, controlador::canais_fixos> r{};
  for (std::size_t i = 0; i < r.size(); ++i) r[i] = c.pots[i].mudo;
  return r;
}

inline constexpr const char* id_saida = "{0.0.0.00000000}.{3f1c2a10-7b4e-4d2a-9c51-2e8f0a6b7d01}";
inline constexpr const char* id_mic = "{0.0.1.00000000}.{5b7c9d1e-2f3a-4b5c-9d6e-7f8091a2b3c4}";
inline constexpr uint32_t pid_spotify = 3120;
inline constexpr const char* pasta_apo = "C:\\Program Files\\EqualizerAPO\\config";

struct Chamadas {
  int pings = 0, reconexoes = 0, threads_midi = 0, portas_fechadas = 0, pontes_paradas = 0, displays = 0;
  std::vector<bool> verificacoes;  // the manual flag of each update check
};

class ControladorTeste : public ::testing::Test {
 protected:
  void SetUp() override { montar(); }

  // Rebuilds the controller with these keys laid over the defaults.
  void montar(const json::Valor& chaves = json::Valor::object()) {
    auto cfg = config::carregar(maquina.maquina().arquivos(), arquivo_config);
    // Each key replaces the whole top-level value, so an object given here is not merged with the
    // default one.
    for (const auto& [k, v] : chaves.items()) cfg[k] = v;
    auto m = controlador::montar(maquina.sistema(), cfg, [] {});
    c = std::make_unique<controlador::Controlador>(std::move(m.controlador));
    encaminhador = std::make_unique<controlador::EncaminhadorMidi>(std::move(m.encaminhador_midi));
    chamadas = std::make_shared<Chamadas>();
    // The lambdas capture this local pointer and not the fixture, so each controller keeps writing
    // to its own record even after a later build swaps the member.
    auto ch = chamadas;
    c->acoes.enviar_ping = [ch](controlador::Controlador&) { ++ch->pings; };
    c->acoes.reconectar = [ch](controlador::Controlador&) { ++ch->reconexoes; };
    // The comma expression counts the call and then yields true, which reports the thread as
    // started.
    c->acoes.iniciar_thread_midi = [ch](controlador::Controlador&) { return ++ch->threads_midi, true; };
    c->acoes.fechar_portas = [ch](auto, auto) { ++ch->portas_fechadas; };
    c->acoes.parar_ponte = [ch](controlador::Controlador&) { ++ch->pontes_paradas; };
    c->acoes.iniciar_thread_display = [ch](controlador::Controlador&) { ++ch->displays; };
    c->acoes.verificar_atualizacao = [ch](controlador::Controlador&, bool manual) {
      ch->verificacoes.push_back(manual);
    };
  }

  void canais(const std::vector<std::string>& alvos) { c->config["canais"] = alvos; }
  void avancar_ms(int64_t ms) { maquina.maquina().relogio().avancar(std::chrono::milliseconds(ms)); }
  // A MIDI word as the device threads deliver it, through the forwarder.
  void midi(uint8_t status, uint8_t d1, uint8_t d2) {
    // Status takes the low byte, then d1, then d2: 0xB0, 7, 127 packs to 0x7F07B0.
    c->enlace_midi.envio_midi.enviar(controlador::EventoMidi::de_mensagem(status | (d1 << 8) | (uint32_t{d2} << 16)));
    while (auto item = encaminhador->de_dispositivo.tentar_receber()) encaminhador->para_fila.enviar(*item);
  }
  void conectar_midi(bool sim = true) {
    // All three fields change under one lock, so a reader that holds it cannot see a port name
    // without its port.
    std::lock_guard g(c->enlace_midi.conexao_midi->trava);
    c->enlace_midi.conexao_midi->conectado = sim;
    c->enlace_midi.conexao_midi->entrada = sim ? std::make_shared<EntradaParada>() : nullptr;
    c->enlace_midi.conexao_midi->nome_porta = sim ? "PRAVEX SOLO" : "";
  }
  plataforma::simulada::DispositivoSimulado& saida() { return *maquina.maquina().audio().dispositivo(id_saida); }
  plataforma::simulada::DispositivoSimulado& mic() { return *maquina.maquina().audio().dispositivo(id_mic); }
  // Returns a reference into the simulated output device, so a test can alter the session in
  // place. An unknown pid throws, which gtest reports as a failure of that test.
  plataforma::simulada::SessaoAudioSimulada& sessao(uint32_t pid) {
    for (auto& s : saida().sessoes)
      if (s->pid == pid) return *s;
    throw std::logic_error("sem sessão");
  }
  std::size_t bipes() { return maquina.maquina().som().toques().size(); }

  // Declared first so that it is destroyed last, after the controller that was built on its
  // system.
  MaquinaTemporaria maquina;
  std::unique_ptr<controlador::Controlador> c;
  std::unique_ptr<controlador::EncaminhadorMidi> encaminhador;
  std::shared_ptr<Chamadas> chamadas;
};

}  // namespace apoio
