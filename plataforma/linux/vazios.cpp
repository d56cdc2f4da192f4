/*
 * Provides do-nothing implementations of the registry, automation, taskbar, window, keyboard and
 * hot-key interfaces, each created by a factory function that returns it as a shared pointer to
 * its interface. Except for the hot keys they keep no state and answer at once with null, false,
 * zero or an empty result, so callers see a feature that is absent. The hot keys do block: a
 * listener thread prepares itself, waits, and is released when its id is posted to quit.
 */
#include "plataforma/linux/vazios.h"

#include <condition_variable>
#include <mutex>
#include <set>

#include "plataforma/linux/x11.h"

namespace plataforma::nativo {

namespace {

class RegistroVazio final : public Registro {
 public:
  std::unique_ptr<ChaveRegistro> abrir(RaizRegistro, const std::string&, VisaoRegistro, bool) override {
    return nullptr;
  }
};

class AutomacaoVazia final : public Automacao {
 public:
  std::shared_ptr<ClienteAutomacao> criar() override { return nullptr; }
};

class BarraTarefasVazia final : public BarraTarefas {
 public:
  bool instalar(std::function<void(uint32_t)>) override { return false; }
  bool adicionar(const BotoesMiniatura&) override { return false; }
  bool atualizar(const BotoesMiniatura&) override { return false; }
  bool recriada() override { return false; }
};

class JanelasVazias final : public Janelas, public FonteJanelas {
 public:
  std::vector<Janela> listar() override { return {}; }
  std::vector<Janela> filhas(Janela) override { return {}; }
  bool visivel(Janela) override { return false; }
  bool minimizada(Janela) override { return false; }
  std::string titulo(Janela, size_t) override { return {}; }
  std::string classe(Janela, size_t) override { return {}; }
  uint32_t processo(Janela) override { return 0; }
  std::optional<std::string> executavel(Janela) override { return std::nullopt; }
  std::optional<Retangulo> area_cliente(Janela) override { return std::nullopt; }
  bool postar(Janela, uint32_t, uint64_t, int64_t) override { return false; }
  bool enviar(Janela, uint32_t, uint64_t, int64_t, std::chrono::milliseconds) override { return false; }
  std::optional<uint32_t> processo_janela_frente() override { return std::nullopt; }
  std::vector<JanelaTopo> janelas_topo() override { return {}; }
};

class TecladoVazio final : public Teclado {
 public:
  size_t enviar(std::span<const EventoTecla>) override { return 0; }
};

// Registrations are accepted from a prepared thread but never stored, so no press is ever
// delivered: a wait ends in sair or erro.
class AtalhosVazios final : public Atalhos {
 public:
  uint32_t preparar_thread() override {
    std::lock_guard g(m_);
    // Numbers start at 1, which leaves 0 to mean a thread that has not called preparar_thread.
    id_ = ++proximo_;
    threads_.insert(id_);
    return id_;
  }
  bool registrar(uint32_t, uint32_t, uint32_t) override { return id_ != 0; }
  bool cancelar(uint32_t) override { return id_ != 0; }
  MensagemAtalho esperar_mensagem() override {
    std::unique_lock g(m_);
    // An unprepared thread gets an error at once, since nobody could post to it and it would wait
    // forever.
    if (!threads_.contains(id_)) return {MensagemAtalho::Tipo::erro, 0};
    // The order to quit is kept in sair_, so one posted before the wait starts is not lost.
    cv_.wait(g, [&] { return sair_.contains(id_); });
    sair_.erase(id_);
    // The id is spent: later posts to it return false, and the thread must prepare again before
    // another wait.
    threads_.erase(id_);
    return {MensagemAtalho::Tipo::sair, 0};
  }
  bool postar_sair(uint32_t thread) override {
    {
      std::lock_guard g(m_);
      if (!threads_.contains(thread)) return false;
      sair_.insert(thread);
    }
    // All listeners share one condition variable, so waking just one could pick a thread whose id
    // was not posted.
    cv_.notify_all();
    return true;
  }

 private:
  static thread_local uint32_t id_;  // the calling listener thread's
  std::mutex m_;
  std::condition_variable cv_;
  uint32_t proximo_ = 0;
  std::set<uint32_t> threads_, sair_;
};

thread_local uint32_t AtalhosVazios::id_ = 0;

}  // namespace

std::shared_ptr<Registro> registro_vazio() { return std::make_shared<RegistroVazio>(); }
std::shared_ptr<Automacao> automacao_vazia() { return std::make_shared<AutomacaoVazia>(); }
std::shared_ptr<BarraTarefas> barra_tarefas_vazia() { return std::make_shared<BarraTarefasVazia>(); }
std::shared_ptr<Janelas> janelas_vazias() { return std::make_shared<JanelasVazias>(); }
std::shared_ptr<Teclado> teclado_vazio() { return std::make_shared<TecladoVazio>(); }
std::shared_ptr<Atalhos> atalhos_vazios() { return std::make_shared<AtalhosVazios>(); }

}  // namespace plataforma::nativo
