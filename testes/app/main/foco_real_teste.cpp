// The "App em foco" channel over a private X display and a private sound
// server: the window in front belongs to a playing process, or to a child
// of one; the knob never reads that stream's volume, and one wheel notch
// moves the stream to one step below the knob.
#include <gtest/gtest.h>

// After gtest: Xlib defines macros (None, Bool) that gtest's names would meet.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <dirent.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "app/main/roda_ui.h"
#include "nucleo/audio/motor.h"
#include "nucleo/controlador/alvos.h"
#include "nucleo/controlador/canais.h"
#include "nucleo/controlador/tique.h"
#include "plataforma/linux/processos_linux.h"
#include "plataforma/linux/pulse.h"
#include "plataforma/linux/pulse_conexao.h"
#include "plataforma/linux/x11.h"
#include "testes/apoio/esperar.h"
#include "testes/apoio/lancar.h"
#include "testes/apoio/maquina_temporaria.h"
#include "testes/apoio/servidor_pulse.h"
#include "testes/apoio/tela_x11.h"

namespace {

using namespace std::chrono_literals;

// A child process of `pai`, found in /proc; 0 when there is none yet.
pid_t filho_de(pid_t pai) {
  pid_t r = 0;
  DIR* d = ::opendir("/proc");
  while (dirent* e = d ? ::readdir(d) : nullptr) {
    std::ifstream f(std::string("/proc/") + e->d_name + "/stat");
    std::string linha;
    if (!std::getline(f, linha) || linha.rfind(')') == std::string::npos) continue;
    if (std::atoi(linha.c_str() + linha.rfind(')') + 4) == pai) r = std::atoi(e->d_name);
  }
  if (d) ::closedir(d);
  return r;
}

struct TimerParado final : app::main::TimerUi {
  bool rodando = false;
  bool ativo() const override { return rodando; }
  void iniciar(int) override { rodando = true; }
  void parar() override { rodando = false; }
};

class FocoReal : public testing::Test {
 protected:
  void SetUp() override {
    if (!apoio::TelaX11::existe()) GTEST_SKIP() << "sem Xvfb (pacote xvfb)";
    if (!apoio::ServidorPulse::existe())
      GTEST_SKIP() << "sem pulseaudio e pacat (pacotes pulseaudio, pulseaudio-utils)";
    ASSERT_TRUE(tela.iniciar());
    ASSERT_TRUE(servidor.iniciar());
    d = XOpenDisplay(tela.nome().c_str());
    ASSERT_TRUE(d);

    plataforma::nativo::OpcoesPulse o;
    o.servidor = servidor.endereco();
    auto pulse = plataforma::nativo::criar_servicos_pulse(o);
    ASSERT_TRUE(pulse);
    auto x = plataforma::nativo::criar_servicos_x11(tela.nome());
    ASSERT_TRUE(x);
    auto s = m.sistema();
    s.audio = pulse->audio;
    s.politica_audio = pulse->politica;
    s.janelas = x->janelas;
    s.processos = std::make_shared<plataforma::nativo::ProcessosLinux>(
        nullptr, true, std::dynamic_pointer_cast<plataforma::nativo::FonteJanelas>(x->janelas));
    auto cfg = json::Valor::object();
    cfg["canais"] = json::Valor::array({"foco", "master", "mic", "nenhum"});
    ctx.estado = std::make_shared<app::main::EstadoApp>(std::move(controlador::montar(s, cfg, [] {}).controlador));
    ctx.definir_valor_canal = [this](int32_t i, int64_t v) {
      auto c = ctx.estado->emprestar_mut();
      controlador::definir_pot(*c, static_cast<std::size_t>(i), v, 0);
      controlador::tique(*c);
    };
    ctx.suavizacao = &timer;
  }
  void TearDown() override {
    if (d) XCloseDisplay(d);
  }

  // The window in front, of process `pid`, as the window manager says.
  void em_frente(pid_t pid) {
    const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 200, 100, 0, 0, 0);
    const long p = pid;
    XChangeProperty(d, w, XInternAtom(d, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&p), 1);
    XMapWindow(d, w);
    const long a = static_cast<long>(w);
    XChangeProperty(d, DefaultRootWindow(d), XInternAtom(d, "_NET_ACTIVE_WINDOW", False), XA_WINDOW, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&a), 1);
    XSync(d, False);
  }
  // The stream of `pid` on the server: its index, its raw volume (-1: none).
  std::optional<nlohmann::json> fluxo(pid_t pid) {
    auto j = nlohmann::json::parse(servidor.pactl("-f json list sink-inputs"), nullptr, false);
    if (j.is_array())
      for (const auto& f : j)
        if (f["properties"].value("application.process.id", "") == std::to_string(pid)) return f;
    return std::nullopt;
  }
  int fluxo_de(pid_t pid) { return fluxo(pid) ? (*fluxo(pid))["index"].get<int>() : -1; }
  int64_t volume_de(pid_t pid) {
    const auto f = fluxo(pid);
    return f ? (*f)["volume"].begin()->at("value").get<int64_t>() : -1;
  }
  std::optional<int32_t> knob() {
    auto c = ctx.estado->emprestar_mut();
    audio::atualizar_sessoes(c->motor);
    controlador::atualizar_volumes(*c);
    return c->pots[0].valor;
  }

  apoio::TelaX11 tela;
  apoio::ServidorPulse servidor;
  apoio::MaquinaTemporaria m;
  Display* d = nullptr;
  TimerParado timer;
  app::main::ContextoRoda ctx;
};

TEST_F(FocoReal, KnobNaoLeOVolumeDoAppEmFocoEUmEntalheOMoveAPartirDoKnob) {
  const std::string pacat = "exec /usr/bin/pacat --server=" + servidor.endereco() +
                            " --playback --device=saida_a --raw --format=s16le --rate=48000 --channels=1 < /dev/zero";
  const struct {
    const char* nome;
    bool janela_do_filho;  // a shell that starts a helper, then becomes the player
    int percentual;
  } casos[] = {{"janela do próprio tocador", false, 70}, {"janela de um filho do tocador", true, 40}};
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    const pid_t tocador = apoio::lancar({"/bin/sh", "-c", (caso.janela_do_filho ? "/bin/sleep 60 & " : "") + pacat},
                                        {"PATH=/usr/bin:/bin"});
    ASSERT_GT(tocador, 0);
    pid_t janela = tocador;
    if (caso.janela_do_filho) {
      ASSERT_TRUE(apoio::ate([&] { return (janela = filho_de(tocador)) > 0; }));
    }
    int indice = -1;
    ASSERT_TRUE(apoio::ate([&] { return (indice = fluxo_de(tocador)) >= 0; }));
    constexpr int32_t antes = 30;
    ctx.estado->emprestar_mut()->pots[0].valor = antes;
    servidor.pactl("set-sink-input-volume " + std::to_string(indice) + " " + std::to_string(caso.percentual) + "%");
    em_frente(janela);
    {
      auto c = ctx.estado->emprestar_mut();
      ASSERT_TRUE(apoio::ate([&] {
        audio::atualizar_sessoes(c->motor);
        const auto foco = controlador::app_em_foco(*c);
        return std::any_of(c->motor.sessoes.begin(), c->motor.sessoes.end(),
                           [&](const audio::SessaoApp& s) { return s.pid == uint32_t(tocador) && s.nome == foco; });
      }));
    }

    // The stream's own volume is not the knob's: the knob stays where it was.
    EXPECT_EQ(knob(), antes);

    // One notch down moves the stream one step of three below the knob.
    app::main::volume_pela_roda(ctx, 0, -1.0f);
    for (int i = 0; i < 40 && timer.rodando; ++i) app::main::passo_suavizacao(ctx);
    const auto alvo =
        static_cast<int64_t>(plataforma::nativo::pulse::volume_de(static_cast<float>(antes - 3) / 127.0f));
    EXPECT_TRUE(apoio::ate([&] { return std::abs(volume_de(tocador) - alvo) <= 2; }))
        << volume_de(tocador) << " " << alvo;

    ::kill(tocador, SIGKILL);
    ::waitpid(tocador, nullptr, 0);
    if (janela != tocador) ::kill(janela, SIGKILL);
  }
}

}  // namespace
