#include "nucleo/midia/sessoes.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <variant>

#include "nucleo/comum/aparar.h"
#include "nucleo/comum/siphash.h"
#include "nucleo/comum/utf.h"
#include "nucleo/erros/registro.h"
#include "nucleo/midia/instantes.h"

namespace midia {
namespace {

using plataforma::ComandoSessao;

constexpr double ticks_por_segundo = 10'000'000.0;
constexpr int64_t epoca_unix_em_ticks = 116'444'736'000'000'000;
constexpr uint64_t miniatura_max = 7'999'999;
// Covers are retried often just after a track change, rarely afterwards.
constexpr auto janela_troca = std::chrono::seconds(8);
constexpr auto releitura_rapida = std::chrono::seconds(1);
constexpr auto releitura_lenta = std::chrono::seconds(15);
// Media properties of a known application are read every third pass.
constexpr uint64_t passes_por_leitura = 3;

double segundos_unix(int64_t ticks_1601) { return double(ticks_1601 - epoca_unix_em_ticks) / ticks_por_segundo; }

}  // namespace

uint8_t sessao_tocando(plataforma::SessaoMidia& s) {
  const auto info = s.reproducao();
  if (!info || !info->status) return 2;
  return *info->status == plataforma::status_tocando ? 1 : 0;
}

std::string id_app_sessao(plataforma::SessaoMidia& s) { return utf::minusculas(s.id_app().value_or("")); }

// Several players of one application (two windows of one player) share its
// id: the one the card shows is chosen as the reader chooses it, the current
// session, else the first playing one, else the first.
std::shared_ptr<plataforma::SessaoMidia> achar_sessao(plataforma::GerenciadorMidia& g, const std::string& id) {
  auto atual = g.sessao_atual();
  if (id.empty()) return atual;
  if (atual && id_app_sessao(*atual) == id) return atual;
  std::shared_ptr<plataforma::SessaoMidia> primeira;
  for (auto& s : g.sessoes()) {
    if (!s || id_app_sessao(*s) != id) continue;
    if (sessao_tocando(*s) == 1) return s;
    if (!primeira) primeira = s;
  }
  return primeira;
}

uint64_t id_capa(std::span<const uint8_t> bytes) {
  comum::SipHash h(1, 3, 0, 0);
  uint8_t tamanho[8];
  for (int i = 0; i < 8; ++i) tamanho[i] = uint8_t(uint64_t(bytes.size()) >> (8 * i));
  h.escrever(tamanho);
  h.escrever(bytes);
  return h.terminar() | 1;
}

LeitorSessoes::LeitorSessoes(plataforma::Sistema sistema, std::shared_ptr<plataforma::GerenciadorMidia> gerenciador,
                             std::shared_ptr<EstadoMidiaCompartilhado> estado, std::function<void()> acordar)
    : sistema_(std::move(sistema)),
      gerenciador_(std::move(gerenciador)),
      estado_(std::move(estado)),
      acordar_(std::move(acordar)) {}

void LeitorSessoes::passar() {
  // Positions first: once wanted again, this pass already reads a fresh one.
  bool desejadas = false;
  {
    const auto agora = sistema_.relogio->monotonico();
    std::lock_guard g(estado_->trava);
    desejadas = posicoes_desejadas(*estado_, agora);
  }
  if (posicoes_ != desejadas) {
    posicoes_ = desejadas;
    gerenciador_->querer_posicoes(desejadas);
  }

  // 1. Every session whose status can be read; a later one of the same id wins.
  const auto sessoes = gerenciador_->sessoes();
  std::map<std::string, uint8_t> tabela;
  std::vector<uint8_t> estados;
  for (const auto& s : sessoes) {
    estados.push_back(s ? sessao_tocando(*s) : 2);
    if (estados.back() != 2) tabela[id_app_sessao(*s)] = estados.back();
  }

  // 2. The current session, else the first playing one, else the first one.
  auto sessao = gerenciador_->sessao_atual();
  if (!sessao)
    for (size_t i = 0; i < sessoes.size() && !sessao; ++i)
      if (estados[i] == 1) sessao = sessoes[i];
  if (!sessao && !sessoes.empty()) sessao = sessoes.front();
  if (!sessao) return publicar(std::nullopt, std::move(tabela));

  // 3. Playback state, rate and the seek permission.
  EstadoMidia l;
  l.pode_proxima = l.pode_anterior = true;  // unless the player says otherwise
  l.app = id_app_sessao(*sessao);
  l.nome_app = comum::aparar(sessao->nome_exibicao().value_or(""));
  if (auto exe = sessao->executavel()) l.exe_app = utf::minusculas(*exe);
  const auto info = sessao->reproducao();
  if (!info || !info->status) return publicar(std::nullopt, std::move(tabela));
  l.tocando = *info->status == plataforma::status_tocando;
  if (info->taxa && std::isfinite(*info->taxa) && *info->taxa != 0) l.taxa = *info->taxa;
  const bool posicao_permitida = info->controles && info->controles->posicao.value_or(false);

  // 4, 5. Texts (and the cover) of a known application every third pass.
  ++passes_;
  auto texto = textos_.find(l.app);
  if (texto == textos_.end() || passes_ % passes_por_leitura == 0) {
    if (auto p = sessao->propriedades()) {
      Textos novos{comum::aparar(p->titulo.value_or("")), comum::aparar(p->artista.value_or(""))};
      textos_[l.app] = novos;
      ler_capa(l.app, novos, p->miniatura.get());
    } else {
      textos_.try_emplace(l.app);
    }
    texto = textos_.find(l.app);
  }
  l.titulo = texto->second.titulo;
  l.artista = texto->second.artista;

  // 6. Timeline, carried to now while playing.
  const auto tempo = sessao->linha_tempo();
  if (!tempo || !tempo->inicio || !tempo->fim || !tempo->posicao) return publicar(std::nullopt, std::move(tabela));
  l.inicio = double(*tempo->inicio) / ticks_por_segundo;
  l.posicao = double(*tempo->posicao) / ticks_por_segundo - l.inicio;
  l.duracao = std::max(double(*tempo->fim) / ticks_por_segundo - l.inicio, 0.0);
  if (l.tocando && tempo->atualizado_em > 0) {
    const double decorrido = segundos_unix(sistema_.relogio->ticks_desde_1601()) - segundos_unix(tempo->atualizado_em);
    l.posicao += std::max(decorrido, 0.0) * l.taxa;
  }
  l.posicao = l.duracao > 0 ? std::clamp(l.posicao, 0.0, l.duracao) : std::max(l.posicao, 0.0);

  // 7. Permissions (allowed unless the player says otherwise) and the cover.
  if (info->controles) {
    l.pode_proxima = info->controles->proxima.value_or(true);
    l.pode_anterior = info->controles->anterior.value_or(true);
  }
  l.pode_buscar = posicao_permitida && l.duracao > 0;
  if (auto c = capas_.find(l.app); c != capas_.end()) {
    l.capa = c->second.capa;
    l.capa_id = c->second.capa_id;
  }
  l.atualizado = sistema_.relogio->monotonico();
  publicar(l, std::move(tabela));
}

void LeitorSessoes::ler_capa(const std::string& id, const Textos& textos, plataforma::MiniaturaMidia* miniatura) {
  const auto agora = sistema_.relogio->monotonico();
  auto [it, nova] = capas_.try_emplace(id, CacheCapa{textos.titulo, textos.artista, agora, agora, nullptr, 0});
  CacheCapa& c = it->second;
  if (c.titulo != textos.titulo || c.artista != textos.artista) {
    c.titulo = textos.titulo;
    c.artista = textos.artista;
    c.mudou_em = c.proxima_leitura = agora;
    c.capa = nullptr;
    c.capa_id = 0;
  } else if (agora < c.proxima_leitura) {
    return;
  }
  c.proxima_leitura = somar(agora, agora < somar(c.mudou_em, janela_troca) ? releitura_rapida : releitura_lenta);

  if (!miniatura) return;
  const auto tamanho = miniatura->abrir();
  if (!tamanho || *tamanho < 1 || *tamanho > miniatura_max) return;
  auto bytes = miniatura->ler(uint32_t(*tamanho));
  if (!bytes || bytes->empty()) return;
  if (bytes->size() > *tamanho) bytes->resize(*tamanho);
  if (c.capa && *c.capa == *bytes) return;
  c.capa_id = id_capa(*bytes);
  c.capa = std::make_shared<const std::vector<uint8_t>>(std::move(*bytes));
}

namespace {

// Whether a reader of the shared state would now see something else than
// before: a playing position that only moved on with the clock is no change,
// since every snapshot carries it forward itself.
bool mudou(const EstadoMidiaCompartilhado& m, const EstadoMidia& l) {
  if (!m.app || *m.app != l.app || m.titulo != l.titulo || m.artista != l.artista || m.capa_id != l.capa_id ||
      m.duracao != l.duracao || m.taxa != l.taxa || m.inicio != l.inicio || m.tocando != l.tocando ||
      m.pode_proxima != l.pode_proxima || m.pode_anterior != l.pode_anterior || m.pode_buscar != l.pode_buscar ||
      m.nome_app != l.nome_app || m.exe_app != l.exe_app)
    return true;
  double previsto = m.posicao;
  if (m.tocando && m.atualizado && l.atualizado) {
    previsto += m.taxa * segundos_entre(*m.atualizado, *l.atualizado);
    if (m.duracao > 0) previsto = std::min(previsto, m.duracao);
  }
  // Under a tenth of a second: the shown second or progress pixel stays.
  return std::abs(previsto - l.posicao) >= 0.1;
}

}  // namespace

void LeitorSessoes::publicar(const std::optional<EstadoMidia>& l, std::map<std::string, uint8_t> tabela) {
  bool acordar = !publicado_;
  publicado_ = true;
  {
    std::lock_guard g(estado_->trava);
    EstadoMidiaCompartilhado& m = *estado_;
    m.esperando_leitor = false;  // a pass is no wait for a reader
    acordar = acordar || m.sessoes != tabela || (l ? mudou(m, *l) : m.app.has_value());
    m.sessoes = std::move(tabela);
    if (!l) {
      m.app.reset();
    } else {
      static_cast<DadosMidia&>(m) = *l;
      m.app = l->app;
    }
  }
  if (acordar && acordar_) acordar_();
}

void LeitorSessoes::executar(const ComandoMidia& comando) {
  if (const auto* c = std::get_if<ComandoPorNome>(&comando)) {
    std::optional<ComandoSessao> qual;
    if (c->nome == "tocar")
      qual = ComandoSessao::alternar;
    else if (c->nome == "proxima")
      qual = ComandoSessao::proxima;
    else if (c->nome == "anterior")
      qual = ComandoSessao::anterior;
    else if (c->nome == "tocar_so")
      qual = ComandoSessao::tocar;
    else if (c->nome == "pausar_so")
      qual = ComandoSessao::pausar;
    if (!qual) return;
    if (auto s = achar_sessao(*gerenciador_, c->app)) s->comandar(*qual);
  } else if (const auto* b = std::get_if<ComandoBusca>(&comando)) {
    if (auto s = achar_sessao(*gerenciador_, b->app)) s->mudar_posicao(b->alvo_100ns);
  }
}

namespace {

// At the end of a wait between passes: whether a reader came since the
// previous check; when none did, the thread now waits for one.
bool houve_leitor(EstadoMidiaCompartilhado& m) {
  std::lock_guard g(m.trava);
  if (std::exchange(m.lido, false)) return true;  // a reader came: the next pass is due
  m.esperando_leitor = true;
  return false;
}

}  // namespace

void thread_sessoes(plataforma::Sistema sistema, comum::Receptor<ComandoMidia> comandos,
                    std::shared_ptr<EstadoMidiaCompartilhado> estado, std::function<void()> acordar) {
  try {
    auto gerenciador = sistema.midia ? sistema.midia->obter_gerenciador() : nullptr;
    if (!gerenciador) return;
    {
      std::lock_guard g(estado->trava);
      estado->gerenciador_pronto = true;
    }
    plataforma::Relogio& relogio = *sistema.relogio;
    LeitorSessoes leitor(sistema, std::move(gerenciador), estado, std::move(acordar));
    bool esgotou = false;  // the last wait for a reader ran out
    for (;;) {
      leitor.passar();
      const auto passou = relogio.monotonico();
      const auto pausa = somar(passou, intervalo_passes);
      auto prazo = pausa;
      bool sem_leitor = false;  // waiting for a reader, up to espera_sem_leitor
      // After a pass nobody asked for, the usual pause would only find the
      // record still unread: the wait for a reader starts at once, and saves
      // the thread one wake-up per wait.
      if (std::exchange(esgotou, false) && !houve_leitor(*estado)) {
        sem_leitor = true;
        prazo = somar(passou, espera_sem_leitor);
      }
      for (;;) {
        const auto agora = relogio.monotonico();
        if (agora >= prazo) {
          if (sem_leitor) {
            esgotou = true;
            break;
          }
          if (houve_leitor(*estado)) break;
          sem_leitor = true;
          prazo = somar(agora, espera_sem_leitor);
          continue;
        }
        auto c = comandos.receber_por(relogio, std::chrono::nanoseconds(nanos_de(prazo) - nanos_de(agora)));
        if (!c) {
          if (comandos.sem_emissores()) return;
        } else if (std::holds_alternative<Despertar>(*c)) {
          if (!sem_leitor) continue;
          if (relogio.monotonico() >= pausa) break;
          // Passes stay 400 ms apart: the reader's pass comes when the pause
          // is over (it marked the record read).
          sem_leitor = false;
          prazo = pausa;
        } else {
          leitor.executar(*c);
          // What the command changed is read back after the usual pause.
          if (sem_leitor) {
            sem_leitor = false;
            prazo = somar(relogio.monotonico(), intervalo_passes);
          }
        }
      }
    }
  } catch (const std::exception& e) {
    erros::anotar(sistema, std::string("falha: thread midia: ") + e.what());
  } catch (...) {
    erros::anotar(sistema, "falha: thread midia");
  }
}

MidiaIniciada iniciar(const plataforma::Sistema& sistema, std::function<void()> acordar) {
  MidiaIniciada r;
  r.acesso.midia = std::make_shared<EstadoMidiaCompartilhado>();
  auto [emissor, receptor] = comum::canal<ComandoMidia>();
  r.acesso.midia->despertar = comum::EmissorFraco<ComandoMidia>(emissor);
  r.acesso.comandos_midia = std::move(emissor);
  try {
    r.thread = std::thread(thread_sessoes, sistema, std::move(receptor), r.acesso.midia, std::move(acordar));
  } catch (const std::system_error&) {
    // The program goes on without media sessions.
  }
  return r;
}

}  // namespace midia
