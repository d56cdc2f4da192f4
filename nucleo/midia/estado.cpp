/*
 * Answers questions about the media sessions from a record shared between threads, and turns
 * presses and seeks into commands. State, session and playing queries share one helper that takes
 * the lock, marks the record as read and wakes a thread waiting for a reader. A press leaves a
 * short-lived expected playing state in `otimistas`, which later reads prefer until it expires;
 * for a channel's application it is also dropped once the real state agrees.
 */
#include "nucleo/midia/estado.h"

#include <cmath>
#include <utility>

#include "nucleo/comum/numeros.h"
#include "nucleo/midia/apps.h"
#include "nucleo/midia/instantes.h"

namespace midia {
namespace {

// Keeps presses on the current session, keyed by application id, apart from those keyed by
// executable in the same map.
const std::string prefixo_atual = "atual:";

std::optional<EstadoMidia> copiar(const EstadoMidiaCompartilhado& m, plataforma::Instante agora) {
  if (!m.app) return std::nullopt;
  EstadoMidia e;
  static_cast<DadosMidia&>(e) = m;
  e.app = *m.app;
  // Carried with the thread's real playing flag; capped, never floored.
  if (m.tocando && m.atualizado) {
    // At rate 1.5, a position of 60 s stored 10 s ago reads 75 s, or 70 s when the duration is 70.
    // A duration of 0 sets no cap.
    e.posicao += m.taxa * segundos_entre(*m.atualizado, agora);
    if (e.duracao > 0) e.posicao = std::min(e.posicao, e.duracao);
  }
  if (auto o = m.otimistas.find(prefixo_atual + e.app); o != m.otimistas.end() && agora < o->second.ate)
    e.tocando = o->second.tocando;
  return e;
}

std::optional<std::string> sessao_do_app_travado(const EstadoMidiaCompartilhado& m, const std::string& exe) {
  for (const auto& [id, tocando] : m.sessoes)
    if (app_corresponde(exe, id)) return id;
  return std::nullopt;
}

// Needs `trava` held, since it may erase the expectation. With no matching session the real value
// is 2, which differs from both expected values, so the expectation then stands until it expires.
uint8_t app_tocando_travado(EstadoMidiaCompartilhado& m, plataforma::Instante agora, const std::string& exe) {
  uint8_t real = 2;
  if (auto id = sessao_do_app_travado(m, exe))
    if (auto s = m.sessoes.find(*id); s != m.sessoes.end()) real = s->second;
  auto o = m.otimistas.find(exe);
  if (o == m.otimistas.end()) return real;
  const uint8_t esperado = o->second.tocando ? 1 : 0;
  if (agora < o->second.ate && esperado != real) return esperado;
  // Expired, or the player has caught up with the press.
  m.otimistas.erase(o);
  return real;
}

// A read of the record under its lock, marked as a reader's; a thread that
// waits for a reader is woken once the lock is released.
template <typename F>
auto lendo(EstadoMidiaCompartilhado& m, F&& ler) {
  bool esperando = false;
  decltype(ler()) r;
  {
    std::lock_guard g(m.trava);
    m.lido = true;
    esperando = std::exchange(m.esperando_leitor, false);
    r = ler();
  }
  if (esperando) (void)m.despertar.enviar(Despertar{});
  return r;
}

}  // namespace

std::optional<std::string> exe_da_sessao(const EstadoMidia& m) {
  // A set but empty `exe_app` is a final "none": the application id is not tried then.
  if (m.exe_app) return m.exe_app->empty() ? std::nullopt : m.exe_app;
  return exe_do_app(m.app);
}

std::optional<EstadoMidia> estado_atual(EstadoMidiaCompartilhado& m, plataforma::Relogio& relogio) {
  const auto agora = relogio.monotonico();
  return lendo(m, [&] { return copiar(m, agora); });
}

std::optional<EstadoMidia> estado_com_posicao(EstadoMidiaCompartilhado& m, plataforma::Relogio& relogio) {
  const auto agora = relogio.monotonico();
  return lendo(m, [&] {
    // This stamp keeps posicoes_desejadas true until `retencao_posicao` has passed, so a caller
    // that shows the position must keep asking.
    m.posicao_lida_em = agora;
    return copiar(m, agora);
  });
}

void mostrar_posicao_na_janela(EstadoMidiaCompartilhado& m, bool mostra) {
  bool esperando = false;
  {
    std::lock_guard g(m.trava);
    if (m.posicao_na_janela == mostra) return;
    m.posicao_na_janela = mostra;
    if (mostra) {
      m.lido = true;
      esperando = std::exchange(m.esperando_leitor, false);
    }
  }
  if (esperando) (void)m.despertar.enviar(Despertar{});
}

// Takes no lock itself: the caller must hold `trava`.
bool posicoes_desejadas(const EstadoMidiaCompartilhado& m, plataforma::Instante agora) {
  return m.posicao_na_janela || (m.posicao_lida_em && nanos_de(agora) - nanos_de(*m.posicao_lida_em) <
                                                          std::chrono::nanoseconds(retencao_posicao).count());
}

bool tem_sessao(EstadoMidiaCompartilhado& m) {
  std::lock_guard g(m.trava);
  return m.gerenciador_pronto;
}

std::optional<std::string> sessao_do_app(EstadoMidiaCompartilhado& m, const std::string& exe) {
  return lendo(m, [&] { return sessao_do_app_travado(m, exe); });
}

uint8_t app_tocando(EstadoMidiaCompartilhado& m, plataforma::Relogio& relogio, const std::string& exe) {
  if (exe.empty()) return 2;
  const auto agora = relogio.monotonico();
  return lendo(m, [&] { return app_tocando_travado(m, agora, exe); });
}

bool comando_pela_sessao(EstadoMidiaCompartilhado& m, plataforma::Relogio& relogio, const std::string& nome,
                         const std::string& exe) {
  const auto e = estado_atual(m, relogio);
  if (!e) return false;
  const bool permitido = nome == "proxima" ? e->pode_proxima : e->pode_anterior;
  return permitido && app_corresponde(exe, e->app);
}

void marcar_tocar_atual(EstadoMidiaCompartilhado& m, plataforma::Relogio& relogio, const EstadoMidia& snapshot) {
  const auto ate = somar(relogio.monotonico(), duracao_otimista);
  std::lock_guard g(m.trava);
  m.otimistas[prefixo_atual + snapshot.app] = {!snapshot.tocando, ate};
}

void marcar_tocar_app(EstadoMidiaCompartilhado& m, plataforma::Relogio& relogio, const std::string& exe) {
  // Asked before the lock is taken, because app_tocando locks the same non-recursive mutex. An
  // unexpired press counts, so a second quick press flips it back; an unknown state (2) becomes
  // playing.
  const bool tocara = app_tocando(m, relogio, exe) != 1;
  const auto ate = somar(relogio.monotonico(), duracao_otimista);
  std::lock_guard g(m.trava);
  m.otimistas[exe] = {tocara, ate};
}

bool buscar_posicao(const AcessoMidia& a, plataforma::Relogio& relogio, double segundos) {
  if (!a.midia) return false;
  const auto e = estado_atual(*a.midia, relogio);
  if (!e || !e->pode_buscar) return false;
  // NaN would pass through max and then make min return the duration, a seek to the end.
  if (std::isnan(segundos)) segundos = 0;
  const double alvo = std::min(e->duracao, std::max(segundos, 0.0));
  {
    const auto agora = relogio.monotonico();
    std::lock_guard g(a.midia->trava);
    // The lock was released after the snapshot, so the session may have gone. Moving the position
    // here lets readers show the target before the player reports it.
    if (a.midia->app) {
      a.midia->posicao = alvo;
      a.midia->atualizado = agora;
    }
  }
  // The target is shifted by the session's start and sent in units of 100 ns: 30 s with an
  // `inicio` of 2 gives 320,000,000.
  return a.comandos_midia.enviar(ComandoBusca{e->app, numeros::saturar<int64_t>((alvo + e->inicio) * 10'000'000.0)});
}

bool tocar_ou_pausar_so(const AcessoMidia& a, const std::string& nome) {
  if (!a.midia || !tem_sessao(*a.midia)) return false;
  return a.comandos_midia.enviar(ComandoPorNome{"", nome == "tocar" ? "tocar_so" : "pausar_so"});
}

}  // namespace midia
