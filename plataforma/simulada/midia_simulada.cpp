/*
 * Answers media queries from players held in memory. The manager keeps the list of sessions, the
 * current one and the clock; a session guards its own data with its own mutex and gets the time
 * through a callback into the manager. A command therefore takes the session's lock first and the
 * manager's second, and manager code must let go of its lock before it calls into a session. Play,
 * pause, stop and seek first settle the stored position at the present moment, then change the
 * state.
 */
#include "plataforma/simulada/midia_simulada.h"

#include <algorithm>
#include <cmath>

#include "nucleo/comum/numeros.h"

namespace plataforma::simulada {
namespace {

// Shares the cover bytes instead of copying them, so a thumbnail already handed out keeps its
// picture when the session's cover is replaced.
class MiniaturaSimulada final : public MiniaturaMidia {
 public:
  MiniaturaSimulada(std::shared_ptr<const std::vector<uint8_t>> bytes, std::optional<uint64_t> tamanho, bool falha)
      : bytes_(std::move(bytes)), tamanho_(tamanho), falha_(falha) {}
  std::optional<uint64_t> abrir() override {
    if (falha_) return std::nullopt;
    return tamanho_.value_or(bytes_->size());
  }
  std::optional<std::vector<uint8_t>> ler(uint32_t quantos) override {
    if (falha_) return std::nullopt;
    // Bounded by the bytes held, not by the reported size: with 10 bytes and a reported size of
    // 100, asking for 50 gives 10. There is no read position, so a second call starts again at the
    // first byte.
    const size_t n = std::min<size_t>(quantos, bytes_->size());
    return std::vector<uint8_t>(bytes_->begin(), bytes_->begin() + std::ptrdiff_t(n));
  }

 private:
  std::shared_ptr<const std::vector<uint8_t>> bytes_;
  std::optional<uint64_t> tamanho_;
  bool falha_;
};

}  // namespace

SessaoSimulada::SessaoSimulada(DadosSessaoSimulada d, std::function<int64_t()> agora)
    : d_(std::move(d)), agora_(std::move(agora)) {}

std::optional<std::string> SessaoSimulada::id_app() {
  std::lock_guard g(trava_);
  return d_.app;
}

std::optional<InfoReproducao> SessaoSimulada::reproducao() {
  std::lock_guard g(trava_);
  if (d_.reproducao_falha) return std::nullopt;
  InfoReproducao i;
  i.status = d_.status;
  i.taxa = d_.taxa;
  // Left empty when the player has no controls, which differs from controls whose single flags are
  // unreadable.
  if (d_.tem_controles) i.controles = ControlesMidia{d_.pode_proxima, d_.pode_anterior, d_.pode_posicao};
  return i;
}

std::optional<PropriedadesMidia> SessaoSimulada::propriedades() {
  std::lock_guard g(trava_);
  if (d_.propriedades_falham) return std::nullopt;
  PropriedadesMidia p;
  p.titulo = d_.titulo;
  p.artista = d_.artista;
  // A failing cover does not fail this call; the failure shows when the thumbnail is opened or
  // read.
  if (d_.capa) p.miniatura = std::make_shared<MiniaturaSimulada>(d_.capa, d_.tamanho_capa, d_.capa_falha);
  return p;
}

std::optional<LinhaTempoMidia> SessaoSimulada::linha_tempo() {
  std::lock_guard g(trava_);
  if (d_.linha_tempo_falha) return std::nullopt;
  // The position is the stored one, not advanced to now; the reader adds the time since its stamp.
  return LinhaTempoMidia{d_.inicio, d_.fim, d_.posicao, d_.atualizado_em};
}

// The caller holds trava_ and has not changed the status yet, because only time spent playing
// moves the position. At rate 1.5, a position of 50,000,000 stamped 20,000,000 ticks ago becomes
// 80,000,000.
void SessaoSimulada::rebasear() {
  const int64_t agora = agora_();
  if (d_.status == status_tocando && d_.atualizado_em > 0) {
    const double taxa = d_.taxa.value_or(1.0) == 0 ? 1.0 : d_.taxa.value_or(1.0);
    // A clock that went back counts as no time passed, and the sum saturates instead of
    // overflowing.
    d_.posicao = numeros::somar_saturado(
        d_.posicao, numeros::arredondar_para<int64_t>(double(std::max<int64_t>(agora - d_.atualizado_em, 0)) * taxa));
    // A timeline whose end is not after its start sets no limit.
    if (d_.fim > d_.inicio) d_.posicao = std::min(d_.posicao, d_.fim);
  }
  // Stamped in any state, so a pause is not counted as playing time later.
  d_.atualizado_em = agora;
}

bool SessaoSimulada::comandar(ComandoSessao c) {
  std::lock_guard g(trava_);
  static constexpr const char* nomes[] = {"alternar", "proxima", "anterior", "tocar", "pausar", "parar"};
  // Indexed by the enumerator's value, so the names must stay in the enum's order. Refused
  // commands are recorded too.
  comandos_.push_back(nomes[int(c)]);
  constexpr int32_t pausado = 5;
  switch (c) {
    case ComandoSessao::alternar:
      rebasear();
      // Any state but playing, an unreadable one included, turns to playing.
      d_.status = d_.status == status_tocando ? pausado : status_tocando;
      return true;
    case ComandoSessao::tocar:
      rebasear();
      d_.status = status_tocando;
      return true;
    case ComandoSessao::pausar:
      rebasear();
      d_.status = pausado;
      return true;
    case ComandoSessao::parar:
      rebasear();
      d_.status = 3;  // stopped
      return true;
    case ComandoSessao::proxima:
      // Skipping changes no data; an unreadable flag counts as allowed, while for seeking it
      // counts as refused.
      return d_.pode_proxima.value_or(true);
    case ComandoSessao::anterior:
      return d_.pode_anterior.value_or(true);
  }
  return false;
}

bool SessaoSimulada::mudar_posicao(int64_t alvo) {
  std::lock_guard g(trava_);
  comandos_.push_back("posicao:" + std::to_string(alvo));
  if (!d_.pode_posicao.value_or(false)) return false;
  // Needed here for the new stamp; the position it works out is replaced by the target, which is
  // not clamped to the timeline.
  rebasear();
  d_.posicao = alvo;
  return true;
}

void SessaoSimulada::alterar(const std::function<void(DadosSessaoSimulada&)>& f) {
  std::lock_guard g(trava_);
  // Runs under the session's lock, so the function must use only the data it is given; calling
  // this session's methods from it would deadlock.
  f(d_);
}

DadosSessaoSimulada SessaoSimulada::dados() const {
  std::lock_guard g(trava_);
  return d_;
}

std::vector<std::string> SessaoSimulada::comandos() const {
  std::lock_guard g(trava_);
  return comandos_;
}

MidiaSimulada::MidiaSimulada(std::shared_ptr<Relogio> relogio) : relogio_(std::move(relogio)) {}

std::shared_ptr<GerenciadorMidia> MidiaSimulada::obter_gerenciador() {
  std::lock_guard g(trava_);
  if (!disponivel_) return nullptr;
  // Works only when a shared_ptr owns this object.
  return shared_from_this();
}

std::vector<std::shared_ptr<SessaoMidia>> MidiaSimulada::sessoes() {
  std::lock_guard g(trava_);
  if (sessoes_falham_) return {};
  return {sessoes_.begin(), sessoes_.end()};
}

std::shared_ptr<SessaoMidia> MidiaSimulada::sessao_atual() {
  std::lock_guard g(trava_);
  return atual_;
}

void MidiaSimulada::querer_posicoes(bool sim) {
  std::lock_guard g(trava_);
  posicoes_ = sim;
}

std::optional<bool> MidiaSimulada::posicoes_desejadas() const {
  std::lock_guard g(trava_);
  return posicoes_;
}

void MidiaSimulada::usar_relogio(std::shared_ptr<Relogio> relogio) {
  std::vector<std::shared_ptr<SessaoSimulada>> sessoes;
  int64_t desvio = 0;
  {
    std::lock_guard g(trava_);
    // With the old clock at 1000 and the new one at 5000, a stamp of 900 becomes 4900, still 100
    // ticks old. If either clock is null, stamps stay as they are.
    if (relogio_ && relogio) desvio = relogio->ticks_desde_1601() - relogio_->ticks_desde_1601();
    relogio_ = std::move(relogio);
    sessoes = sessoes_;
  }
  // Done on a copy of the list after the manager's lock is released: a session in the middle of a
  // command holds its own lock while waiting for the manager's.
  for (auto& s : sessoes)
    s->alterar([desvio](DadosSessaoSimulada& d) {
      if (d.atualizado_em > 0) d.atualizado_em += desvio;
    });
}

void MidiaSimulada::definir_disponivel(bool v) {
  std::lock_guard g(trava_);
  disponivel_ = v;
}

void MidiaSimulada::definir_sessoes_falham(bool v) {
  std::lock_guard g(trava_);
  sessoes_falham_ = v;
}

int64_t MidiaSimulada::agora() const {
  std::lock_guard g(trava_);
  return relogio_ ? relogio_->ticks_desde_1601() : 0;
}

std::shared_ptr<SessaoSimulada> MidiaSimulada::adicionar(DadosSessaoSimulada d) {
  // Sessions hold a weak link back, so the machine and its players do not
  // keep each other alive.
  std::weak_ptr<const MidiaSimulada> dono = weak_from_this();
  auto s = std::make_shared<SessaoSimulada>(std::move(d), [dono] {
    auto m = dono.lock();
    return m ? m->agora() : int64_t{0};
  });
  std::lock_guard g(trava_);
  sessoes_.push_back(s);
  return s;
}

void MidiaSimulada::remover(const std::shared_ptr<SessaoSimulada>& s) {
  std::lock_guard g(trava_);
  std::erase(sessoes_, s);
  // Otherwise the removed player would still be reported as current.
  if (atual_ == s) atual_ = nullptr;
}

void MidiaSimulada::definir_atual(std::shared_ptr<SessaoSimulada> s) {
  std::lock_guard g(trava_);
  atual_ = std::move(s);
}

void MidiaSimulada::limpar() {
  std::lock_guard g(trava_);
  sessoes_.clear();
  atual_ = nullptr;
}

std::vector<std::shared_ptr<SessaoSimulada>> MidiaSimulada::todas() const {
  std::lock_guard g(trava_);
  return sessoes_;
}

}  // namespace plataforma::simulada
