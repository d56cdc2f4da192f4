// Hot keys as key grabs on the root window, synthetic keys and the key
// state through XTEST, and the mapping of the core's virtual-key codes.
#include <X11/XF86keysym.h>
#include <X11/XKBlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <map>
#include <thread>

#include "plataforma/linux/x11.h"
#include "plataforma/linux/x11_conexao.h"

namespace plataforma::nativo {

unsigned long keysym_de_vk(uint16_t vk, bool estendida) {
  if (vk >= 'A' && vk <= 'Z') return XK_a + (vk - 'A');
  if (vk >= '0' && vk <= '9') return XK_0 + (vk - '0');
  if (vk >= 0x70 && vk <= 0x87) return XK_F1 + (vk - 0x70);  // F1…F24
  if (vk >= 0x60 && vk <= 0x69) return XK_KP_0 + (vk - 0x60);
  switch (vk) {
    case 0x08:
      return XK_BackSpace;
    case 0x09:
      return XK_Tab;
    case 0x0D:
      return estendida ? XK_KP_Enter : XK_Return;
    case 0x10:
      return XK_Shift_L;
    case 0x11:
      return estendida ? XK_Control_R : XK_Control_L;
    case 0x12:
      return estendida ? XK_Alt_R : XK_Alt_L;
    case 0x13:
      return XK_Pause;
    case 0x14:
      return XK_Caps_Lock;
    case 0x1B:
      return XK_Escape;
    case 0x20:
      return XK_space;
    case 0x21:
      return XK_Prior;
    case 0x22:
      return XK_Next;
    case 0x23:
      return XK_End;
    case 0x24:
      return XK_Home;
    case 0x25:
      return XK_Left;
    case 0x26:
      return XK_Up;
    case 0x27:
      return XK_Right;
    case 0x28:
      return XK_Down;
    case 0x2C:
      return XK_Print;
    case 0x2D:
      return XK_Insert;
    case 0x2E:
      return XK_Delete;
    case 0x5B:
      return XK_Super_L;
    case 0x5C:
      return XK_Super_R;
    case 0x5D:
      return XK_Menu;
    case 0x6A:
      return XK_KP_Multiply;
    case 0x6B:
      return XK_KP_Add;
    case 0x6D:
      return XK_KP_Subtract;
    case 0x6E:
      return XK_KP_Decimal;
    case 0x6F:
      return XK_KP_Divide;
    case 0x90:
      return XK_Num_Lock;
    case 0x91:
      return XK_Scroll_Lock;
    case 0xA0:
      return XK_Shift_L;
    case 0xA1:
      return XK_Shift_R;
    case 0xA2:
      return XK_Control_L;
    case 0xA3:
      return XK_Control_R;
    case 0xA4:
      return XK_Alt_L;
    case 0xA5:
      return XK_Alt_R;
    case 0xAD:
      return XF86XK_AudioMute;
    case 0xAE:
      return XF86XK_AudioLowerVolume;
    case 0xAF:
      return XF86XK_AudioRaiseVolume;
    case 0xB0:
      return XF86XK_AudioNext;
    case 0xB1:
      return XF86XK_AudioPrev;
    case 0xB2:
      return XF86XK_AudioStop;
    case 0xB3:
      return XF86XK_AudioPlay;
    case 0xBA:
      return XK_semicolon;
    case 0xBB:
      return XK_equal;
    case 0xBC:
      return XK_comma;
    case 0xBD:
      return XK_minus;
    case 0xBE:
      return XK_period;
    case 0xBF:
      return XK_slash;
    case 0xC0:
      return XK_grave;
    case 0xDB:
      return XK_bracketleft;
    case 0xDC:
      return XK_backslash;
    case 0xDD:
      return XK_bracketright;
    case 0xDE:
      return XK_apostrophe;
    default:
      return 0;
  }
}

namespace {

constexpr unsigned mods_relevantes = ShiftMask | ControlMask | Mod1Mask | Mod4Mask;

unsigned mods_x(uint32_t mods) {
  unsigned r = 0;
  if (mods & atalho::mod_alt) r |= Mod1Mask;
  if (mods & atalho::mod_ctrl) r |= ControlMask;
  if (mods & atalho::mod_shift) r |= ShiftMask;
  if (mods & atalho::mod_win) r |= Mod4Mask;
  return r;
}

KeyCode codigo_de(Display* d, uint16_t vk, bool estendida = false) {
  const unsigned long ks = keysym_de_vk(vk, estendida);
  return ks ? XKeysymToKeycode(d, ks) : 0;
}

// The modifier bit Num Lock sets on this keyboard (Mod2 on most).
unsigned mascara_num_lock(Display* d) {
  unsigned r = 0;
  const KeyCode num = XKeysymToKeycode(d, XK_Num_Lock);
  if (XModifierKeymap* m = XGetModifierMapping(d)) {
    for (int i = 0; i < 8 * m->max_keypermod; ++i)
      if (num != 0 && m->modifiermap[i] == num) r = 1u << (i / m->max_keypermod);
    XFreeModifiermap(m);
  }
  return r ? r : Mod2Mask;
}

// Hot keys: one connection grabs every combination on the root window and a
// thread of its own reads the presses and queues each for the listener
// thread that registered it, as the other system ties hot keys to threads.
class AtalhosX11 final : public Atalhos {
 public:
  explicit AtalhosX11(std::shared_ptr<x11::Conexao> c)
      : c_(std::move(c)), acorda_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    std::lock_guard g(c_->trava);
    Bool suportado = False;
    // Held keys then repeat as presses alone, which MOD_NOREPEAT skips.
    XkbSetDetectableAutoRepeat(c_->d, True, &suportado);
    num_lock_ = mascara_num_lock(c_->d);
    // A hot key's press hands the whole keyboard to this connection until
    // the key is let go: a macro's synthetic keys, sent while the user still
    // holds it, would come here instead of to the window in front. The grab
    // is let go at once, and the key's release, which then goes elsewhere,
    // is read from the raw events every client on the root window gets.
    int evento = 0, erro = 0, maior = 2, menor = 2;
    if (XQueryExtension(c_->d, "XInputExtension", &xi_, &evento, &erro) &&
        XIQueryVersion(c_->d, &maior, &menor) == Success && (maior > 2 || (maior == 2 && menor >= 1))) {
      unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
      XISetMask(bits, XI_RawKeyRelease);
      XIEventMask m{XIAllMasterDevices, static_cast<int>(sizeof bits), bits};
      brutos_ = XISelectEvents(c_->d, DefaultRootWindow(c_->d), &m, 1) == Success;
    }
    XFlush(c_->d);
    thread_ = std::thread([this] { ler_eventos(); });
  }
  ~AtalhosX11() override {
    parar_ = true;
    const uint64_t um = 1;
    (void)!::write(acorda_, &um, sizeof um);
    thread_.join();
    ::close(acorda_);
  }
  AtalhosX11(const AtalhosX11&) = delete;
  AtalhosX11& operator=(const AtalhosX11&) = delete;

  uint32_t preparar_thread() override {
    std::lock_guard g(trava_);
    auto [it, novo] = filas_.try_emplace(std::this_thread::get_id());
    if (novo) it->second.id = ++ultima_thread_;
    return it->second.id;
  }

  // Grabbed with and without Num Lock and Caps Lock, which X counts as
  // modifiers; a grab another client holds fails with BadAccess.
  bool registrar(uint32_t id, uint32_t mods, uint32_t vk) override {
    std::lock_guard g(c_->trava);
    const AcordarLeitor acordar{acorda_};
    const KeyCode kc = vk <= 0xFFFF ? codigo_de(c_->d, static_cast<uint16_t>(vk)) : 0;
    if (kc == 0) return false;
    const unsigned m = mods_x(mods);
    {
      std::lock_guard t(trava_);
      for (const auto& r : registros_)
        if ((r.codigo == kc && r.mods == m) || (r.thread == std::this_thread::get_id() && r.id == id)) return false;
    }
    x11::ArmadilhaErros e(c_->d);
    for (unsigned v : variantes())
      XGrabKey(c_->d, kc, m | v, DefaultRootWindow(c_->d), True, GrabModeAsync, GrabModeAsync);
    if (e.sincronizar() != 0 || c_->perdida) {
      soltar(kc, m);
      return false;
    }
    std::lock_guard t(trava_);
    registros_.push_back({std::this_thread::get_id(), id, kc, m, (mods & atalho::sem_repeticao) != 0, false});
    return true;
  }

  bool cancelar(uint32_t id) override {
    std::lock_guard g(c_->trava);
    const AcordarLeitor acordar{acorda_};
    std::unique_lock t(trava_);
    const auto it = std::ranges::find_if(
        registros_, [&](const Registro& r) { return r.thread == std::this_thread::get_id() && r.id == id; });
    if (it == registros_.end()) return false;
    const Registro r = *it;
    registros_.erase(it);
    t.unlock();
    x11::ArmadilhaErros e(c_->d);
    soltar(r.codigo, r.mods);
    return true;
  }

  MensagemAtalho esperar_mensagem() override {
    std::unique_lock t(trava_);
    const auto eu = std::this_thread::get_id();
    if (!filas_.contains(eu)) return {MensagemAtalho::Tipo::erro, 0};
    sinal_.wait(t, [&] { return !filas_[eu].mensagens.empty(); });
    const MensagemAtalho m = filas_[eu].mensagens.front();
    filas_[eu].mensagens.pop_front();
    if (m.tipo == MensagemAtalho::Tipo::sair) filas_.erase(eu);
    return m;
  }

  bool postar_sair(uint32_t thread) override {
    std::lock_guard t(trava_);
    for (auto& [_, f] : filas_)
      if (f.id == thread) {
        f.mensagens.push_back({MensagemAtalho::Tipo::sair, 0});
        sinal_.notify_all();
        return true;
      }
    return false;
  }

 private:
  struct Registro {
    std::thread::id thread;
    uint32_t id;
    KeyCode codigo;
    unsigned mods;
    bool sem_repeticao, segurada;
  };
  struct Fila {
    uint32_t id = 0;
    std::deque<MensagemAtalho> mensagens;
  };

  // A call of another thread on the connection waits for the server, and
  // Xlib may queue the events that came meanwhile where the reader's poll
  // cannot see them: the reader is woken after each such call (declared
  // before the error trap, it wakes after the trap's last sync), so it can
  // sleep until the server or the stop speaks instead of polling.
  struct AcordarLeitor {
    explicit AcordarLeitor(int f) : fd(f) {}
    int fd;
    AcordarLeitor(const AcordarLeitor&) = delete;
    AcordarLeitor& operator=(const AcordarLeitor&) = delete;
    ~AcordarLeitor() {
      const uint64_t um = 1;
      (void)!::write(fd, &um, sizeof um);
    }
  };
  std::array<unsigned, 4> variantes() const { return {0u, LockMask, num_lock_, LockMask | num_lock_}; }
  void soltar(KeyCode kc, unsigned m) {
    for (unsigned v : variantes()) XUngrabKey(c_->d, kc, m | v, DefaultRootWindow(c_->d));
  }

  void ler_eventos() {
    try {
      while (!parar_ && !c_->perdida) {
        {
          std::lock_guard g(c_->trava);
          while (XPending(c_->d) > 0) {
            XEvent ev;
            XNextEvent(c_->d, &ev);
            if (ev.type == KeyPress || ev.type == KeyRelease) {
              tratar(ev.xkey);
            } else if (ev.type == GenericEvent && ev.xcookie.extension == xi_ && XGetEventData(c_->d, &ev.xcookie)) {
              if (ev.xcookie.evtype == XI_RawKeyRelease)
                soltada(static_cast<const XIRawEvent*>(ev.xcookie.data)->detail);
              XFreeEventData(c_->d, &ev.xcookie);
            }
          }
        }
        pollfd p[2] = {{ConnectionNumber(c_->d), POLLIN, 0}, {acorda_, POLLIN, 0}};
        ::poll(p, 2, -1);
        if (p[0].revents & (POLLHUP | POLLERR)) break;
        if (p[1].revents & POLLIN) {
          uint64_t n = 0;
          (void)!::read(acorda_, &n, sizeof n);
        }
      }
    } catch (const std::exception& e) {
      std::fprintf(stderr, "falha: atalhos %s\n", e.what());
    }
  }

  void soltada(int codigo) {
    std::lock_guard t(trava_);
    for (auto& r : registros_)
      if (r.codigo == codigo) r.segurada = false;
  }

  void tratar(const XKeyEvent& k) {
    std::lock_guard t(trava_);
    for (auto& r : registros_) {
      if (r.codigo != k.keycode) continue;
      // The modifiers may be let go before the key: its release then comes
      // without them, and must still end the held state, or every later
      // press would be taken for auto-repeat.
      if (k.type == KeyRelease) {
        r.segurada = false;
        continue;
      }
      if (r.mods != (k.state & mods_relevantes)) continue;
      if (brutos_) {
        XUngrabKeyboard(c_->d, k.time);
        XFlush(c_->d);
      }
      const bool repeticao = r.segurada;
      r.segurada = true;
      if (repeticao && r.sem_repeticao) continue;
      if (auto it = filas_.find(r.thread); it != filas_.end()) {
        it->second.mensagens.push_back({MensagemAtalho::Tipo::atalho, r.id});
        sinal_.notify_all();
      }
    }
  }

  std::shared_ptr<x11::Conexao> c_;
  int acorda_;
  unsigned num_lock_ = Mod2Mask;
  int xi_ = -1;
  bool brutos_ = false;  // the raw key releases come: the grab may go
  std::atomic<bool> parar_{false};
  std::thread thread_;
  std::mutex trava_;
  std::condition_variable sinal_;
  std::map<std::thread::id, Fila> filas_;
  std::vector<Registro> registros_;
  uint32_t ultima_thread_ = 0;
};

// Counts the synthetic keys sent, so a key state read before them is not
// taken for the state after them.
using Envios = std::shared_ptr<std::atomic<uint64_t>>;

class TecladoX11 final : public Teclado {
 public:
  TecladoX11(std::shared_ptr<x11::Conexao> c, Envios envios) : c_(std::move(c)), envios_(std::move(envios)) {}

  // Stops at the first key this keyboard has no key for.
  size_t enviar(std::span<const EventoTecla> eventos) override {
    std::lock_guard g(c_->trava);
    size_t n = 0;
    for (const auto& e : eventos) {
      const KeyCode kc = codigo_de(c_->d, e.vk, e.estendida);
      if (kc == 0 || !XTestFakeKeyEvent(c_->d, kc, e.soltar ? False : True, CurrentTime)) break;
      ++n;
    }
    XSync(c_->d, False);
    ++*envios_;
    return n;
  }

 private:
  std::shared_ptr<x11::Conexao> c_;
  Envios envios_;
};

class EstadoTeclasX11 final : public EstadoTeclas {
 public:
  EstadoTeclasX11(std::shared_ptr<x11::Conexao> c, Envios envios) : c_(std::move(c)), envios_(std::move(envios)) {}

  // The generic modifiers are down when either hand's key is. A scan over
  // every code (the hot-key capture's, each 30 ms) asks the server once: the
  // key map is kept a few milliseconds, unless keys were sent since.
  bool pressionada(uint16_t vk) override {
    std::lock_guard g(c_->trava);
    const auto agora = std::chrono::steady_clock::now();
    if (agora - lido_em_ > std::chrono::milliseconds(5) || *envios_ != envios_lidos_) {
      envios_lidos_ = *envios_;
      XQueryKeymap(c_->d, mapa_);
      lido_em_ = agora;
    }
    auto baixa = [&](KeyCode kc) { return kc != 0 && (mapa_[kc / 8] & (1 << (kc % 8))) != 0; };
    if (vk == 0x10 || vk == 0x11 || vk == 0x12)
      return baixa(codigo_de(c_->d, vk)) || baixa(codigo_de(c_->d, vk, true)) ||
             (vk == 0x10 && baixa(XKeysymToKeycode(c_->d, XK_Shift_R)));
    return baixa(codigo_de(c_->d, vk));
  }

  // A key that types a character is named by it (";" rather than
  // "semicolon"), as the other system names its keys.
  std::string nome(uint16_t vk) override {
    const unsigned long ks = keysym_de_vk(vk);
    if (ks == 0) return {};
    if (ks > 0x20 && ks < 0x7F) return std::string(1, static_cast<char>(std::toupper(static_cast<int>(ks))));
    const char* n = XKeysymToString(ks);
    std::string r = n ? n : "";
    if (r.size() == 1) r[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(r[0])));
    return r;
  }

 private:
  std::shared_ptr<x11::Conexao> c_;
  Envios envios_;
  uint64_t envios_lidos_ = 0;
  std::chrono::steady_clock::time_point lido_em_{};
  char mapa_[32] = {};
};

}  // namespace

std::optional<ServicosX11> criar_servicos_x11(const std::optional<std::string>& tela) {
  auto janelas = x11::abrir(tela);
  auto atalhos = x11::abrir(tela);
  auto teclas = x11::abrir(tela);
  if (!janelas || !atalhos || !teclas) return std::nullopt;
  ServicosX11 s;
  s.tela = DisplayString(janelas->d);
  s.janelas = criar_janelas_x11(janelas);
  s.atalhos = std::make_shared<AtalhosX11>(atalhos);
  int evento = 0, erro = 0, maior = 0, menor = 0;
  auto envios = std::make_shared<std::atomic<uint64_t>>(0);
  if (XTestQueryExtension(teclas->d, &evento, &erro, &maior, &menor))
    s.teclado = std::make_shared<TecladoX11>(teclas, envios);
  s.estado_teclas = std::make_shared<EstadoTeclasX11>(teclas, envios);
  s.viva = [janelas, atalhos, teclas] { return !janelas->perdida && !atalhos->perdida && !teclas->perdida; };
  return s;
}

}  // namespace plataforma::nativo
