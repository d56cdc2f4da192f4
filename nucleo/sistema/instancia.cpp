/*
 * Decides at start-up whether this process may continue, using a named mutex to detect a running
 * copy and named events to ask it to show itself or quit. verificar_instancia escalates from
 * waiting to asking, then to the user's consent and forced closing, and hands the mutex to its
 * caller. The names pass through nome_objeto, so both copies meet on the same objects.
 */
#include "nucleo/sistema/instancia.h"

#include <chrono>

namespace sistema {

using namespace std::chrono_literals;

bool modo_teste(const plataforma::Ambiente& ambiente) { return ambiente.obter("PRAVEX_TESTE").has_value(); }

bool teste_sem_instancia(const plataforma::Ambiente& ambiente) {
  return modo_teste(ambiente) && !ambiente.obter("PRAVEX_INSTANCIA").has_value();
}

// In test mode with instance "2", Local\PRAVEX_sair becomes Local\PRAVEX_sair_2; outside test mode
// PRAVEX_INSTANCIA is ignored.
std::string nome_objeto(const plataforma::Ambiente& ambiente, std::string_view base) {
  std::string nome(base);
  if (modo_teste(ambiente)) {
    if (auto inst = ambiente.obter("PRAVEX_INSTANCIA")) nome += "_" + *inst;
  }
  return nome;
}

bool tem_argumento(const std::vector<std::string>& argumentos, std::string_view chave) {
  for (const auto& a : argumentos)
    if (a == chave) return true;
  return false;
}

plataforma::ResultadoMutex criar_mutex_unico(const plataforma::Sistema& s) {
  if (!s.objetos) return {};
  return s.objetos->criar_mutex(nome_objeto(*s.ambiente, nome_mutex));
}

std::shared_ptr<plataforma::EventoNomeado> criar_evento(const plataforma::Sistema& s, std::string_view base) {
  if (!s.objetos) return nullptr;
  return s.objetos->criar_evento(nome_objeto(*s.ambiente, base));
}

void pedir_saida(const plataforma::Sistema& s) {
  if (!s.objetos) return;
  if (auto e = s.objetos->abrir_evento(nome_objeto(*s.ambiente, nome_evento_sair))) e->sinalizar();
}

namespace {

// Up to `vezes` tries, `pausa` apart, to find the mutex gone; the handle of
// the last try is kept in `r`.
bool esperar_mutex_livre(const plataforma::Sistema& s, plataforma::ResultadoMutex& r, int vezes,
                         std::chrono::milliseconds pausa) {
  for (int i = 0; i < vezes; ++i) {
    // Our own handle would keep the named mutex alive, so it is dropped before the wait; otherwise
    // each try would find it existing.
    r.alca.reset();
    s.relogio->dormir(pausa);
    r = criar_mutex_unico(s);
    if (!r.ja_existia) return true;
  }
  return false;
}

// Asks the running copy to show itself; true when it took the request.
bool pedir_para_mostrar(const plataforma::Sistema& s) {
  if (!s.objetos) return false;
  auto evento = s.objetos->abrir_evento(nome_objeto(*s.ambiente, nome_evento_mostrar));
  if (!evento) return false;
  evento->sinalizar();
  for (int i = 0; i < 20; ++i) {
    s.relogio->dormir(100ms);
    // No longer signalled means the running copy took the request. After 20 waits of 100 ms, about
    // 2 s, the request is withdrawn so that it is not acted on later.
    if (!evento->sinalizado()) return true;
  }
  evento->reiniciar();
  return false;
}

}  // namespace

Instancia verificar_instancia(const plataforma::Sistema& s, const std::vector<std::string>& argumentos,
                              const CaixaMensagem& caixa) {
  plataforma::ResultadoMutex r = criar_mutex_unico(s);
  // Reads r when called, so it passes on the handle of the latest try.
  const auto seguir = [&] { return Instancia{true, std::move(r.alca)}; };
  if (!r.ja_existia) return seguir();
  // Waits up to 40 * 250 ms = 10 s for the old copy to go; if it stays, the steps below still
  // apply.
  if (tem_argumento(argumentos, "--reiniciar") && esperar_mutex_livre(s, r, 40, 250ms)) return seguir();
  if (tem_argumento(argumentos, "--minimizado")) return {};
  if (pedir_para_mostrar(s)) return {};
  if (!caixa(1, std::string(texto_ja_aberto))) return {};
  pedir_saida(s);
  if (esperar_mutex_livre(s, r, 12, 250ms)) return seguir();
  if (s.objetos) s.objetos->encerrar_outras_copias();
  if (esperar_mutex_livre(s, r, 12, 250ms)) return seguir();
  caixa(3, std::string(texto_nao_fechou));
  return {};
}

EventosInstancia criar_eventos(const plataforma::Sistema& s) {
  EventosInstancia e{criar_evento(s, nome_evento_sair), criar_evento(s, nome_evento_mostrar)};
  for (auto* ev : {&e.sair, &e.mostrar})
    if (*ev && (*ev)->sinalizado()) (*ev)->reiniciar();
  return e;
}

}  // namespace sistema
