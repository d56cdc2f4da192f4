#pragma once
// Loopback capture on the simulated machine: output devices and processes
// that play a generated signal (a sine, flagged silence or nothing), packets
// of 10 ms paced by a clock, a 200 ms buffer that drops what is not read, and
// failures, truncated packets and device invalidation injected by tests.
#include <expected>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "nucleo/plataforma/captura.h"
#include "nucleo/plataforma/relogio.h"

namespace plataforma::simulada {

struct SinalSimulado {
  enum class Tipo { nenhum, seno, silencio };
  Tipo tipo = Tipo::nenhum;  // nenhum: no packets at all; silencio: packets flagged silent
  double frequencia = 440.0;
  double amplitude = 0.5;  // of full scale
};

struct SaidaSimulada {
  FormatoAudio formato;  // the mix format, reported as is (it may be nonsense)
  SinalSimulado sinal;
};

struct ProcessoSimulado {
  uint32_t pid = 0;
  uint32_t pai = 0;
  std::string exe;
  SinalSimulado sinal;
};

enum class EtapaCaptura {
  saida_padrao,
  processos,
  ativar_processo,
  ativar_saida,
  formato_mix,
  inicializar,
  iniciar,
  pacote
};

class CapturaSimulada final : public Captura {
 public:
  explicit CapturaSimulada(std::shared_ptr<Relogio> relogio);
  // The same devices and processes, with packets paced by another clock.
  std::shared_ptr<CapturaSimulada> com_relogio(std::shared_ptr<Relogio> relogio) const;

  // The machine description's "captura" member (FORMATO.md).
  std::expected<void, std::string> carregar(const nlohmann::json& d);

  void definir_saida(const std::string& id, SaidaSimulada saida);
  void definir_saida_padrao(std::optional<std::string> id);
  void definir_processos(std::vector<ProcessoSimulado> processos);
  void definir_sinal_saida(const std::string& id, SinalSimulado sinal);
  void definir_sinal_processo(uint32_t pid, SinalSimulado sinal);
  void falhar(EtapaCaptura etapa, bool falha = true);
  // Packets whose data holds fewer bytes than their frames need.
  void truncar_pacotes(bool v);
  // Every client open now fails from its next call on.
  void invalidar_clientes();

  int clientes_abertos() const;  // alive
  int clientes_rodando() const;  // started and not stopped
  // "processo:<pid>" or "saida:<id>", one per successful activation.
  std::vector<std::string> ativacoes() const;

  std::optional<std::string> saida_padrao() override;
  std::optional<std::vector<ProcessoAudio>> processos() override;
  ResultadoCaptura<std::unique_ptr<ClienteAudio>> ativar_processo(uint32_t pid) override;
  ResultadoCaptura<std::unique_ptr<ClienteAudio>> ativar_saida(const std::string& id) override;

  struct Estado;

 private:
  CapturaSimulada(std::shared_ptr<Estado> estado, std::shared_ptr<Relogio> relogio);
  std::shared_ptr<Estado> estado_;
  std::shared_ptr<Relogio> relogio_;
};

}  // namespace plataforma::simulada
