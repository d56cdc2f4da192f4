#pragma once
// MIDI ports in memory. Tests plug and unplug ports by name, feed messages to
// the open inputs (the callback runs on another thread, as the system's MIDI
// thread would), read what was sent to the outputs and the calls made on the
// handles. A port, like the system's, is held by one open handle at a time.
#include <cstdint>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "nucleo/plataforma/midi.h"

namespace plataforma::simulada {

class MidiSimulado final : public PortasMidi {
 public:
  MidiSimulado();

  uint32_t contar_entradas() override;
  uint32_t contar_saidas() override;
  std::optional<std::u16string> nome_entrada(uint32_t id) override;
  std::optional<std::u16string> nome_saida(uint32_t id) override;
  std::expected<std::shared_ptr<EntradaMidi>, ErroMidi> abrir_entrada(uint32_t id, RetornoEntradaMidi retorno) override;
  std::expected<std::shared_ptr<SaidaMidi>, ErroMidi> abrir_saida(uint32_t id) override;

  // Arranging. Ports are listed in the order they were plugged in; their ids
  // are their places in that list, so unplugging one renumbers the later ones.
  void conectar_entrada(const std::string& nome);
  void conectar_saida(const std::string& nome);
  void conectar(const std::string& nome);     // an input and an output
  void desconectar(const std::string& nome);  // every port of that name
  void limpar();                              // every port
  // The capabilities query of these ports fails / opening them fails.
  void falhar_capacidades(const std::string& nome, bool falhar);
  void falhar_abertura(const std::string& nome, bool falhar);

  // Delivers short messages, in order, to the started input open on the
  // plugged-in port of that name, on a thread of its own; returns how many
  // reached a callback once they all have.
  std::size_t entregar(const std::string& nome, const std::vector<uint32_t>& mensagens);
  // Short messages sent to the outputs of that name.
  std::vector<uint32_t> enviadas(const std::string& nome) const;
  // Calls made on handles, in order: "entrada NAME: iniciar", "saida NAME: fechar"...
  std::vector<std::string> registro() const;
  bool entrada_aberta(const std::string& nome) const;
  bool saida_aberta(const std::string& nome) const;

  // The description's "midi" member (FORMATO.md); replaces the ports held.
  std::expected<void, std::string> carregar(const nlohmann::json& d);

  struct Estado;

 private:
  std::shared_ptr<Estado> estado_;
};

}  // namespace plataforma::simulada
