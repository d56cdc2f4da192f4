#pragma once
// The messages that reach the controller from other threads: command
// requests with their one-shot replies, the events of the controller's
// channel, the MIDI queue's items, and the handle (Notificador) through which
// every worker sends them and wakes the UI thread. They sit below every
// worker module and the controller, so that neither includes the other.
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "nucleo/comum/canal.h"
#include "nucleo/json/escrita.h"

namespace mensagens {

// A command's outcome: a JSON value, or a Portuguese sentence for the user.
using RespostaComando = std::expected<json::Valor, std::string>;

// A named command with its parameters and the sending end of a reply channel
// made for this one request (it carries at most one reply).
struct PedidoComando {
  comum::Emissor<RespostaComando> resposta;
  std::string nome;
  json::Valor params;  // an object; the dispatcher reads anything else as {}
};

// The variants of EventoControlador, in the channel's order.
namespace evento {
struct DadosMidi {
  uint8_t status = 0, dado1 = 0, dado2 = 0;
};
struct MidiConectado {};
struct ExecutarMacro {
  std::string id;
};
struct AtalhoPrincipal {};
struct AtalhoWidget {};
struct BotaoBarra {
  std::string texto;  // "anterior", "tocar", "proxima" or "microfone"
};
struct Comando {
  PedidoComando pedido;
};
struct Atualizar {};
struct StatusDisplay {};
struct VerificacaoConcluida {
  json::Valor manifesto;
  bool manual = false;
};
struct VerificacaoFalhou {
  std::string erro;
  bool manual = false;
};
struct DownloadProgresso {
  uint32_t percentual = 0;
};
struct DownloadConcluido {
  std::string caminho;  // the installer's path
};
struct DownloadFalhou {
  std::string erro;
};
struct Mostrar {};
struct Sair {};
}  // namespace evento

using EventoControlador =
    std::variant<evento::DadosMidi, evento::MidiConectado, evento::ExecutarMacro, evento::AtalhoPrincipal,
                 evento::AtalhoWidget, evento::BotaoBarra, evento::Comando, evento::Atualizar, evento::StatusDisplay,
                 evento::VerificacaoConcluida, evento::VerificacaoFalhou, evento::DownloadProgresso,
                 evento::DownloadConcluido, evento::DownloadFalhou, evento::Mostrar, evento::Sair>;

// One 32-bit item of the MIDI queue: the low bit set means "the controller's
// ports were just opened"; otherwise a short message shifted left by 8 bits
// (status in bits 8..15, data 1 in 16..23, data 2 in 24..31).
struct EventoMidi {
  uint32_t palavra = 0;

  static EventoMidi conectado_agora() { return {1}; }
  static EventoMidi de_mensagem(uint32_t curta) { return {curta << 8}; }
  bool conectado() const { return (palavra & 1) != 0; }
  uint8_t status() const { return static_cast<uint8_t>(palavra >> 8); }
  uint8_t dado1() const { return static_cast<uint8_t>(palavra >> 16); }
  uint8_t dado2() const { return static_cast<uint8_t>(palavra >> 24); }
  friend bool operator==(const EventoMidi&, const EventoMidi&) = default;
};

// What a worker holds to reach the controller: a sender of its channel and
// the UI thread's wake-up (callable from any thread). Copies share both.
struct Notificador {
  comum::Emissor<EventoControlador> eventos;
  std::shared_ptr<const std::function<void()>> acordar;
};

// The request callbacks that start-up hands to the devices.
using FuncaoComando = std::function<RespostaComando(const std::string& nome, json::Valor params)>;
using FuncaoEstadoDisplay = std::function<RespostaComando()>;
using FuncaoCapaDisplay = std::function<std::optional<json::Valor>()>;

}  // namespace mensagens
