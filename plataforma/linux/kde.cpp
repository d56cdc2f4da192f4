// kglobalaccel and KWin's scripting over one session-bus connection. Calls
// are made from the callers' threads under a lock; a thread of its own hears
// the pressed signals and the script's reports.
#include "plataforma/linux/kde.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

#include "plataforma/linux/atalhos_filas.h"

namespace plataforma::nativo::kde {

namespace {

constexpr const char* servico_kga = "org.kde.kglobalaccel";
constexpr const char* caminho_kga = "/kglobalaccel";
constexpr const char* interface_kga = "org.kde.KGlobalAccel";
constexpr const char* interface_componente = "org.kde.kglobalaccel.Component";
constexpr const char* servico_kwin = "org.kde.KWin";
// In microseconds, so two seconds for each call. chamar holds the connection's lock while it
// waits, so another caller or the reading thread can be held up that long too.
constexpr uint64_t prazo_us = 2'000'000;  // a desktop that stopped answering

// setShortcut's flags: mark the action present (its keys are live) and take
// the keys given rather than those a former run saved.
constexpr uint32_t presente = 2;
// Without this flag kglobalaccel may answer with the keys saved for the same action name, and
// associar would then see a key other than the one it asked for.
constexpr uint32_t sem_carregar = 4;

// Each modifier is one bit above those the key codes use, so a combination is a plain OR of them
// with the code.
constexpr int32_t shift_qt = 0x02000000, ctrl_qt = 0x04000000, alt_qt = 0x08000000, meta_qt = 0x10000000,
                  teclado_numerico_qt = 0x20000000;

using Anexar = int (*)(sd_bus_message*, const void*);

// One bus connection shared by the callers' threads and its reading thread. Every use of bus_
// takes trava_, and only the wait in poll is outside it. Handlers run inside sd_bus_process, on
// the reading thread with trava_ held, so a handler must not call chamar or any other method that
// locks: the mutex is not recursive and the thread would wait for itself.
class Conexao {
 public:
  // An empty address means the user's session bus. A given one is set up by hand, and
  // sd_bus_set_bus_client makes the connection introduce itself to the bus, which is what gives it
  // the unique name nome_proprio returns. Any failure gives null.
  static std::shared_ptr<Conexao> abrir(const std::string& endereco) {
    sd_bus* bus = nullptr;
    int r = 0;
    if (!endereco.empty()) {
      if ((r = sd_bus_new(&bus)) < 0) return nullptr;
      if ((r = sd_bus_set_address(bus, endereco.c_str())) >= 0 && (r = sd_bus_set_bus_client(bus, 1)) >= 0)
        r = sd_bus_start(bus);
    } else {
      r = sd_bus_open_user(&bus);
    }
    // Non-blocking, because laco reads it after each poll, also when the bus woke it and the
    // counter is zero; a blocking read would hang there.
    const int acorda = r < 0 ? -1 : ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (r < 0 || acorda < 0) {
      // Accepts null, so this also covers a bus that was never created.
      sd_bus_flush_close_unref(bus);
      return nullptr;
    }
    // The constructor is private, which std::make_shared could not reach.
    return std::shared_ptr<Conexao>(new Conexao(bus, acorda));
  }
  // The thread must have ended before the bus and the descriptor it polls are released.
  ~Conexao() {
    parar();
    sd_bus_flush_close_unref(bus_);
    ::close(acorda_);
  }
  Conexao(const Conexao&) = delete;
  Conexao& operator=(const Conexao&) = delete;

  // A method call and its reply (null on an error or past the time-out).
  // `anexar` appends the arguments.
  template <typename F>
  sd_bus_message* chamar(const char* destino, const char* caminho, const char* interface, const char* metodo,
                         F&& anexar) {
    std::lock_guard g(trava_);
    sd_bus_message* m = nullptr;
    sd_bus_message* resposta = nullptr;
    // When the arguments cannot be appended nothing is sent and the reply stays null. A reply that
    // is not null belongs to the caller, who must unref it; sd_bus_message_unref takes null, so
    // callers need no test.
    if (sd_bus_message_new_method_call(bus_, &m, destino, caminho, interface, metodo) >= 0 && anexar(m) >= 0)
      (void)sd_bus_call(bus_, m, prazo_us, nullptr, &resposta);
    sd_bus_message_unref(m);
    // The call may have read signals into the queue: the thread takes them.
    acordar();
    return resposta;
  }
  sd_bus_message* chamar(const char* destino, const char* caminho, const char* interface, const char* metodo) {
    return chamar(destino, caminho, interface, metodo, [](sd_bus_message*) { return 0; });
  }

  bool tem_dono(const char* nome) {
    sd_bus_message* r = chamar("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
                               [&](sd_bus_message* m) { return sd_bus_message_append(m, "s", nome); });
    // sd-bus stores a D-Bus boolean in an int, so a bool here would be overwritten past its end.
    int tem = 0;
    const bool ok = r && sd_bus_message_read(r, "b", &tem) >= 0 && tem;
    sd_bus_message_unref(r);
    return ok;
  }
  std::string dono(const char* nome) {
    sd_bus_message* r = chamar("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetNameOwner",
                               [&](sd_bus_message* m) { return sd_bus_message_append(m, "s", nome); });
    const char* s = nullptr;
    // The text read points into the reply, so it is copied before the reply is released. A name
    // without an owner is answered with an error, which becomes an empty string.
    std::string d = r && sd_bus_message_read(r, "s", &s) >= 0 && s ? s : "";
    sd_bus_message_unref(r);
    return d;
  }
  std::string nome_proprio() {
    std::lock_guard g(trava_);
    const char* s = nullptr;
    return sd_bus_get_unique_name(bus_, &s) >= 0 && s ? s : "";
  }

  // With no slot asked for, the match lasts as long as the connection and cannot be removed on its
  // own. Whatever `dados` points to must therefore stay alive until parar has returned.
  bool ouvir(const std::string& regra, sd_bus_message_handler_t f, void* dados) {
    std::lock_guard g(trava_);
    return sd_bus_add_match(bus_, nullptr, regra.c_str(), f, dados) >= 0;
  }
  bool exportar(const char* caminho, sd_bus_message_handler_t f, void* dados) {
    std::lock_guard g(trava_);
    return sd_bus_add_object(bus_, nullptr, caminho, f, dados) >= 0;
  }

  // Call it once, after the handlers are installed and what they read has been set: from here on
  // they may run at any moment.
  void iniciar() {
    leitor_ = std::thread([this] { laco(); });
  }
  // Before whatever the handlers reach goes.
  void parar() {
    // The flag is set before the wake-up, so the thread that wakes sees it. A second call does
    // nothing more, which matters because the owners' destructors call this and ~Conexao calls it
    // again. Calls through chamar still work afterwards, since sd_bus_call reads its own reply.
    fim_ = true;
    acordar();
    if (leitor_.joinable()) leitor_.join();
  }

 private:
  Conexao(sd_bus* bus, int acorda) : bus_(bus), acorda_(acorda) {}
  // The eventfd keeps its count, so a wake-up sent before the thread reaches poll is not lost:
  // that poll returns at once.
  void acordar() {
    const uint64_t um = 1;
    (void)!::write(acorda_, &um, sizeof um);
  }
  // Each round handles what is queued, asks sd-bus what to wait for, then waits without the lock
  // so that callers can use the bus meanwhile.
  void laco() {
    while (!fim_) {
      pollfd p[2] = {{-1, 0, 0}, {acorda_, POLLIN, 0}};
      int espera = -1;
      {
        std::lock_guard g(trava_);
        int r = 0;
        // A positive result means there may be more to do. Stopping earlier could leave messages
        // already read into sd-bus's queue waiting, as poll sees only the socket.
        while ((r = sd_bus_process(bus_, nullptr)) > 0) {
        }
        // The thread ends here and no handler runs any more; parar can still join it.
        if (r < 0) {
          std::fprintf(stderr, "atalhos: o barramento de sessão se perdeu\n");
          return;
        }
        p[0] = {sd_bus_get_fd(bus_), static_cast<short>(sd_bus_get_events(bus_)), 0};
        uint64_t limite = 0;
        // sd-bus gives an absolute time in microseconds on the monotonic clock, or UINT64_MAX for
        // none, while poll wants milliseconds from now.
        if (sd_bus_get_timeout(bus_, &limite) >= 0 && limite != UINT64_MAX) {
          timespec ts{};
          clock_gettime(CLOCK_MONOTONIC, &ts);
          const uint64_t ja = static_cast<uint64_t>(ts.tv_sec) * 1000000u + static_cast<uint64_t>(ts.tv_nsec) / 1000u;
          // Rounded up so the thread does not wake just before the limit and spin: 1500 us ahead
          // gives 1500 / 1000 + 1 = 2 ms. A limit already past gives 0, and poll returns at once.
          espera = limite > ja ? static_cast<int>((limite - ja) / 1000 + 1) : 0;
        }
      }
      ::poll(p, 2, espera);
      // Reading sets the counter back to zero; otherwise every later poll would return
      // immediately.
      uint64_t n = 0;
      (void)!::read(acorda_, &n, sizeof n);
    }
  }

  std::mutex trava_;  // sd-bus is not thread-safe
  sd_bus* bus_;
  int acorda_;
  std::atomic<bool> fim_ = false;
  std::thread leitor_;
};

// [component, action, component's friendly name, action's friendly name].
int anexar_acao(sd_bus_message* m, const std::string& nome) {
  // The first two fields identify the action and the last two are the names shown to the user. The
  // list must end in null for sd_bus_message_append_strv.
  const std::string amigavel = "Atalho " + nome;
  const char* id[] = {componente, nome.c_str(), "PRAVEX", amigavel.c_str(), nullptr};
  return sd_bus_message_append_strv(m, const_cast<char**>(id));
}

// The size is in bytes, not elements. An empty list sends an empty array, which is how desfazer
// takes the keys away.
int anexar_teclas(sd_bus_message* m, const std::vector<int32_t>& teclas) {
  return sd_bus_message_append_array(m, 'i', teclas.data(), teclas.size() * sizeof(int32_t));
}

// Global hot keys through kglobalaccel. registrar reserves a record, asks the desktop without
// holding the lock, then activates the record or drops it; a press signal is matched to the active
// records by action name and delivered to the queue of the thread that registered it.
class AtalhosKde final : public Atalhos {
 public:
  explicit AtalhosKde(std::shared_ptr<Conexao> c) : c_(std::move(c)) {}
  // The handler holds a bare pointer to this object, so the reading thread is stopped first. The
  // records are then taken out under the lock and undone on the bus without it.
  ~AtalhosKde() override {
    c_->parar();
    std::vector<Registro> restantes;
    {
      std::lock_guard g(trava_);
      restantes.swap(registros_);
    }
    for (const auto& r : restantes) desfazer(r.nome);
  }
  AtalhosKde(const AtalhosKde&) = delete;
  AtalhosKde& operator=(const AtalhosKde&) = delete;

  // Runs on the reading thread with the connection's lock held and then takes trava_. Holding
  // trava_ while calling the bus would take the two locks in the opposite order and could
  // deadlock.
  static int ao_pressionar(sd_bus_message* m, void* dados, sd_bus_error*) {
    auto* eu = static_cast<AtalhosKde*>(dados);
    const char *comp = nullptr, *acao = nullptr;
    if (sd_bus_message_read(m, "ss", &comp, &acao) < 0 || !comp || !acao || std::string_view(comp) != componente)
      return 0;
    std::lock_guard g(eu->trava_);
    for (const auto& r : eu->registros_)
      if (r.ativo && r.nome == acao) eu->filas_.entregar(r.thread, r.id);
    return 0;
  }

  uint32_t preparar_thread() override { return filas_.preparar(); }

  // A combination another component holds, or one kglobalaccel hands back
  // changed, counts as taken: the action then goes again.
  bool registrar(uint32_t id, uint32_t mods, uint32_t vk) override {
    // A key without a Qt code is refused before anything is recorded or asked.
    const auto tecla = tecla_qt(mods, vk);
    if (!tecla) return false;
    const auto eu = std::this_thread::get_id();
    // Named by listener and id, so a new run reuses the former run's action.
    const std::string nome = "atalho-" + std::to_string(filas_.preparar()) + "-" + std::to_string(id);
    {
      // The inactive record reserves both key and name while the lock is free, so a second thread
      // asking for the same combination is refused instead of racing to kglobalaccel.
      std::lock_guard g(trava_);
      for (const auto& r : registros_)
        if (r.tecla == *tecla || r.nome == nome) return false;
      registros_.push_back({eu, id, *tecla, nome, false});
    }
    const bool ok = associar(nome, *tecla);
    // The action may already have been created by doRegister when a later step fails.
    if (!ok) desfazer(nome);
    std::lock_guard g(trava_);
    // Looked up again because other threads may have added or removed records meanwhile, which
    // moves the vector's elements. cancelar skips inactive records, so it cannot have removed this
    // one.
    const auto it = std::ranges::find(registros_, nome, &Registro::nome);
    if (!ok)
      registros_.erase(it);
    else
      it->ativo = true;
    return ok;
  }

  // Works only from the thread that registered the id. The record goes first, so later presses are
  // no longer delivered; the result then tells whether kglobalaccel confirmed the removal, and the
  // record is gone either way.
  bool cancelar(uint32_t id) override {
    std::string nome;
    {
      std::lock_guard g(trava_);
      const auto it = std::ranges::find_if(registros_, [&](const Registro& r) {
        return r.thread == std::this_thread::get_id() && r.id == id && r.ativo;
      });
      if (it == registros_.end()) return false;
      nome = it->nome;
      registros_.erase(it);
    }
    return desfazer(nome);
  }

  MensagemAtalho esperar_mensagem() override { return filas_.esperar(); }
  bool postar_sair(uint32_t thread) override { return filas_.postar_sair(thread); }

 private:
  struct Registro {
    std::thread::id thread;
    uint32_t id;
    // The full Qt code with its modifier bits, as tecla_qt returns it, so one comparison covers
    // the whole combination.
    int32_t tecla;
    std::string nome;  // the action's unique name
    bool ativo;        // false while kglobalaccel is being asked
  };

  // Asks whether the key is free, creates the action, then sets its key. The reply to doRegister
  // is not examined: what counts is the answer to setShortcut.
  bool associar(const std::string& nome, int32_t tecla) {
    sd_bus_message* livre =
        c_->chamar(servico_kga, caminho_kga, interface_kga, "isGlobalShortcutAvailable",
                   [&](sd_bus_message* m) { return sd_bus_message_append(m, "is", tecla, componente); });
    int disponivel = 0;
    const bool pode = livre && sd_bus_message_read(livre, "b", &disponivel) >= 0 && disponivel;
    sd_bus_message_unref(livre);
    if (!pode) return false;
    sd_bus_message_unref(c_->chamar(servico_kga, caminho_kga, interface_kga, "doRegister",
                                    [&](sd_bus_message* m) { return anexar_acao(m, nome); }));
    sd_bus_message* r = c_->chamar(servico_kga, caminho_kga, interface_kga, "setShortcut", [&](sd_bus_message* m) {
      int e = anexar_acao(m, nome);
      if (e >= 0) e = anexar_teclas(m, {tecla});
      return e < 0 ? e : sd_bus_message_append(m, "u", presente | sem_carregar);
    });
    const void* dados = nullptr;
    size_t n = 0;
    // The reply lists the keys really in force. Exactly one, equal to the one asked for, is
    // success; an empty list or a different key is a refusal.
    const bool ok = r && sd_bus_message_read_array(r, 'i', &dados, &n) >= 0 && n == sizeof(int32_t) &&
                    *static_cast<const int32_t*>(dados) == tecla;
    sd_bus_message_unref(r);
    return ok;
  }

  // Empties the action's keys, then removes the action. Only the second reply decides the result.
  bool desfazer(const std::string& nome) {
    sd_bus_message_unref(c_->chamar(servico_kga, caminho_kga, interface_kga, "setShortcut", [&](sd_bus_message* m) {
      int e = anexar_acao(m, nome);
      if (e >= 0) e = anexar_teclas(m, {});
      return e < 0 ? e : sd_bus_message_append(m, "u", sem_carregar);
    }));
    sd_bus_message* r = c_->chamar(servico_kga, caminho_kga, interface_kga, "unregister", [&](sd_bus_message* m) {
      return sd_bus_message_append(m, "ss", componente, nome.c_str());
    });
    int ok = 0;
    const bool feito = r && sd_bus_message_read(r, "b", &ok) >= 0 && ok;
    sd_bus_message_unref(r);
    return feito;
  }

  std::shared_ptr<Conexao> c_;
  std::mutex trava_;  // never held across a call on the bus
  std::vector<Registro> registros_;
  FilasAtalhos filas_;
};

// The focused window's process, pushed by a script inside KWin: each report stores a pid that
// readers take without a call on the bus. The list of top-level windows comes from the other
// source given to it.
class FrenteKde final : public FonteJanelas {
 public:
  FrenteKde(std::shared_ptr<Conexao> c, std::shared_ptr<FonteJanelas> janelas)
      : c_(std::move(c)), janelas_(std::move(janelas)) {}
  // The thread stops before the object its handler uses goes away; the script is then unloaded so
  // that KWin does not keep reporting to a connection that is closing.
  ~FrenteKde() override {
    c_->parar();
    if (carregado_)
      sd_bus_message_unref(c_->chamar(servico_kwin, "/Scripting", "org.kde.kwin.Scripting", "unloadScript",
                                      [](sd_bus_message* m) { return sd_bus_message_append(m, "s", nome_script); }));
  }
  FrenteKde(const FrenteKde&) = delete;
  FrenteKde& operator=(const FrenteKde&) = delete;

  // The script written to `pasta`, loaded and started; false when KWin
  // refuses it.
  bool carregar(const std::string& pasta) {
    // ao_chamar reads kwin_ without a lock, so it has to be set before the connection's thread
    // starts.
    kwin_ = c_->dono(servico_kwin);
    const std::string servico = c_->nome_proprio();
    if (pasta.empty() || kwin_.empty() || servico.empty()) return false;
    const std::string arquivo = pasta + "/pravex-kwin-frente.js";
    {
      // The inner block closes the file before KWin is given its path, and the flush brings out a
      // failed write, such as a full disk, while it can still be reported.
      std::ofstream f(arquivo, std::ios::trunc);
      f << script_frente(servico);
      if (!f.flush()) return false;
    }
    const auto scripting = [&](const char* metodo, auto anexar) {
      return c_->chamar(servico_kwin, "/Scripting", "org.kde.kwin.Scripting", metodo, anexar);
    };
    // One a former run left loaded has the name we need.
    sd_bus_message_unref(
        scripting("unloadScript", [](sd_bus_message* m) { return sd_bus_message_append(m, "s", nome_script); }));
    sd_bus_message* r = scripting(
        "loadScript", [&](sd_bus_message* m) { return sd_bus_message_append(m, "ss", arquivo.c_str(), nome_script); });
    int32_t id = -1;
    const bool lido = r && sd_bus_message_read(r, "i", &id) >= 0;
    sd_bus_message_unref(r);
    if (!lido || id < 0) return false;
    // Set as soon as it is loaded, so the destructor unloads it even when none of the attempts to
    // run it succeeds.
    carregado_ = true;
    // The script's object is "/Scripting/Script<id>" on KWin 6 and "/<id>"
    // on KWin 5; start() runs whatever is loaded on either.
    const std::string numero = std::to_string(id);
    std::string curto(1, '/');
    curto += numero;
    // For id 3 it tries "/Scripting/Script3" and then "/3". A null reply means the call failed at
    // that path, and the next is tried.
    for (const std::string& caminho : {"/Scripting/Script" + numero, curto}) {
      sd_bus_message* rodou = c_->chamar(servico_kwin, caminho.c_str(), "org.kde.kwin.Script", "run");
      sd_bus_message_unref(rodou);
      if (rodou) return true;
    }
    sd_bus_message* rodou = scripting("start", [](sd_bus_message*) { return 0; });
    sd_bus_message_unref(rodou);
    return rodou != nullptr;
  }

  // Returning 0 leaves a message that is not ours to sd-bus; otherwise the handler replies or
  // returns an error.
  static int ao_chamar(sd_bus_message* m, void* dados, sd_bus_error* erro) {
    auto* eu = static_cast<FrenteKde*>(dados);
    if (!sd_bus_message_is_method_call(m, interface_frente, "Janela")) return 0;
    // The bus itself fills in the sender, as a unique name, which is why kwin_ holds the owner's
    // unique name and not "org.kde.KWin".
    const char* remetente = sd_bus_message_get_sender(m);
    if (!remetente || remetente != eu->kwin_)
      return sd_bus_error_set(erro, SD_BUS_ERROR_ACCESS_DENIED, "só o KWin relata a janela em foco");
    // JavaScript numbers reach the bus as whichever type KWin picks.
    char tipo = 0;
    int64_t pid = 0;
    if (sd_bus_message_peek_type(m, &tipo, nullptr) <= 0) return sd_bus_reply_method_return(m, "");
    if (tipo == 'i') {
      int32_t v = 0;
      if (sd_bus_message_read_basic(m, 'i', &v) >= 0) pid = v;
    } else if (tipo == 'u') {
      uint32_t v = 0;
      if (sd_bus_message_read_basic(m, 'u', &v) >= 0) pid = v;
    } else if (tipo == 'x' || tipo == 't') {
      // Both types are eight bytes wide. An unsigned value too large for int64_t comes out
      // negative and is discarded below.
      int64_t v = 0;
      if (sd_bus_message_read_basic(m, tipo, &v) >= 0) pid = v;
    } else if (tipo == 'd') {
      double v = 0;
      // The range is tested before the conversion, which is undefined for a double that does not
      // fit; NaN fails the comparisons too and leaves 0.
      if (sd_bus_message_read_basic(m, 'd', &v) >= 0 && v >= 0 && v <= UINT32_MAX) pid = static_cast<int64_t>(v);
    }
    // Zero stands for no known window: it is what the script sends without one, and what any pid
    // outside 1 to UINT32_MAX becomes.
    eu->pid_ = pid > 0 && pid <= UINT32_MAX ? static_cast<uint32_t>(pid) : 0;
    return sd_bus_reply_method_return(m, "");
  }

  std::optional<uint32_t> processo_janela_frente() override {
    // Read once, so the value tested is the value returned even if a report arrives in between.
    const uint32_t p = pid_;
    return p ? std::optional<uint32_t>(p) : std::nullopt;
  }
  std::vector<JanelaTopo> janelas_topo() override {
    return janelas_ ? janelas_->janelas_topo() : std::vector<JanelaTopo>{};
  }

 private:
  std::shared_ptr<Conexao> c_;
  std::shared_ptr<FonteJanelas> janelas_;
  std::string kwin_;  // KWin's unique name, the one caller trusted
  bool carregado_ = false;
  std::atomic<uint32_t> pid_ = 0;
};

// Qt's code of a Windows virtual key, without modifiers.
std::optional<int32_t> codigo_qt(uint32_t vk) {
  // Digits and capital letters have the same code on both sides.
  if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z')) return static_cast<int32_t>(vk);
  // F5 is 0x74, so it gives 0x01000030 + 4 = 0x01000034.
  if (vk >= 0x70 && vk <= 0x87) return static_cast<int32_t>(0x01000030 + (vk - 0x70));  // F1..F24
  // The keypad bit tells these from the main row: keypad 7 is 0x67 and gives 0x20000000 | 0x37 =
  // 0x20000037.
  if (vk >= 0x60 && vk <= 0x69) return static_cast<int32_t>(teclado_numerico_qt | ('0' + (vk - 0x60)));
  struct Par {
    uint32_t vk;
    int32_t qt;
  };
  static constexpr Par tabela[] = {
      {0x08, 0x01000003},  // Backspace
      {0x09, 0x01000001},  // Tab
      {0x0D, 0x01000004},  // Return
      {0x13, 0x01000008},  // Pause
      {0x1B, 0x01000000},  // Escape
      {0x20, 0x20},        // Space
      {0x21, 0x01000016},  // Page Up
      {0x22, 0x01000017},  // Page Down
      {0x23, 0x01000011},  // End
      {0x24, 0x01000010},  // Home
      {0x25, 0x01000012},  // Left
      {0x26, 0x01000013},  // Up
      {0x27, 0x01000014},  // Right
      {0x28, 0x01000015},  // Down
      {0x2C, 0x01000009},  // Print
      {0x2D, 0x01000006},  // Insert
      {0x2E, 0x01000007},  // Delete
      {0x6A, teclado_numerico_qt | '*'},
      {0x6B, teclado_numerico_qt | '+'},
      {0x6D, teclado_numerico_qt | '-'},
      {0x6E, teclado_numerico_qt | '.'},
      {0x6F, teclado_numerico_qt | '/'},
      {0xAD, 0x01000071},  // volume mute
      {0xAE, 0x01000070},  // volume down
      {0xAF, 0x01000072},  // volume up
      {0xB0, 0x01000083},  // next track
      {0xB1, 0x01000082},  // previous track
      {0xB2, 0x01000081},  // stop
      {0xB3, 0x01000086},  // play/pause
      {0xBA, ';'},
      {0xBB, '='},
      {0xBC, ','},
      {0xBD, '-'},
      {0xBE, '.'},
      {0xBF, '/'},
      {0xC0, '`'},
      {0xDB, '['},
      {0xDC, '\\'},
      {0xDD, ']'},
      {0xDE, '\''},
  };
  for (const auto& p : tabela)
    if (p.vk == vk) return p.qt;
  return std::nullopt;
}

}  // namespace

// Ctrl+Shift+A gives 0x04000000 | 0x02000000 | 0x41 = 0x06000041. Bits of `mods` other than these
// four are ignored, and a key codigo_qt does not know gives nothing.
std::optional<int32_t> tecla_qt(uint32_t mods, uint32_t vk) {
  auto codigo = codigo_qt(vk);
  if (!codigo) return std::nullopt;
  if (mods & atalho::mod_shift) *codigo |= shift_qt;
  if (mods & atalho::mod_ctrl) *codigo |= ctrl_qt;
  if (mods & atalho::mod_alt) *codigo |= alt_qt;
  if (mods & atalho::mod_win) *codigo |= meta_qt;
  return codigo;
}

// The script connects to whichever activation signal this KWin has and then reports the current
// window at once, so the pid is known without waiting for a change of focus.
std::string script_frente(const std::string& servico) {
  std::string s;
  for (char c : servico)  // a unique name is ":1.42": nothing to escape, but never trust it into code
    if (std::isalnum(static_cast<unsigned char>(c)) || c == ':' || c == '.' || c == '_' || c == '-') s += c;
  return "// Written by PRAVEX: the active window's process, for its focus rules.\n"
         "function relatar(janela) {\n"
         "  callDBus(\"" +
         s + "\", \"" + caminho_frente + "\", \"" + interface_frente +
         "\", \"Janela\",\n"
         "           janela ? janela.pid : 0, janela ? String(janela.caption) : \"\");\n"
         "}\n"
         "if (workspace.windowActivated) workspace.windowActivated.connect(relatar);\n"
         "else workspace.clientActivated.connect(relatar);\n"
         "relatar(workspace.activeWindow !== undefined ? workspace.activeWindow : workspace.activeClient);\n";
}

// Nothing is returned without a bus or a kglobalaccel on it. The window part is optional: if its
// connection, export or script fails, `frente` stays null and the hot keys still work.
std::optional<ServicosKde> criar_servicos_kde(const std::string& endereco, const std::string& pasta,
                                              std::shared_ptr<FonteJanelas> janelas) {
  // One connection each: the hot keys and the script go and come
  // independently, and neither's end waits for the other's thread.
  auto ca = Conexao::abrir(endereco);
  if (!ca || !ca->tem_dono(servico_kga)) return std::nullopt;
  auto atalhos = std::make_shared<AtalhosKde>(ca);
  const std::string regra = std::string("type='signal',interface='") + interface_componente +
                            "',member='globalShortcutPressed',path='/component/" + componente + "'";
  // The match is installed before the thread starts. The bare pointer holds because the destructor
  // of AtalhosKde stops that thread first.
  if (!ca->ouvir(regra, &AtalhosKde::ao_pressionar, atalhos.get())) return std::nullopt;
  ca->iniciar();
  ServicosKde s;
  s.atalhos = std::move(atalhos);
  if (auto cf = Conexao::abrir(endereco)) {
    auto frente = std::make_shared<FrenteKde>(cf, std::move(janelas));
    // The script's first report may come before its run returns: it waits
    // in the queue until the thread starts, by when KWin's name is known.
    if (cf->exportar(caminho_frente, &FrenteKde::ao_chamar, frente.get()) && frente->carregar(pasta)) {
      cf->iniciar();
      s.frente = std::move(frente);
    }
  }
  return s;
}

}  // namespace plataforma::nativo::kde
