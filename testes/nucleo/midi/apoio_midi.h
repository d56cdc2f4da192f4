/*
 * Lets a test drive the device link step by step: passo runs one pass on the calling thread, and
 * the readers below then show which words arrived and what the connection record holds.
 */
#pragma once
// A link over the simulated MIDI ports: the connection record, the MIDI
// input channel with its boxed sender, and one device pass on demand.
#include <memory>
#include <string>
#include <vector>

#include "nucleo/controlador/mensagens.h"
#include "nucleo/midi/conexao.h"
#include "nucleo/midi/dispositivo.h"
#include "plataforma/simulada/midi_simulado.h"

namespace apoio {

struct LinkMidi {
  std::shared_ptr<plataforma::simulada::MidiSimulado> portas = std::make_shared<plataforma::simulada::MidiSimulado>();
  std::shared_ptr<midi::ConexaoMidi> conexao = std::make_shared<midi::ConexaoMidi>();
  comum::Emissor<mensagens::EventoMidi> envio;
  comum::Receptor<mensagens::EventoMidi> recebidos;
  midi::InstanciaEntrada instancia;
  std::string dispositivo = "TinyUSB";

  LinkMidi() {
    auto [tx, rx] = comum::canal<mensagens::EventoMidi>();
    // The sender is copied into its box before the move below empties tx; the other order would
    // box a moved-from sender.
    instancia = std::make_shared<comum::Emissor<mensagens::EventoMidi>>(tx);
    envio = std::move(tx);
    recebidos = std::move(rx);
  }

  void passo() { midi::passo_dispositivo(portas.get(), envio, dispositivo, *conexao, instancia); }

  // Takes what is already queued and does not wait, so a second call returns only newer words.
  std::vector<uint32_t> palavras() {
    std::vector<uint32_t> r;
    while (auto e = recebidos.tentar_receber()) r.push_back(e->palavra);
    return r;
  }
  std::string nome() {
    // The name is copied out while the lock is held.
    std::lock_guard g(conexao->trava);
    return conexao->nome_porta;
  }
  bool tem_saida() {
    std::lock_guard g(conexao->trava);
    return conexao->saida != nullptr;
  }
};

}  // namespace apoio
