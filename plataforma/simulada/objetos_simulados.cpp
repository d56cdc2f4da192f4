/*
 * Keeps named mutexes and events in one state under one lock. A mutex is only a count of open
 * handles: making one adds to it, and the handle's destructor subtracts and drops the name at
 * zero. An event is a shared flag, so a signal sent through one handle is seen through the others.
 * Handles share ownership of the state and may outlive the object that made them.
 */
#include "plataforma/simulada/objetos_simulados.h"

namespace plataforma::simulada {

struct ObjetosSimulados::Estado {
  mutable std::mutex trava;
  std::map<std::string, int> mutexes;  // open handles per name
  struct Sinal {
    bool ligado = false;
  };
  // Entries stay once made, so an event reopened after its handles are gone still has its last
  // state.
  std::map<std::string, std::shared_ptr<Sinal>> eventos;
  bool falhar = false;
  int encerramentos = 0;
  std::function<void()> ao_encerrar;
};

ObjetosSimulados::ObjetosSimulados() : estado_(std::make_shared<Estado>()) {}

namespace {

class AlcaMutex final : public Alca {
 public:
  AlcaMutex(std::shared_ptr<ObjetosSimulados::Estado> e, std::string nome) : e_(std::move(e)), nome_(std::move(nome)) {}
  ~AlcaMutex() override {
    // Takes the lock, so a handle must never be destroyed by code that already holds it.
    std::lock_guard l(e_->trava);
    if (--e_->mutexes[nome_] <= 0) e_->mutexes.erase(nome_);
  }

 private:
  std::shared_ptr<ObjetosSimulados::Estado> e_;
  std::string nome_;
};

class EventoSimulado final : public EventoNomeado {
 public:
  EventoSimulado(std::shared_ptr<ObjetosSimulados::Estado> e, std::shared_ptr<ObjetosSimulados::Estado::Sinal> s)
      : e_(std::move(e)), s_(std::move(s)) {}
  bool sinalizado() override {
    std::lock_guard l(e_->trava);
    return s_->ligado;
  }
  bool sinalizar() override {
    std::lock_guard l(e_->trava);
    s_->ligado = true;
    return true;
  }
  bool reiniciar() override {
    std::lock_guard l(e_->trava);
    s_->ligado = false;
    return true;
  }

 private:
  std::shared_ptr<ObjetosSimulados::Estado> e_;
  std::shared_ptr<ObjetosSimulados::Estado::Sinal> s_;
};

}  // namespace

ResultadoMutex ObjetosSimulados::criar_mutex(const std::string& nome) {
  std::lock_guard l(estado_->trava);
  // Leaves before the count is touched; a failed creation must not make the name exist.
  if (estado_->falhar) return {};
  // The count before the increment decides: the first caller sees 0 and gets false, the second
  // sees 1 and gets true.
  const bool existia = estado_->mutexes[nome]++ > 0;
  return {std::make_unique<AlcaMutex>(estado_, nome), existia};
}

// Ignores the creation failure switch, so a test can still play another copy that holds the mutex.
std::unique_ptr<Alca> ObjetosSimulados::segurar_mutex(const std::string& nome) {
  std::lock_guard l(estado_->trava);
  ++estado_->mutexes[nome];
  return std::make_unique<AlcaMutex>(estado_, nome);
}

std::shared_ptr<EventoNomeado> ObjetosSimulados::criar_evento(const std::string& nome) {
  std::lock_guard l(estado_->trava);
  if (estado_->falhar) return nullptr;
  // A new name gives a null entry, filled below; a known one keeps its flag, so creating an event
  // again does not reset it.
  auto& s = estado_->eventos[nome];
  if (!s) s = std::make_shared<Estado::Sinal>();
  return std::make_shared<EventoSimulado>(estado_, s);
}

std::shared_ptr<EventoNomeado> ObjetosSimulados::abrir_evento(const std::string& nome) {
  std::lock_guard l(estado_->trava);
  auto it = estado_->eventos.find(nome);
  if (it == estado_->eventos.end()) return nullptr;
  return std::make_shared<EventoSimulado>(estado_, it->second);
}

void ObjetosSimulados::encerrar_outras_copias() {
  // Copied under the lock and called without it: the callback may drop a held mutex, whose
  // destructor takes the same lock.
  std::function<void()> f;
  {
    std::lock_guard l(estado_->trava);
    ++estado_->encerramentos;
    f = estado_->ao_encerrar;
  }
  if (f) f();
}

int ObjetosSimulados::handles_mutex(const std::string& nome) const {
  std::lock_guard l(estado_->trava);
  // Looked up with find, since indexing would add a zero entry for a name nobody holds.
  auto it = estado_->mutexes.find(nome);
  return it == estado_->mutexes.end() ? 0 : it->second;
}
bool ObjetosSimulados::evento_existe(const std::string& nome) const {
  std::lock_guard l(estado_->trava);
  return estado_->eventos.contains(nome);
}
bool ObjetosSimulados::evento_sinalizado(const std::string& nome) const {
  std::lock_guard l(estado_->trava);
  auto it = estado_->eventos.find(nome);
  return it != estado_->eventos.end() && it->second->ligado;
}
void ObjetosSimulados::falhar_criacao(bool f) {
  std::lock_guard l(estado_->trava);
  estado_->falhar = f;
}
int ObjetosSimulados::encerramentos() const {
  std::lock_guard l(estado_->trava);
  return estado_->encerramentos;
}
void ObjetosSimulados::ao_encerrar(std::function<void()> f) {
  std::lock_guard l(estado_->trava);
  estado_->ao_encerrar = std::move(f);
}

}  // namespace plataforma::simulada
