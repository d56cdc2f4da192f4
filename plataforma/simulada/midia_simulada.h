#pragma once
// Media sessions in memory: players a test (or the machine's description)
// adds, with their texts, cover bytes, timeline, state and controls, and
// failures to inject per call. Commands change the simulated player as a real
// one would and are recorded.
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "nucleo/plataforma/midia.h"
#include "nucleo/plataforma/relogio.h"

namespace plataforma::simulada {

struct DadosSessaoSimulada {
  std::optional<std::string> app;  // nothing: the id cannot be read
  std::optional<std::string> titulo, artista;
  bool propriedades_falham = false;
  std::shared_ptr<const std::vector<uint8_t>> capa;  // null: no thumbnail
  std::optional<uint64_t> tamanho_capa;              // the size the stream reports, when not the bytes' own
  bool capa_falha = false;                           // opening the thumbnail fails
  bool reproducao_falha = false;
  std::optional<int32_t> status = 4;  // 4 playing, 5 paused; nothing: unreadable
  std::optional<double> taxa;
  bool tem_controles = true;
  std::optional<bool> pode_proxima = true, pode_anterior = true, pode_posicao = true;
  bool linha_tempo_falha = false;
  int64_t inicio = 0, fim = 0, posicao = 0;  // 100-ns units
  int64_t atualizado_em = 0;                 // wall-clock ticks since 1601; 0: none
};

class SessaoSimulada final : public SessaoMidia {
 public:
  explicit SessaoSimulada(DadosSessaoSimulada d, std::function<int64_t()> agora);

  std::optional<std::string> id_app() override;
  std::optional<InfoReproducao> reproducao() override;
  std::optional<PropriedadesMidia> propriedades() override;
  std::optional<LinhaTempoMidia> linha_tempo() override;
  bool comandar(ComandoSessao comando) override;
  bool mudar_posicao(int64_t alvo_100ns) override;

  void alterar(const std::function<void(DadosSessaoSimulada&)>& f);
  DadosSessaoSimulada dados() const;
  // "alternar", "proxima", "anterior", "tocar", "pausar", "posicao:<alvo>".
  std::vector<std::string> comandos() const;

 private:
  void rebasear();  // moves the stored position to now before a change of state
  mutable std::mutex trava_;
  DadosSessaoSimulada d_;
  std::function<int64_t()> agora_;
  std::vector<std::string> comandos_;
};

class MidiaSimulada final : public Midia, public GerenciadorMidia, public std::enable_shared_from_this<MidiaSimulada> {
 public:
  explicit MidiaSimulada(std::shared_ptr<Relogio> relogio);

  std::shared_ptr<GerenciadorMidia> obter_gerenciador() override;
  std::vector<std::shared_ptr<SessaoMidia>> sessoes() override;
  std::shared_ptr<SessaoMidia> sessao_atual() override;
  void querer_posicoes(bool sim) override;
  // What the manager was last told; nothing before that.
  std::optional<bool> posicoes_desejadas() const;

  // The clock that stamps the players' timelines; stamps already given move
  // with it, so a position read "2 s ago" stays 2 s ago.
  void usar_relogio(std::shared_ptr<Relogio> relogio);
  void definir_disponivel(bool v);
  void definir_sessoes_falham(bool v);
  std::shared_ptr<SessaoSimulada> adicionar(DadosSessaoSimulada d);
  void remover(const std::shared_ptr<SessaoSimulada>& s);
  void definir_atual(std::shared_ptr<SessaoSimulada> s);  // null: none
  void limpar();
  std::vector<std::shared_ptr<SessaoSimulada>> todas() const;
  // Now on the stamping clock, in ticks since 1601.
  int64_t agora() const;

 private:
  mutable std::mutex trava_;
  std::shared_ptr<Relogio> relogio_;
  bool disponivel_ = true;
  bool sessoes_falham_ = false;
  std::vector<std::shared_ptr<SessaoSimulada>> sessoes_;
  std::shared_ptr<SessaoSimulada> atual_;
  std::optional<bool> posicoes_;
};

}  // namespace plataforma::simulada
