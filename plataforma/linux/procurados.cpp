/*
 * Keeps media players, MIDI ports, X11 windows and synthetic keys usable through objects that stay
 * the same while the real service behind them comes and goes. Each wrapper asks its Procura for
 * the current instance on each forwarded call and answers with an empty list, zero, false or an
 * error when there is none. The functions at the end supply the steps of a search: how to open,
 * how to test for life, what to print and which path to look at. Windows and keys share one X11
 * search, so both follow the same connection.
 */
#include "plataforma/linux/procurados.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string_view>

#include "plataforma/linux/midi_rtmidi.h"
#include "plataforma/linux/midia_mpris.h"
#include "plataforma/linux/procura.h"
#include "plataforma/linux/vazios.h"

namespace plataforma::nativo {

namespace {

// Acts as both the service and its manager, so the pointer a caller takes once survives a change
// of service. shared_from_this needs an object owned by a shared_ptr, which midia_procurada
// provides with make_shared.
class MidiaProcurada final : public Midia,
                             public GerenciadorMidia,
                             public std::enable_shared_from_this<MidiaProcurada> {
 public:
  explicit MidiaProcurada(Procura<Midia>::Passos p) : procura_(std::move(p)) {}

  std::shared_ptr<GerenciadorMidia> obter_gerenciador() override { return shared_from_this(); }
  std::vector<std::shared_ptr<SessaoMidia>> sessoes() override {
    auto g = gerenciador();
    return g ? g->sessoes() : std::vector<std::shared_ptr<SessaoMidia>>{};
  }
  std::shared_ptr<SessaoMidia> sessao_atual() override {
    auto g = gerenciador();
    return g ? g->sessao_atual() : nullptr;
  }
  // Kept, so that a service found later is told as well.
  void querer_posicoes(bool sim) override {
    {
      // The block ends before gerenciador() runs because that takes trava_ again, and a std::mutex
      // locked twice by one thread deadlocks.
      std::lock_guard t(trava_);
      posicoes_ = sim;
      // Forgets who was told, so that a changed wish also reaches a manager already told: after
      // true and then false, the same manager would otherwise never hear the false.
      avisado_.reset();
    }
    (void)gerenciador();
  }

 private:
  // The current service's manager; one found since the last word on
  // positions is told it first.
  std::shared_ptr<GerenciadorMidia> gerenciador() {
    auto m = procura_.atual();
    auto g = m ? m->obter_gerenciador() : nullptr;
    if (!g) return g;
    std::optional<bool> avisar;
    {
      std::lock_guard t(trava_);
      // Tests whether a wish was ever stated, not its value, so a stored false is forwarded too. A
      // manager that is gone locks to null and so differs from g.
      if (posicoes_ && avisado_.lock() != g) {
        avisado_ = g;
        avisar = posicoes_;
      }
    }
    // Outside the lock, so that trava_ is not held while the service does its work.
    if (avisar) g->querer_posicoes(*avisar);
    return g;
  }
  Procura<Midia> procura_;
  std::mutex trava_;
  std::optional<bool> posicoes_;  // nothing: never said
  // Weak, so that it does not keep a replaced manager alive, and so that a new manager at a reused
  // address is not mistaken for the old one.
  std::weak_ptr<GerenciadorMidia> avisado_;
};

class PortasProcuradas final : public PortasMidi {
 public:
  explicit PortasProcuradas(Procura<PortasMidi>::Passos p) : procura_(std::move(p)) {}

  uint32_t contar_entradas() override {
    auto p = procura_.atual();
    return p ? p->contar_entradas() : 0;
  }
  uint32_t contar_saidas() override {
    auto p = procura_.atual();
    return p ? p->contar_saidas() : 0;
  }
  std::optional<std::u16string> nome_entrada(uint32_t id) override {
    auto p = procura_.atual();
    return p ? p->nome_entrada(id) : std::nullopt;
  }
  std::optional<std::u16string> nome_saida(uint32_t id) override {
    auto p = procura_.atual();
    return p ? p->nome_saida(id) : std::nullopt;
  }
  std::expected<std::shared_ptr<EntradaMidi>, ErroMidi> abrir_entrada(uint32_t id,
                                                                      RetornoEntradaMidi retorno) override {
    auto p = procura_.atual();
    // The callback is dropped without being called; the caller learns of the absence from the
    // error alone.
    if (!p) return std::unexpected(ErroMidi::nao_existe);
    return p->abrir_entrada(id, std::move(retorno));
  }
  std::expected<std::shared_ptr<SaidaMidi>, ErroMidi> abrir_saida(uint32_t id) override {
    auto p = procura_.atual();
    if (!p) return std::unexpected(ErroMidi::nao_existe);
    return p->abrir_saida(id);
  }

 private:
  Procura<PortasMidi> procura_;
};

using ProcuraX11 = Procura<ServicosX11>;

// False, zero or an empty result can mean that no display is connected, not only that the window
// has no such property.
class JanelasProcuradas final : public Janelas, public FonteJanelas {
 public:
  explicit JanelasProcuradas(std::shared_ptr<ProcuraX11> p) : p_(std::move(p)) {}

  std::vector<Janela> listar() override {
    return com([](Janelas& j) { return j.listar(); }, std::vector<Janela>{});
  }
  std::vector<Janela> filhas(Janela x) override {
    return com([&](Janelas& j) { return j.filhas(x); }, std::vector<Janela>{});
  }
  bool visivel(Janela x) override {
    return com([&](Janelas& j) { return j.visivel(x); }, false);
  }
  bool minimizada(Janela x) override {
    return com([&](Janelas& j) { return j.minimizada(x); }, false);
  }
  std::string titulo(Janela x, size_t n) override {
    return com([&](Janelas& j) { return j.titulo(x, n); }, std::string());
  }
  std::string classe(Janela x, size_t n) override {
    return com([&](Janelas& j) { return j.classe(x, n); }, std::string());
  }
  uint32_t processo(Janela x) override {
    return com([&](Janelas& j) { return j.processo(x); }, 0u);
  }
  std::optional<std::string> executavel(Janela x) override {
    return com([&](Janelas& j) { return j.executavel(x); }, std::optional<std::string>());
  }
  std::optional<Retangulo> area_cliente(Janela x) override {
    return com([&](Janelas& j) { return j.area_cliente(x); }, std::optional<Retangulo>());
  }
  bool postar(Janela x, uint32_t m, uint64_t w, int64_t l) override {
    return com([&](Janelas& j) { return j.postar(x, m, w, l); }, false);
  }
  bool enviar(Janela x, uint32_t m, uint64_t w, int64_t l, std::chrono::milliseconds prazo) override {
    return com([&](Janelas& j) { return j.enviar(x, m, w, l, prazo); }, false);
  }
  bool restaurar(Janela x) override {
    return com([&](Janelas& j) { return j.restaurar(x); }, false);
  }
  bool trazer_para_frente(Janela x) override {
    return com([&](Janelas& j) { return j.trazer_para_frente(x); }, false);
  }
  std::optional<uint32_t> processo_janela_frente() override {
    auto f = fonte();
    return f ? f->processo_janela_frente() : std::nullopt;
  }
  std::vector<JanelaTopo> janelas_topo() override {
    auto f = fonte();
    return f ? f->janelas_topo() : std::vector<JanelaTopo>{};
  }

 private:
  template <typename F, typename R>
  R com(F f, R nada) {
    // The local shared_ptr holds this set of services until f returns, even if the search switches
    // to another meanwhile. R comes from nada alone, which is why callers spell out its type, as
    // with 0u for a process id.
    auto x = p_->atual();
    return x && x->janelas ? f(*x->janelas) : nada;
  }
  // Null without a display, and also when the windows object does not implement FonteJanelas. The
  // cast pointer shares ownership of that object, so it stays valid after x is released.
  std::shared_ptr<FonteJanelas> fonte() {
    auto x = p_->atual();
    return x ? std::dynamic_pointer_cast<FonteJanelas>(x->janelas) : nullptr;
  }
  std::shared_ptr<ProcuraX11> p_;
};

class TecladoProcurado final : public Teclado {
 public:
  explicit TecladoProcurado(std::shared_ptr<ProcuraX11> p) : p_(std::move(p)) {}
  size_t enviar(std::span<const EventoTecla> eventos) override {
    auto x = p_->atual();
    // The keyboard can be missing on an open display, as when XTEST is absent; then no event
    // counts as sent.
    return x && x->teclado ? x->teclado->enviar(eventos) : 0;
  }

 private:
  std::shared_ptr<ProcuraX11> p_;
};

std::shared_ptr<Midia> midia_procurada(std::function<std::shared_ptr<Midia>()> abrir, std::function<bool(Midia&)> viva,
                                       std::filesystem::path soquete) {
  return std::make_shared<MidiaProcurada>(Procura<Midia>::Passos{
      .abrir = std::move(abrir),
      .viva = std::move(viva),
      .servico = "mídia",
      .ausente = "nenhum barramento de sessão respondeu; procurando",
      .perdido = {},  // the bus connection says so itself
      .caminho = std::move(soquete),
  });
}

}  // namespace

// A null and an empty string both count as not set. With no address, a folder of /run/user/1000
// gives /run/user/1000/bus.
std::filesystem::path soquete_sessao(const char* endereco, const char* pasta_execucao) {
  if (!endereco || !*endereco)
    return pasta_execucao && *pasta_execucao ? std::filesystem::path(pasta_execucao) / "bus" : std::filesystem::path();
  std::string_view a(endereco);
  if (!a.starts_with("unix:") || a.find(';') != std::string_view::npos) return {};
  a.remove_prefix(5);
  // Goes through the comma-separated pairs: in "unix:guid=ab,path=/tmp/b" the first pass skips
  // guid=ab and the second returns /tmp/b.
  while (!a.empty()) {
    const auto fim = a.find(',');
    const std::string_view par = a.substr(0, fim);
    // An escaped path is left to the back-off rather than unescaped here.
    if (par.starts_with("path=") && par.find('%') == std::string_view::npos) {
      // The first unescaped path= decides: a relative one gives an empty path, without looking at
      // later pairs.
      const std::filesystem::path p(par.substr(5));
      return p.is_absolute() ? p : std::filesystem::path();
    }
    // Must come before the step below: npos + 1 wraps to 0, which would remove nothing and loop
    // forever.
    if (fim == std::string_view::npos) break;
    a.remove_prefix(fim + 1);
  }
  return {};
}

std::shared_ptr<Midia> midia_mpris_procurada(std::shared_ptr<NomesApps> nomes) {
  // The environment is read once, here; later attempts keep watching the same socket path.
  return midia_procurada(
      [nomes = std::move(nomes)] {
        OpcoesMpris o;
        // Copied rather than moved, since the search may open the bus again after a loss and needs
        // the names each time.
        o.nomes = nomes;
        auto m = criar_midia_mpris(o);
        if (m) std::fprintf(stderr, "mídia: tocadores MPRIS do barramento de sessão\n");
        return m;
      },
      [](Midia& m) { return mpris_conectada(m); },
      soquete_sessao(std::getenv("DBUS_SESSION_BUS_ADDRESS"), std::getenv("XDG_RUNTIME_DIR")));
}

std::shared_ptr<PortasMidi> portas_midi_procuradas(std::function<std::shared_ptr<PortasMidi>()> abrir,
                                                   std::filesystem::path dispositivo) {
  // No viva step is given, so the search has no test of its own for ports that stopped answering.
  return std::make_shared<PortasProcuradas>(Procura<PortasMidi>::Passos{
      .abrir = std::move(abrir),
      .servico = "midi",
      .ausente = "nenhum sequenciador ALSA; procurando",
      .perdido = {},
      .caminho = std::move(dispositivo),
  });
}

ServicosX11 x11_procurado(const std::string& tela, std::chrono::milliseconds prazo) {
  // The opening step captures the display's name by value because it runs on later attempts, after
  // the caller's string may be gone.
  auto p = std::make_shared<ProcuraX11>(ProcuraX11::Passos{
      .abrir = [tela]() -> std::shared_ptr<ServicosX11> {
        auto x = criar_servicos_x11(tela);
        if (!x) return nullptr;
        std::fprintf(stderr, "janelas e teclas: X11 %s%s\n", x->tela.c_str(), x->teclado ? "" : " (sem XTEST)");
        return std::make_shared<ServicosX11>(std::move(*x));
      },
      .viva = [](ServicosX11& x) { return !x.viva || x.viva(); },
      .servico = "janelas e teclas",
      .ausente = "a tela X11 " + tela + " não abriu; procurando",
      .perdido = {},  // the connection says so itself
  });
  ServicosX11 s;
  s.tela = tela;
  auto primeira = p->aguardar(prazo);
  // Taken from the first connection and never replaced. If the display opens after prazo, the hot
  // keys stay empty and the key state stays null, while windows and keys start to work.
  s.atalhos = primeira ? primeira->atalhos : atalhos_vazios();
  s.estado_teclas = primeira ? primeira->estado_teclas : nullptr;
  s.janelas = std::make_shared<JanelasProcuradas>(p);
  s.teclado = std::make_shared<TecladoProcurado>(p);
  // This closure and the two wrappers each share ownership of the search, which therefore outlives
  // this call for as long as one of them is kept.
  s.viva = [p] { return p->atual() != nullptr; };
  return s;
}

}  // namespace plataforma::nativo
