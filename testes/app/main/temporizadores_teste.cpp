/*
 * Drives the microphone read, the widget feeder, the View mode toggle and the bar state directly,
 * with no real timer or window behind them. Each test builds an EstadoApp over a temporary machine
 * and replaces the surrounding hooks with lambdas that count calls or hand out scripted values.
 * Effects are then read from those counters and from the shared state, chiefly its `alterado` flag
 * and `fila_ui`. A test that expects the flag to rise twice lowers it in between.
 */
#include <gtest/gtest.h>

#include <deque>

#include "app/janela/raiz_gravadora.h"
#include "app/main/temporizadores.h"
#include "testes/apoio/maquina_temporaria.h"

namespace {

using app::main::LeituraMicrofone;
using controlador::TipoEventoUi;
using json::Valor;

// The controller starts from an empty settings object. Lowering `alterado` last matters: a true
// seen later must come from the call under test, not from the start-up.
std::shared_ptr<app::main::EstadoApp> estado_em(apoio::MaquinaTemporaria& m) {
  auto e = std::make_shared<app::main::EstadoApp>(
      std::move(controlador::montar(m.sistema(), Valor::object(), [] {}).controlador));
  e->emprestar_mut()->alterado = false;
  return e;
}

TEST(Microfone, QuandoALeituraContaComoMudanca) {
  struct Caso {
    LeituraMicrofone antes;
    uint32_t nivel;
    uint8_t mudo;
    bool mudou;
  };
  // In `mudo`, 0 and 1 are known states and 2 means unavailable. A difference in level or state
  // counts, except when both readings are 2: 50 to 90 is then no change.
  const Caso casos[] = {
      {{50, 0}, 50, 0, false}, {{50, 0}, 51, 0, true},
      {{50, 0}, 50, 1, true},  {{50, 0}, 50, 2, true},   // unplugged after a known state
      {{50, 2}, 50, 0, true},  {{50, 2}, 90, 2, false},  // both unavailable: the level means nothing
  };
  for (const auto& c : casos) {
    // microfone_mudou takes the reading by reference and stores the new one whatever it answers:
    // for {50, 2} against 90, 2 it returns false, yet u.nivel must end at 90.
    LeituraMicrofone u = c.antes;
    EXPECT_EQ(app::main::microfone_mudou(u, c.nivel, c.mudo), c.mudou) << c.antes.nivel << "/" << int(c.antes.mudo);
    EXPECT_EQ(u.nivel, c.nivel);
    EXPECT_EQ(u.mudo, c.mudo);
  }
}

TEST(Microfone, SoNasPaginasInicioEMicrofoneDaJanelaMostrada) {
  apoio::MaquinaTemporaria m;
  app::main::ContextoMicrofone ctx;
  ctx.estado = estado_em(m);
  bool mostrada = true;
  int pagina = 1, passos = 0;
  ctx.janela_mostrada = [&] { return mostrada; };
  ctx.pagina = [&] { return pagina; };
  ctx.atualizar = [&] { ++passos; };
  app::main::ler_microfone(ctx);  // Aplicativos: nothing at all
  EXPECT_EQ(ctx.ultima.mudo, 2);
  EXPECT_EQ(passos, 0);
  pagina = 2;
  app::main::ler_microfone(ctx);  // the default machine's microphone: a known state after "unknown"
  EXPECT_NE(ctx.ultima.mudo, 2);
  EXPECT_EQ(passos, 1);
  EXPECT_TRUE(ctx.estado->emprestar()->alterado);
  app::main::ler_microfone(ctx);
  EXPECT_EQ(passos, 1);  // unchanged
  mostrada = false;
  // Forgetting the last reading would make a real read count as a change and bring `passos` to 2,
  // so staying at 1 shows that nothing was read.
  ctx.ultima = {};
  app::main::ler_microfone(ctx);
  EXPECT_EQ(passos, 1);
}

// Nothing fires on its own: the tests call enviar() where a tick would. `inicios` keeps each
// interval in order, which tells a timer started again from one left running.
struct TimerGravador final : app::main::TimerUi {
  bool rodando = false;
  std::vector<int> inicios;
  int paradas = 0;
  bool ativo() const override { return rodando; }
  void iniciar(int ms) override {
    rodando = true;
    inicios.push_back(ms);
  }
  void parar() override {
    rodando = false;
    ++paradas;
  }
};

// Member order is binding: `alimentador` is built last from `estado`, `raiz` and `timer`, and
// `estado` from `m`. The hooks hold `this`, so a Widget must stay where it was built.
struct Widget {
  apoio::MaquinaTemporaria m;
  std::shared_ptr<app::main::EstadoApp> estado = estado_em(m);
  app::janela::RaizGravadora raiz;
  TimerGravador timer;
  bool processo = false;
  uint32_t intervalo = 33;
  std::deque<int> resultados;
  int aplicados = 0, passos_agora = 0;
  app::main::AlimentadorWidget alimentador{ganchos(), estado, &raiz, timer, [this] { ++passos_agora; }};
  app::main::EntradasHost ganchos() {
    app::main::EntradasHost g;
    // Hands out one scripted result per run, and 0 when none is left, so tests that script nothing
    // see a host with nothing to report.
    g.passo_host = [this](controlador::Controlador&) {
      if (resultados.empty()) return 0;
      const int r = resultados.front();
      resultados.pop_front();
      return r;
    };
    g.aplicar_config = [this](controlador::Controlador&) { ++aplicados; };
    g.intervalo_ms = [this] { return intervalo; };
    g.ativo = [this] { return processo; };
    return g;
  }
};

TEST(AlimentadorWidget, ReiniciarComecaA33msSoComProcessoEUmaVez) {
  Widget w;
  w.alimentador.reiniciar();  // widget off: the feeder stays stopped
  EXPECT_EQ(w.aplicados, 1);
  EXPECT_TRUE(w.timer.inicios.empty());
  EXPECT_EQ(w.timer.paradas, 1);
  w.processo = true;
  w.alimentador.reiniciar();
  EXPECT_EQ(w.timer.inicios, std::vector<int>{33});
  w.alimentador.reiniciar();  // already running: its interval stays
  EXPECT_EQ(w.timer.inicios, std::vector<int>{33});
  EXPECT_EQ(w.aplicados, 3);
}

TEST(AlimentadorWidget, SegueORitmoDoWidgetComPisoDe4ms) {
  Widget w;
  w.processo = true;
  w.alimentador.reiniciar();
  // 33 differs from 40, so the first enviar() starts the timer again; the second finds 40 already
  // set and leaves it.
  w.intervalo = 40;
  w.alimentador.enviar();
  w.alimentador.enviar();
  EXPECT_EQ(w.timer.inicios, (std::vector<int>{33, 40}));  // re-timed once, not at every run
  w.intervalo = 1;
  w.alimentador.enviar();
  EXPECT_EQ(w.alimentador.intervalo_atual(), 4);
  w.processo = false;  // the widget went away: the feeder stops
  w.alimentador.enviar();
  EXPECT_FALSE(w.timer.rodando);
}

TEST(AlimentadorWidget, ResultadosDoPassoDoHost) {
  Widget w;
  w.processo = true;
  w.resultados = {0, 1, 2};
  w.alimentador.enviar();
  EXPECT_EQ(w.passos_agora, 0);
  EXPECT_FALSE(w.estado->emprestar()->alterado);
  w.alimentador.enviar();  // settings changed: refresh now
  EXPECT_EQ(w.passos_agora, 1);
  EXPECT_TRUE(w.estado->emprestar()->alterado);
  EXPECT_TRUE(w.estado->emprestar()->fila_ui.empty());
  w.alimentador.enviar();  // the widget asked for its settings page
  EXPECT_EQ(w.passos_agora, 2);
  EXPECT_EQ(w.raiz.pagina(), 4);
  EXPECT_EQ(w.raiz.aba_ajustes(), 3);
  EXPECT_EQ(w.raiz.subaba_letra(), 1);
  ASSERT_EQ(w.estado->emprestar()->fila_ui.size(), 1u);
  EXPECT_EQ(w.estado->emprestar()->fila_ui[0].tipo, TipoEventoUi::mostrar);
}

TEST(ModoView, AbreFechaEChamadasAdiadas) {
  apoio::MaquinaTemporaria m;
  auto [tx, rx] = comum::canal<controlador::EventoControlador>();
  app::main::ContextoModoView ctx;
  ctx.notificador = {tx, std::make_shared<const std::function<void()>>([] {})};
  ctx.estado = estado_em(m);
  ctx.tela = std::make_shared<app::vinculo::CelulaTela>();
  std::vector<std::function<void()>> adiados;
  int reinicios = 0, passos = 0, aparos = 0, abertas = 0, vivas = 0;
  ctx.adiar = [&](std::function<void()> f) { adiados.push_back(std::move(f)); };
  ctx.reiniciar_widget = [&] { ++reinicios; };
  ctx.rodar_passo_agora = [&] { ++passos; };
  ctx.aparar_memoria = [&] { ++aparos; };
  app::main::ChamadasModoView chamadas;
  // Plays the View's part: it keeps a copy of the callbacks, and the returned pointer's deleter
  // lowers `vivas`, so 1 means that the instance is still held.
  ctx.abrir = [&](std::shared_ptr<app::main::EstadoApp>, const app::main::ChamadasModoView& ch) {
    ++abertas;
    chamadas = ch;
    ++vivas;
    return std::shared_ptr<void>(new int(0), [&vivas](void* p) {
      --vivas;
      delete static_cast<int*>(p);
    });
  };

  app::main::abrir_modo_view(ctx);
  EXPECT_EQ(abertas, 1);
  EXPECT_EQ(vivas, 1);
  EXPECT_TRUE(ctx.estado->emprestar()->alterado);
  ctx.estado->emprestar_mut()->alterado = false;
  app::main::abrir_modo_view(ctx);  // the second call closes it
  EXPECT_EQ(abertas, 1);
  EXPECT_EQ(vivas, 0);
  EXPECT_TRUE(ctx.estado->emprestar()->alterado);

  app::main::abrir_modo_view(ctx);
  // The callbacks never act inside the View mode's own handler: each is queued.
  chamadas.enviar_comando("proxima");
  const auto ev = rx.tentar_receber();
  ASSERT_TRUE(ev);
  ASSERT_TRUE(std::holds_alternative<controlador::evento::BotaoBarra>(*ev));
  EXPECT_EQ(std::get<controlador::evento::BotaoBarra>(*ev).texto, "proxima");
  ctx.tela->emprestar_mut()->previa.emplace().ajustes = app::main::AjustesPrevia{};
  chamadas.alternar_widget();
  chamadas.apos_ajuste();
  chamadas.fechar();
  // The command above is not among the three: it went straight through the channel.
  EXPECT_EQ(adiados.size(), 3u);
  EXPECT_EQ(vivas, 1);
  // A job must not call ctx.adiar in this loop, since a push_back could reallocate the vector
  // being walked.
  for (auto& f : adiados) f();
  ASSERT_EQ(ctx.estado->emprestar()->fila_ui.size(), 1u);
  EXPECT_EQ(ctx.estado->emprestar()->fila_ui[0].tipo, TipoEventoUi::alternar_widget);
  EXPECT_FALSE(ctx.tela->emprestar()->previa->ajustes);  // the preview reads its documents again
  EXPECT_EQ(reinicios, 1);
  EXPECT_EQ(passos, 3);
  EXPECT_EQ(vivas, 0);  // closed from the queued job
  EXPECT_EQ(aparos, 1);
  EXPECT_FALSE(*ctx.instancia);
}

TEST(EstadoBarra, MidiaETocandoEMicrofone) {
  apoio::MaquinaTemporaria m;
  auto e = estado_em(m);
  const auto sem = app::main::ler_estado_barra(*e->emprestar());
  EXPECT_FALSE(sem.tem_midia);
  EXPECT_FALSE(sem.tocando);
  EXPECT_EQ(sem.microfone, 0);  // the default machine's microphone is not muted
  {
    // The inner block releases the lock before the same media record is read again below.
    auto& midia = *e->emprestar()->midia.midia;
    std::lock_guard g(midia.trava);
    midia.app = "Spotify.exe";
    midia.titulo = "Faixa";
    midia.tocando = true;
  }
  const auto com = app::main::ler_estado_barra(*e->emprestar());
  EXPECT_TRUE(com.tem_midia);
  EXPECT_TRUE(com.tocando);
}

}  // namespace
