#pragma once
// Core Audio and the policy-configuration object in memory: endpoints with
// their volumes, mutes, peaks and listening switch, the sessions of each
// output endpoint, the default endpoint of every role, and failures that
// tests switch on per object. Handles given out stay bound to their object:
// a removed endpoint or an ended session makes their calls fail, as on the
// real system.
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "nucleo/plataforma/audio.h"
#include "nucleo/plataforma/politica_audio.h"

namespace plataforma::simulada {

struct SessaoAudioSimulada {
  uint32_t pid = 0;
  int estado = sessao_ativa;
  float volume = 1.0f;
  bool mudo = false;
  float pico = 0.0f;
  // The next this many peak reads find the meter's stream still opening
  // (e_pendente), as a stream opened only for its first read does.
  int picos_pendentes = 0;
  bool tem_controle = true;
  bool tem_volume = true;
  bool tem_medidor = true;
  bool falha_estado = false;
  bool falha_processo = false;
  bool encerrada = false;  // the application is gone: every call fails
};

struct DispositivoSimulado {
  Fluxo fluxo = Fluxo::saida;
  std::string id;
  std::optional<std::string> nome;
  bool ativo = true;
  float escalar = 1.0f;
  bool mudo = false;
  std::optional<float> db;  // absent: derived from the scalar
  float pico = 0.0f;
  bool ouvir = false;
  bool falha_id = false;
  bool falha_ativar_volume = false;
  bool falha_ativar_medidor = false;
  bool falha_ativar_sessoes = false;
  bool falha_chamadas = false;  // endpoint volume and meter calls fail
  bool recusa_ouvir = false;    // SetPropertyValue fails
  bool ignora_ouvir = false;    // SetPropertyValue succeeds without effect
  std::vector<std::shared_ptr<SessaoAudioSimulada>> sessoes;
  bool removido = false;
};

class AudioSimulado final : public Audio, public PoliticaAudio {
 public:
  AudioSimulado();

  ResultadoAudio<std::shared_ptr<EnumeradorDispositivos>> criar_enumerador() override;
  ResultadoAudio<std::shared_ptr<PolicyConfig>> criar_policy_config() override;

  // Arranging. References stay valid until the endpoint is removed. Like
  // the engine it serves, the stand-in belongs to one thread.
  DispositivoSimulado& adicionar(Fluxo fluxo, const std::string& id, std::optional<std::string> nome = {});
  DispositivoSimulado* dispositivo(const std::string& id);
  void remover(const std::string& id);
  SessaoAudioSimulada& adicionar_sessao(const std::string& id_saida, uint32_t pid, int estado = sessao_ativa);
  void definir_padrao(Fluxo fluxo, Papel papel, const std::string& id);
  void definir_padrao(Fluxo fluxo, const std::string& id);  // every role
  std::optional<std::string> padrao(Fluxo fluxo, Papel papel) const;
  void limpar();

  // Failures of the objects themselves.
  bool falha_criar_enumerador = false;
  bool falha_criar_policy = false;
  bool falha_listar = false;
  std::array<bool, 3> falha_definir_padrao{};  // per role
  // The next session enumerations of each output endpoint fail with this.
  void falhar_proximas_enumeracoes(int vezes, Hresult h = audclnt_e_device_invalidated);

  // Inspection: how often the expensive calls ran.
  int64_t enumeracoes_sessoes() const;
  int64_t ativacoes() const;
  int64_t padroes_consultados() const;

  struct Estado;

 private:
  std::shared_ptr<Estado> estado_;
};

}  // namespace plataforma::simulada
