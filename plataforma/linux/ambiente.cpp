#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "plataforma/linux/filhos_linux.h"
#include "plataforma/linux/fontes_fontconfig.h"
#include "plataforma/linux/midi_rtmidi.h"
#include "plataforma/linux/midia_mpris.h"
#include "plataforma/linux/nativo.h"
#include "plataforma/linux/objetos_linux.h"
#include "plataforma/linux/processos_linux.h"
#include "plataforma/linux/pulse.h"
#include "plataforma/linux/recursos_linux.h"
#include "plataforma/linux/rede_posix.h"
#include "plataforma/linux/serial_linux.h"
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

bool maquina_simulada(const Sistema& s) {
  auto m = s.ambiente->obter("PRAVEX_MAQUINA");
  return m && *m == "simulada";
}

// The sound server's services when one answers, unless the simulated machine
// is asked for; one line on standard error says which.
void escolher_audio(Sistema& s) {
  if (maquina_simulada(s)) {
    std::fprintf(stderr, "áudio: máquina simulada (PRAVEX_MAQUINA=simulada)\n");
    return;
  }
  OpcoesPulse opcoes;
  opcoes.nomes = std::make_shared<NomesApps>();
  auto p = criar_servicos_pulse(opcoes);
  if (!p) {
    std::fprintf(stderr, "áudio: máquina simulada (nenhum servidor de som respondeu)\n");
    return;
  }
  std::fprintf(stderr, "áudio: servidor de som %s\n", p->servidor.c_str());
  s.audio = std::move(p->audio);
  s.politica_audio = std::move(p->politica);
  s.captura = std::move(p->captura);
  s.som = std::move(p->som);
  // Its streams' programs are named and drawn as the desktop does.
  s.recursos_exe = std::make_shared<RecursosExeLinux>(opcoes.nomes);
  // Sessions carry this machine's process ids: every process is asked of /proc.
  s.processos = std::make_shared<ProcessosLinux>(nullptr, true);
}

// The players of the session bus when one answers; one line says which.
void escolher_midia(Sistema& s) {
  if (maquina_simulada(s)) {
    std::fprintf(stderr, "mídia: máquina simulada (PRAVEX_MAQUINA=simulada)\n");
    return;
  }
  s.midia = criar_midia_mpris();
  std::fprintf(stderr, s.midia ? "mídia: tocadores MPRIS do barramento de sessão\n"
                               : "mídia: máquina simulada (nenhum barramento de sessão respondeu)\n");
}

// The X display's windows, hot keys and synthetic keys when one opens. On
// Wayland without X11 nothing can see other programs' windows or take keys
// for the whole desktop, so the simulated ones stay and the log says why.
void escolher_janelas(Sistema& s) {
  if (maquina_simulada(s)) {
    std::fprintf(stderr, "janelas e teclas: máquina simulada (PRAVEX_MAQUINA=simulada)\n");
    return;
  }
  const auto tela = s.ambiente->obter("DISPLAY");
  if (!tela || tela->empty()) {
    const bool wayland = s.ambiente->obter("WAYLAND_DISPLAY").has_value();
    std::fprintf(stderr, wayland ? "janelas e teclas: máquina simulada (Wayland sem X11)\n"
                                 : "janelas e teclas: máquina simulada (nenhuma tela X11)\n");
    return;
  }
  auto x = criar_servicos_x11(*tela);
  if (!x) {
    std::fprintf(stderr, "janelas e teclas: máquina simulada (a tela X11 %s não abriu)\n", tela->c_str());
    return;
  }
  std::fprintf(stderr, "janelas e teclas: X11 %s%s\n", x->tela.c_str(),
               x->teclado ? "" : " (sem XTEST: teclas sintéticas simuladas)");
  s.processos = std::make_shared<ProcessosLinux>(nullptr, true, std::dynamic_pointer_cast<FonteJanelas>(x->janelas));
  s.janelas = std::move(x->janelas);
  s.atalhos = std::move(x->atalhos);
  s.teclado = std::move(x->teclado);
}
}  // namespace

Sistema criar_sistema_basico() {
  Sistema s;
  s.relogio = std::make_shared<RelogioNativo>();
  s.ambiente = std::make_shared<AmbienteLinux>();
  s.arquivos = std::make_shared<ArquivosNativos>();
  s.fontes = criar_fontes_fontconfig();
  return s;
}

Sistema criar_sistema() {
  Sistema s = criar_sistema_basico();
  s.rede = criar_rede();
  s.processos = std::make_shared<ProcessosLinux>();
  s.objetos = std::make_shared<ObjetosLinux>();
  s.inicializacao = std::make_shared<InicializacaoLinux>(s.ambiente);
  s.midi = criar_portas_midi();
  s.serial = std::make_shared<SerialLinux>();
  s.filhos = std::make_shared<ProcessosFilhosLinux>();
  escolher_audio(s);
  escolher_midia(s);
  escolher_janelas(s);
  return s;
}

}  // namespace plataforma::nativo
