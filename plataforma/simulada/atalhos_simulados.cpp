/*
 * Simulates system hot keys with two tables under one lock: a message queue per listener thread
 * and the taken combinations. A thread calls preparar_thread first, since registrar, cancelar and
 * esperar_mensagem fail without its queue; apertar and postar_sair then put messages in that queue
 * from any thread and wake the waiter. When a listener thread ends, a thread-local object removes
 * its queue and combinations.
 */
#include "plataforma/simulada/atalhos_simulados.h"

#include <algorithm>

namespace plataforma::simulada {

namespace {

// Flags such as sem_repeticao are masked out of the table's keys, so a combination is the same one
// with or without them.
constexpr uint32_t so_modificadores = atalho::mod_alt | atalho::mod_ctrl | atalho::mod_shift | atalho::mod_win;

// Runs when a thread that made a queue ends.
template <typename E>
struct FimDaThread {
  // Weak, so a thread still running does not keep a destroyed service's state alive.
  std::vector<std::weak_ptr<E>> servicos;
  ~FimDaThread() {
    for (auto& w : servicos)
      if (auto e = w.lock()) {
        // encerrar_thread expects the lock held; the shared pointer outlives the guard, so the
        // mutex is unlocked before the state can go.
        std::lock_guard g(e->trava);
        e->encerrar_thread(std::this_thread::get_id());
      }
  }
};

}  // namespace

void AtalhosSimulados::Estado::encerrar_thread(std::thread::id t) {
  auto it = filas.find(t);
  if (it == filas.end()) return;
  // Copied before the erase below destroys the queue. The queue must go because the system may
  // reuse a std::thread::id for a later thread.
  const uint32_t id = it->second.id_thread;
  std::erase_if(tomados, [&](const auto& e) { return e.second.thread == id; });
  filas.erase(it);
}

AtalhosSimulados::Fila* AtalhosSimulados::fila_atual() {
  auto it = e_->filas.find(std::this_thread::get_id());
  return it == e_->filas.end() ? nullptr : &it->second;
}

uint32_t AtalhosSimulados::preparar_thread() {
  std::lock_guard g(e_->trava);
  auto& f = e_->filas[std::this_thread::get_id()];
  // Zero marks an entry that operator[] has just made. A second call on the thread returns the
  // same number and adds no second cleanup; the first two threads get 0x1a00 and 0x1a01.
  if (f.id_thread == 0) {
    f.id_thread = e_->proxima_thread++;
    thread_local FimDaThread<Estado> fim;
    fim.servicos.push_back(e_);
  }
  return f.id_thread;
}

bool AtalhosSimulados::registrar(uint32_t id, uint32_t mods, uint32_t vk) {
  std::lock_guard g(e_->trava);
  Fila* f = fila_atual();
  if (!f) return false;
  const Chave k{mods & so_modificadores, vk};
  // Checked before the replacement below, so a refused call leaves the id's earlier combination in
  // place. The caller's own combination counts as taken too.
  if (e_->tomados.contains(k)) return false;
  // The same id on the same thread is replaced, as the system does not allow two.
  std::erase_if(e_->tomados, [&](const auto& e) { return e.second.thread == f->id_thread && e.second.id == id; });
  // The mods keep their flags here, because apertar reads sem_repeticao from them.
  e_->tomados[k] = RegistroAtalho{f->id_thread, id, mods, vk, {}};
  return true;
}

bool AtalhosSimulados::cancelar(uint32_t id) {
  std::lock_guard g(e_->trava);
  Fila* f = fila_atual();
  if (!f) return false;
  return std::erase_if(e_->tomados,
                       [&](const auto& e) { return e.second.thread == f->id_thread && e.second.id == id; }) > 0;
}

MensagemAtalho AtalhosSimulados::esperar_mensagem() {
  std::unique_lock g(e_->trava);
  if (!fila_atual()) return {MensagemAtalho::Tipo::erro, 0};
  // All threads share one condition variable, so each waking thread looks at its own queue again.
  // Messages posted before the wait are not lost.
  e_->sinal.wait(g, [&] { return !fila_atual()->mensagens.empty(); });
  Fila* f = fila_atual();
  const auto m = f->mensagens.front();
  f->mensagens.pop_front();
  return m;
}

bool AtalhosSimulados::postar_sair(uint32_t thread) {
  std::lock_guard g(e_->trava);
  for (auto& [_, f] : e_->filas)
    if (f.id_thread == thread) {
      // Goes to the back of the queue, so hot key messages already there are delivered first.
      f.mensagens.push_back({MensagemAtalho::Tipo::sair, 0});
      e_->sinal.notify_all();
      return true;
    }
  return false;
}

void AtalhosSimulados::ocupar(uint32_t mods, uint32_t vk, std::string programa) {
  std::lock_guard g(e_->trava);
  // Overwrites whoever held the combination, a listener thread included; thread 0 makes apertar
  // return false for it.
  e_->tomados[{mods & so_modificadores, vk}] = RegistroAtalho{0, 0, mods & so_modificadores, vk, std::move(programa)};
}

void AtalhosSimulados::liberar(uint32_t mods, uint32_t vk) {
  std::lock_guard g(e_->trava);
  e_->tomados.erase({mods & so_modificadores, vk});
}

bool AtalhosSimulados::apertar(uint32_t mods, uint32_t vk, int repeticoes) {
  std::lock_guard g(e_->trava);
  auto it = e_->tomados.find({mods & so_modificadores, vk});
  if (it == e_->tomados.end() || it->second.thread == 0) return false;
  const auto& r = it->second;
  for (auto& [_, f] : e_->filas) {
    if (f.id_thread != r.thread) continue;
    // With repeticoes 5, a registration with sem_repeticao gets one message and another gets five;
    // 0 or less counts as one press.
    const int n = (r.mods & atalho::sem_repeticao) != 0 ? 1 : std::max(1, repeticoes);
    for (int i = 0; i < n; ++i) f.mensagens.push_back({MensagemAtalho::Tipo::atalho, r.id});
    e_->sinal.notify_all();
    return true;
  }
  return false;
}

std::expected<void, std::string> AtalhosSimulados::carregar(const nlohmann::json& lista) {
  constexpr std::size_t max_itens = 10000;
  if (!lista.is_array() || lista.size() > max_itens)
    return std::unexpected("\"atalhos_em_uso\" deve ser uma lista de {mods, vk, programa}.");
  for (const auto& e : lista) {
    const auto mods = e.is_object() ? e.find("mods") : e.end();
    const auto vk = e.is_object() ? e.find("vk") : e.end();
    // Bounds the value to 32 bits before the get<uint32_t> below could cut it.
    auto natural = [&](nlohmann::json::const_iterator it) {
      return it->is_number_integer() && it->get<int64_t>() >= 0 && it->get<int64_t>() <= 0xFFFFFFFF;
    };
    if (!e.is_object() || vk == e.end() || !natural(vk) || (mods != e.end() && !natural(mods)))
      return std::unexpected("Cada item de \"atalhos_em_uso\" deve ter \"vk\" e \"mods\" inteiros não negativos.");
    const auto programa = e.value("programa", std::string("outro programa"));
    // Items are taken as they are read, so those before a refused item stay in the table.
    ocupar(mods == e.end() ? 0 : mods->get<uint32_t>(), vk->get<uint32_t>(), programa);
  }
  return {};
}

std::vector<RegistroAtalho> AtalhosSimulados::registrados() const {
  std::lock_guard g(e_->trava);
  std::vector<RegistroAtalho> r;
  // Sorted by modifiers, then vk, and includes the combinations of other programs.
  for (const auto& [_, e] : e_->tomados) r.push_back(e);
  return r;
}

std::size_t AtalhosSimulados::threads_ativas() const {
  std::lock_guard g(e_->trava);
  return e_->filas.size();
}

}  // namespace plataforma::simulada
