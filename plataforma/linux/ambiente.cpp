#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "nucleo/erros/registro.h"
#include "plataforma/linux/equalizador_pipewire.h"
#include "plataforma/linux/filhos_linux.h"
#include "plataforma/linux/fontes_fontconfig.h"
#include "plataforma/linux/kde.h"
#include "plataforma/linux/midi_rtmidi.h"
#include "plataforma/linux/midia_mpris.h"
#include "plataforma/linux/nativo.h"
#include "plataforma/linux/objetos_linux.h"
#include "plataforma/linux/processos_linux.h"
#include "plataforma/linux/procurados.h"
#include "plataforma/linux/pulse.h"
#include "plataforma/linux/recursos_linux.h"
#include "plataforma/linux/rede_posix.h"
#include "plataforma/linux/serial_linux.h"
#include "plataforma/linux/sway.h"
#include "plataforma/linux/vazios.h"
#include "plataforma/linux/x11.h"

namespace plataforma::nativo {

std::optional<std::string> AmbienteNativo::obter(const std::string& nome) const {
  const char* v = std::getenv(nome.c_str());
  if (!v) return std::nullopt;
  return std::string(v);
}

std::string AmbienteNativo::pasta_atual() const {
  std::error_code ec;
  auto p = std::filesystem::current_path(ec);
  return ec ? std::string(".") : p.string();
}

namespace {
// APPDATA keeps its meaning when set; otherwise the XDG config folder stands
// in for it, so that the data folder lands where Linux users expect it.
class AmbienteLinux final : public Ambiente {
 public:
  std::optional<std::string> obter(const std::string& nome) const override {
    auto v = base_.obter(nome);
    if (v || nome != "APPDATA") return v;
    if (auto xdg = base_.obter("XDG_CONFIG_HOME"); xdg && !xdg->empty()) return xdg;
    if (auto home = base_.obter("HOME"); home && !home->empty()) return *home + "/.config";
    return std::nullopt;
  }
  std::string pasta_atual() const override { return base_.pasta_atual(); }

 private:
  AmbienteNativo base_;
};

bool definida(const Ambiente& a, const char* nome) {
  const auto v = a.obter(nome);
  return v && !v->empty();
}

// A Plasma session: KDE_FULL_SESSION, or KDE among XDG_CURRENT_DESKTOP's names.
bool sessao_kde(const Ambiente& a) {
  if (definida(a, "KDE_FULL_SESSION")) return true;
  const std::string lista = a.obter("XDG_CURRENT_DESKTOP").value_or("");
  for (size_t i = 0; i <= lista.size();) {
    const size_t fim = std::min(lista.find(':', i), lista.size());
    if (lista.compare(i, fim - i, "KDE") == 0) return true;
    i = fim + 1;
  }
  return false;
}

// The X display's windows, hot keys and synthetic keys, from when it opens;
// none at all without a display. On a Wayland session X sees only the
// XWayland windows: the hot keys and the window in front come from the
// compositor where it offers a way (sway's IPC, Plasma's kglobalaccel and
// KWin's scripting), and otherwise the log says that they work only while an
// X11 window is in front.
void escolher_janelas(Sistema& s) {
  const auto tela = s.ambiente->obter("DISPLAY");
  const bool wayland = definida(*s.ambiente, "WAYLAND_DISPLAY") || s.ambiente->obter("XDG_SESSION_TYPE") == "wayland";
  std::shared_ptr<FonteJanelas> fonte_x11;
  if (!tela || tela->empty()) {
    s.janelas = janelas_vazias();
    s.atalhos = atalhos_vazios();
    s.teclado = teclado_vazio();
  } else {
    // A local display opens in milliseconds; the hot keys need it now.
    auto x = x11_procurado(*tela, std::chrono::milliseconds(500));
    fonte_x11 = std::dynamic_pointer_cast<FonteJanelas>(x.janelas);
    s.processos = std::make_shared<ProcessosLinux>(nullptr, true, fonte_x11);
    s.janelas = std::move(x.janelas);
    s.atalhos = std::move(x.atalhos);
    s.teclado = std::move(x.teclado);
    s.estado_teclas = std::move(x.estado_teclas);
  }
  if (wayland && definida(*s.ambiente, "SWAYSOCK")) {
    if (auto w = sway::criar_servicos_sway(*s.ambiente->obter("SWAYSOCK"), fonte_x11)) {
      s.atalhos = std::move(w->atalhos);
      s.processos = std::make_shared<ProcessosLinux>(nullptr, true, std::move(w->frente));
      std::fprintf(stderr, "atalhos e janela em foco: IPC do sway\n");
      return;
    }
  }
  if (wayland && sessao_kde(*s.ambiente)) {
    if (auto k = kde::criar_servicos_kde("", s.ambiente->obter("XDG_RUNTIME_DIR").value_or(""), fonte_x11)) {
      s.atalhos = std::move(k->atalhos);
      if (k->frente) {
        s.processos = std::make_shared<ProcessosLinux>(nullptr, true, std::move(k->frente));
        std::fprintf(stderr, "atalhos e janela em foco: kglobalaccel e KWin\n");
      } else {
        std::fprintf(stderr, "atalhos: kglobalaccel; janela em foco: só janelas X11 (o KWin recusou o script)\n");
      }
      return;
    }
  }
  if (!tela || tela->empty()) {
    std::fprintf(stderr, wayland ? "janelas e teclas: nenhuma (Wayland sem X11)\n"
                                 : "janelas e teclas: nenhuma (nenhuma tela X11)\n");
    return;
  }
  if (wayland) {
    std::fprintf(stderr, "%s\n", aviso_wayland_so_x11);
    erros::anotar(s, aviso_wayland_so_x11);
  }
}

// The sequencer's ports, from when one opens.
std::shared_ptr<PortasMidi> abrir_midi() {
  auto p = criar_portas_midi();
  if (p) std::fprintf(stderr, "midi: sequenciador ALSA\n");
  return p;
}
}  // namespace

Sistema criar_sistema_basico() {
  Sistema s;
  s.relogio = std::make_shared<RelogioNativo>();
  s.ambiente = std::make_shared<AmbienteLinux>();
  s.arquivos = std::make_shared<ArquivosNativos>();
  s.fontes = criar_fontes_fontconfig();
  s.textos = textos_linux();
  return s;
}

Sistema criar_sistema_local() {
  Sistema s = criar_sistema_basico();
  s.rede = criar_rede();
  // Sessions and windows carry this machine's process ids: every process is
  // asked of /proc.
  s.processos = std::make_shared<ProcessosLinux>(nullptr, true);
  s.objetos = std::make_shared<ObjetosLinux>();
  s.inicializacao = std::make_shared<InicializacaoLinux>(s.ambiente);
  s.serial = std::make_shared<SerialLinux>();
  s.filhos = std::make_shared<ProcessosFilhosLinux>();
  return s;
}

void conectar_servicos(Sistema& s) {
  OpcoesPulse opcoes;
  opcoes.nomes = std::make_shared<NomesApps>();
  auto p = procurar_servicos_pulse(opcoes);
  s.audio = std::move(p.audio);
  s.politica_audio = std::move(p.politica);
  s.captura = std::move(p.captura);
  s.som = std::move(p.som);
  s.midia = midia_mpris_procurada(opcoes.nomes);
  // A machine without sound hardware has no sequencer node until a module
  // or a USB device brings one.
  s.midi = portas_midi_procuradas(&abrir_midi, "/dev/snd/seq");
  // The programs of its streams and players are named and drawn as the
  // desktop does.
  s.recursos_exe = std::make_shared<RecursosExeLinux>(opcoes.nomes);
  escolher_janelas(s);
  if (s.midia && s.teclado) s.teclado = teclado_com_midia(s.midia, s.teclado);
  // Nothing here answers for what only Windows has.
  s.registro = registro_vazio();
  s.automacao = automacao_vazia();
  s.barra_tarefas = barra_tarefas_vazia();
  // The system equalizer is PipeWire's.
  s.equalizador = criar_equalizador_pipewire();
}

Sistema criar_sistema() {
  Sistema s = criar_sistema_local();
  conectar_servicos(s);
  return s;
}

}  // namespace plataforma::nativo
