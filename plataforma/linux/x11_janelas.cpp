// Windows and focus through the window manager's EWMH properties on the
// root window and on each client.
#include <X11/XF86keysym.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <mutex>

#include "plataforma/linux/x11.h"
#include "plataforma/linux/x11_conexao.h"

namespace plataforma::nativo {
namespace x11 {

namespace {
// Answers questions about other programs' windows, and asks for changes to them, by reading and
// writing X properties and sending requests over one shared connection. A public call takes the
// connection's lock, usually sets an error trap, and then works through the private helpers, which
// expect the lock to be held already. Protocol errors arrive later than the request that caused
// them, so the handler stores them in the thread's innermost trap and the trap syncs with the
// server before it is read or removed. A lost server sets a flag on the connection instead of
// ending the process.
thread_local ArmadilhaErros* armadilha_atual = nullptr;

// Runs on the thread that is reading from the connection when the error comes in. Only the first
// code is kept, since later errors often just follow from it; with no trap set the error is
// dropped.
int ao_erro(Display* d, XErrorEvent* e) {
  if (armadilha_atual && armadilha_atual->codigo == 0 && d) armadilha_atual->codigo = e->error_code;
  return 0;
}
}  // namespace

std::shared_ptr<Conexao> abrir(const std::optional<std::string>& tela) {
  static std::once_flag uma_vez;
  // Both handlers belong to the whole process, not to one display, so they are installed once,
  // before the first display is opened.
  std::call_once(uma_vez, [] {
    XSetErrorHandler(&ao_erro);
    XSetIOErrorHandler([](Display*) { return 0; });
  });
  Display* d = XOpenDisplay(tela ? tela->c_str() : nullptr);
  if (!d) return nullptr;
  // The exit handler below keeps a raw pointer to this object's flag, so the object has to stay at
  // one address; it lives on the heap and cannot be copied.
  auto c = std::make_shared<Conexao>(d);
  // A server that goes away would otherwise end the whole program; the
  // connection then stays dead and every query answers nothing.
  XSetIOErrorExitHandler(
      d,
      [](Display*, void* u) {
        auto* perdida = static_cast<std::atomic<bool>*>(u);
        // The exchange returns the old value, so the message is printed once per connection
        // however often the handler runs.
        if (!perdida->exchange(true)) std::fprintf(stderr, "janelas e teclas: a tela X11 se perdeu\n");
      },
      &c->perdida);
  return c;
}

Conexao::~Conexao() {
  if (!perdida) {
    XCloseDisplay(d);
    return;
  }
  // Closing a dead connection waits forever inside Xlib; it is kept instead.
  static std::mutex trava_mortas;
  static auto* mortas = new std::vector<Display*>;  // never freed, like the connections in it
  // Connections may be destroyed on different threads, and the list is shared by all of them.
  std::lock_guard g(trava_mortas);
  mortas->push_back(d);
}

// The previous trap is saved before this one takes its place, so traps nest: an inner one gets the
// errors until it ends. They must end in reverse order of creation on the same thread, as local
// variables do.
ArmadilhaErros::ArmadilhaErros(Display* d) : d_(d), anterior_(armadilha_atual) { armadilha_atual = this; }
ArmadilhaErros::~ArmadilhaErros() {
  // Errors still on their way are collected here, while this trap is current; without the sync
  // they would land in the outer trap or be dropped.
  XSync(d_, False);
  armadilha_atual = anterior_;
}
int ArmadilhaErros::sincronizar() {
  XSync(d_, False);
  return codigo;
}

}  // namespace x11

namespace {

// Up to `max` code points of a UTF-8 text.
std::string cortar(std::string s, size_t max) {
  // Counts lead bytes only, as a continuation byte has the form 10xxxxxx. With max 2, "aéb" (4
  // bytes) counts a and é, skips é's second byte, and cuts at index 3 when it meets b, leaving
  // "aé" whole. A max of 0 gives an empty text.
  size_t n = 0;
  for (size_t i = 0; i < s.size(); ++i)
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80 && n++ == max) {
      s.resize(i);
      break;
    }
  return s;
}

class JanelasX11 final : public Janelas, public FonteJanelas {
 public:
  explicit JanelasX11(std::shared_ptr<x11::Conexao> c) : c_(std::move(c)) {
    // False makes the server create an atom it does not know yet, so a name no window manager uses
    // still gets a value that can be compared.
    auto a = [&](const char* n) { return XInternAtom(c_->d, n, False); };
    lista_ = a("_NET_CLIENT_LIST");
    pilha_ = a("_NET_CLIENT_LIST_STACKING");
    ativa_ = a("_NET_ACTIVE_WINDOW");
    pid_ = a("_NET_WM_PID");
    nome_ = a("_NET_WM_NAME");
    utf8_ = a("UTF8_STRING");
    estado_ = a("_NET_WM_STATE");
    oculta_ = a("_NET_WM_STATE_HIDDEN");
    sem_barra_ = a("_NET_WM_STATE_SKIP_TASKBAR");
    tipo_ = a("_NET_WM_WINDOW_TYPE");
    utilitario_ = a("_NET_WM_WINDOW_TYPE_UTILITY");
    ferramentas_ = a("_NET_WM_WINDOW_TYPE_TOOLBAR");
    wm_state_ = a("WM_STATE");
  }

  // Topmost first: the stacking list runs bottom to top.
  std::vector<Janela> listar() override {
    std::lock_guard g(c_->trava);
    return listar_sem_trava();
  }

  std::vector<Janela> filhas(Janela j) override {
    std::lock_guard g(c_->trava);
    // Declared after the lock so that it is destroyed first: the sync in its destructor still runs
    // with the connection held. The other calls keep the same order.
    x11::ArmadilhaErros e(c_->d);
    std::vector<Janela> r;
    std::vector<Window> pendentes{static_cast<Window>(j)};
    // The limit is tested between parents, so the last one's children are added whole and the
    // result may pass 10000. Since the bottom child is pushed last, its subtree is walked first.
    while (!pendentes.empty() && r.size() < 10000) {
      const Window w = pendentes.back();
      pendentes.pop_back();
      Window raiz = 0, pai = 0, *filhas = nullptr;
      unsigned n = 0;
      // A window may vanish between being listed and being asked about; it is skipped and the walk
      // goes on.
      if (!XQueryTree(c_->d, w, &raiz, &pai, &filhas, &n)) continue;
      // Children come bottom to top; the system's order is top first.
      for (unsigned i = n; i-- > 0;) {
        r.push_back(filhas[i]);
        pendentes.push_back(filhas[i]);
      }
      if (filhas) XFree(filhas);
    }
    return r;
  }

  // As on the other system, a minimised window still counts as visible.
  bool visivel(Janela j) override {
    std::lock_guard g(c_->trava);
    x11::ArmadilhaErros e(c_->d);
    XWindowAttributes a{};
    if (!XGetWindowAttributes(c_->d, static_cast<Window>(j), &a)) return false;
    // IsViewable also requires every ancestor to be mapped, so a minimised window fails it and
    // needs the second test.
    return a.map_state == IsViewable || minimizada_sem_trava(j);
  }

  bool minimizada(Janela j) override {
    std::lock_guard g(c_->trava);
    return minimizada_sem_trava(j);
  }

  std::string titulo(Janela j, size_t max) override {
    std::lock_guard g(c_->trava);
    return cortar(titulo_sem_trava(j), max);
  }

  std::string classe(Janela j, size_t max) override {
    std::lock_guard g(c_->trava);
    x11::ArmadilhaErros e(c_->d);
    XClassHint h{};
    if (!XGetClassHint(c_->d, static_cast<Window>(j), &h)) return {};
    std::string r = h.res_class ? h.res_class : "";
    if (h.res_name) XFree(h.res_name);
    if (h.res_class) XFree(h.res_class);
    return cortar(r, max);
  }

  uint32_t processo(Janela j) override {
    std::lock_guard g(c_->trava);
    return processo_sem_trava(j);
  }

  std::optional<std::string> executavel(Janela j) override {
    // The lock is taken inside processo and is not recursive, so it must not be held here. Reading
    // the link needs no connection.
    const uint32_t pid = processo(j);
    if (pid == 0) return std::nullopt;
    std::error_code ec;
    auto p = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec);
    if (ec) return std::nullopt;
    return p.string();
  }

  std::optional<Retangulo> area_cliente(Janela j) override {
    std::lock_guard g(c_->trava);
    x11::ArmadilhaErros e(c_->d);
    XWindowAttributes a{};
    if (!XGetWindowAttributes(c_->d, static_cast<Window>(j), &a)) return std::nullopt;
    // The origin is 0, 0 because the area is in the window's own coordinates, not the screen's.
    return Retangulo{0, 0, a.width, a.height};
  }

  // X has no window messages between programs. A media command for a
  // player's window becomes its media key, which X gives to whoever took it.
  bool postar(Janela, uint32_t msg, uint64_t, int64_t lparam) override { return comando_app(msg, lparam); }
  bool enviar(Janela, uint32_t msg, uint64_t, int64_t lparam, std::chrono::milliseconds) override {
    return comando_app(msg, lparam);
  }

  bool restaurar(Janela j) override {
    std::lock_guard g(c_->trava);
    x11::ArmadilhaErros e(c_->d);
    XMapRaised(c_->d, static_cast<Window>(j));
    // Success means the server reported no error, such as for a window that is gone; it does not
    // say that the window is already on screen.
    return e.sincronizar() == 0;
  }

  // The window manager is asked, as a pager would (source 2), so its
  // focus-stealing prevention lets the request through.
  bool trazer_para_frente(Janela j) override {
    std::lock_guard g(c_->trava);
    x11::ArmadilhaErros e(c_->d);
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = static_cast<Window>(j);
    ev.xclient.message_type = ativa_;
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = 2;
    ev.xclient.data.l[1] = CurrentTime;
    const Status s =
        XSendEvent(c_->d, DefaultRootWindow(c_->d), False, SubstructureRedirectMask | SubstructureNotifyMask, &ev);
    // The event goes to the root window, where the window manager listens. True means it was sent
    // without an error, not that the focus moved.
    return s != 0 && e.sincronizar() == 0;
  }

  // Window managers may leave the active window on one that was hidden or
  // unmapped since (the program's own, gone to the tray): that is no window
  // in front, whoever owns it.
  std::optional<uint32_t> processo_janela_frente() override {
    std::lock_guard g(c_->trava);
    const auto ativa = cardinais(DefaultRootWindow(c_->d), ativa_, XA_WINDOW);
    if (ativa.empty() || ativa[0] == 0) return std::nullopt;
    {
      x11::ArmadilhaErros e(c_->d);
      XWindowAttributes a{};
      if (!XGetWindowAttributes(c_->d, static_cast<Window>(ativa[0]), &a) || a.map_state != IsViewable)
        return std::nullopt;
    }
    if (minimizada_sem_trava(ativa[0])) return std::nullopt;
    // A window in front that does not state its process gives 0 here, which differs from the empty
    // result for no window in front.
    return processo_sem_trava(ativa[0]);
  }

  std::vector<JanelaTopo> janelas_topo() override {
    std::lock_guard g(c_->trava);
    std::vector<JanelaTopo> r;
    // The variant without the lock is needed here, as listar would lock the same mutex again and
    // hang.
    for (Janela j : listar_sem_trava()) {
      JanelaTopo t;
      t.id = j;
      t.pid = processo_sem_trava(j);
      t.titulo = titulo_sem_trava(j);
      {
        x11::ArmadilhaErros e(c_->d);
        XWindowAttributes a{};
        t.visivel = (XGetWindowAttributes(c_->d, static_cast<Window>(j), &a) && a.map_state == IsViewable) ||
                    minimizada_sem_trava(j);
        Window dono = 0;
        t.tem_dono = XGetTransientForHint(c_->d, static_cast<Window>(j), &dono) && dono != 0;
      }
      const auto tipos = cardinais(j, tipo_, XA_ATOM);
      const auto estados = cardinais(j, estado_, XA_ATOM);
      // A window counts as a tool either by its declared type or by having asked to stay off the
      // taskbar.
      t.ferramenta = std::ranges::any_of(tipos, [&](auto a) { return a == utilitario_ || a == ferramentas_; }) ||
                     std::ranges::find(estados, sem_barra_) != estados.end();
      r.push_back(std::move(t));
    }
    return r;
  }

 private:
  // A property of 32-bit items (windows, atoms, cardinals); empty when absent.
  std::vector<unsigned long> cardinais(Janela j, Atom prop, Atom tipo) {
    x11::ArmadilhaErros e(c_->d);
    Atom real = 0;
    int formato = 0;
    unsigned long n = 0, resto = 0;
    unsigned char* dados = nullptr;
    std::vector<unsigned long> r;
    // The length is in 32-bit units, so at most 65536 items are read and a longer list is cut. If
    // the stored type differs, the call still succeeds but delivers no items, hence the checks on
    // type and format.
    if (XGetWindowProperty(c_->d, static_cast<Window>(j), prop, 0, 1 << 16, False, tipo, &real, &formato, &n, &resto,
                           &dados) == Success &&
        dados && real == tipo && formato == 32) {
      // Xlib hands over format 32 items as C longs, which take 8 bytes each on 64-bit Linux;
      // reading them as uint32_t would split every value.
      const auto* v = reinterpret_cast<const unsigned long*>(dados);
      r.assign(v, v + n);
    }
    if (dados) XFree(dados);
    return r;
  }

  std::string texto(Janela j, Atom prop, Atom tipo) {
    x11::ArmadilhaErros e(c_->d);
    Atom real = 0;
    int formato = 0;
    unsigned long n = 0, resto = 0;
    unsigned char* dados = nullptr;
    std::string r;
    if (XGetWindowProperty(c_->d, static_cast<Window>(j), prop, 0, 1 << 16, False, tipo, &real, &formato, &n, &resto,
                           &dados) == Success &&
        dados && formato == 8)
      r.assign(reinterpret_cast<const char*>(dados), n);
    if (dados) XFree(dados);
    return r;
  }

  std::vector<Janela> listar_sem_trava() {
    const Window raiz = DefaultRootWindow(c_->d);
    auto v = cardinais(raiz, pilha_, XA_WINDOW);
    // A manager without the stacking list may still offer the plain one, which runs from the
    // oldest window to the newest, so the reversed result is then newest first rather than topmost
    // first.
    if (v.empty()) {
      v = cardinais(raiz, lista_, XA_WINDOW);
    }
    std::reverse(v.begin(), v.end());
    return {v.begin(), v.end()};
  }

  std::string titulo_sem_trava(Janela j) {
    std::string t = texto(j, nome_, utf8_);
    return t.empty() ? texto(j, XA_WM_NAME, XA_STRING) : t;
  }

  uint32_t processo_sem_trava(Janela j) {
    const auto v = cardinais(j, pid_, XA_CARDINAL);
    return v.empty() ? 0 : static_cast<uint32_t>(v[0]);
  }

  bool minimizada_sem_trava(Janela j) {
    const auto estados = cardinais(j, estado_, XA_ATOM);
    if (std::ranges::find(estados, oculta_) != estados.end()) return true;
    // The WM_STATE property has its own name as its type, so the same atom is passed twice. Its
    // first item is the state.
    const auto wm = cardinais(j, wm_state_, wm_state_);
    return !wm.empty() && wm[0] == IconicState;
  }

  bool comando_app(uint32_t msg, int64_t lparam) {
    if (msg != mensagem::comando_app) return false;
    // APPCOMMAND_MEDIA_NEXTTRACK 11, _PREVIOUSTRACK 12, _PLAY_PAUSE 14.
    const int64_t codigo = (lparam >> 16) & 0xFFF;
    // The command sits in the upper half of lparam, below four device bits: 0x000E0000 shifted by
    // 16 gives 14, play or pause. Any other command gives 0 and ends in false.
    const unsigned long ks = codigo == 11   ? XF86XK_AudioNext
                             : codigo == 12 ? XF86XK_AudioPrev
                             : codigo == 14 ? XF86XK_AudioPlay
                                            : 0;
    // Taken here and not in postar or enviar, which call this without the lock.
    std::lock_guard g(c_->trava);
    int evento = 0, erro = 0, maior = 0, menor = 0;
    const KeyCode kc = ks ? XKeysymToKeycode(c_->d, ks) : 0;
    if (kc == 0 || !XTestQueryExtension(c_->d, &evento, &erro, &maior, &menor)) return false;
    const bool ok = XTestFakeKeyEvent(c_->d, kc, True, CurrentTime) && XTestFakeKeyEvent(c_->d, kc, False, CurrentTime);
    XSync(c_->d, False);
    return ok && !c_->perdida;
  }

  std::shared_ptr<x11::Conexao> c_;
  Atom lista_, pilha_, ativa_, pid_, nome_, utf8_, estado_, oculta_, sem_barra_, tipo_, utilitario_, ferramentas_,
      wm_state_;
};

}  // namespace

bool fora_da_barra_de_tarefas(uint64_t janela, const std::optional<std::string>& tela) {
  // A connection of its own, closed on return, so no lock is needed. The trap below is destroyed
  // before it and can still sync.
  auto c = x11::abrir(tela);
  if (!c) return false;
  Display* d = c->d;
  const Window w = static_cast<Window>(janela);
  const Atom estado = XInternAtom(d, "_NET_WM_STATE", False);
  const Atom pular[2] = {XInternAtom(d, "_NET_WM_STATE_SKIP_TASKBAR", False),
                         XInternAtom(d, "_NET_WM_STATE_SKIP_PAGER", False)};
  x11::ArmadilhaErros e(d);
  // A mapped window's states are the window manager's to change: it is asked
  // (action 1, add; source 1, an application).
  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = w;
  ev.xclient.message_type = estado;
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = 1;
  ev.xclient.data.l[1] = static_cast<long>(pular[0]);
  ev.xclient.data.l[2] = static_cast<long>(pular[1]);
  ev.xclient.data.l[3] = 1;
  XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &ev);
  // Without a manager nobody answers that: the states go on the window too.
  Atom real = 0;
  int formato = 0;
  unsigned long n = 0, resto = 0;
  unsigned char* dados = nullptr;
  std::vector<Atom> atuais;
  if (XGetWindowProperty(d, w, estado, 0, 1024, False, XA_ATOM, &real, &formato, &n, &resto, &dados) == Success &&
      dados && real == XA_ATOM && formato == 32) {
    const auto* v = reinterpret_cast<const unsigned long*>(dados);
    atuais.assign(v, v + n);
  }
  if (dados) XFree(dados);
  // The current states were read first because the write replaces the whole property; a state
  // already there is not added twice.
  for (Atom a : pular)
    if (std::ranges::find(atuais, a) == atuais.end()) atuais.push_back(a);
  // Format 32 data must be passed as an array of longs, whatever the size of the items sent.
  std::vector<unsigned long> valores(atuais.begin(), atuais.end());
  XChangeProperty(d, w, estado, XA_ATOM, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(valores.data()),
                  static_cast<int>(valores.size()));
  // Covers the event, the read and the write together: a window that is gone makes one of them
  // fail, and the result is false.
  return e.sincronizar() == 0;
}

std::shared_ptr<Janelas> criar_janelas_x11(std::shared_ptr<x11::Conexao> c) {
  return std::make_shared<JanelasX11>(std::move(c));
}

}  // namespace plataforma::nativo
