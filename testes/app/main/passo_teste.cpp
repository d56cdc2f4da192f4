/*
 * Runs the main tick and its helpers without a window, in virtual time. Each Tick joins a
 * controller on a temporary machine to a recording interface; a test sets state or queues an
 * event, calls passo, then reads two logs: feito for what was asked of the interface and chamadas
 * for the controller hooks. Both keep the order of the calls, which checks depend on. Time moves
 * only when a test advances the clock, so frame limits and timers come out exactly. Separate tests
 * cover the merged wake-ups and the MIDI forwarding thread, and these use real threads.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <algorithm>
#include <atomic>
#include <thread>

#include "app/main/acordar.h"
#include "app/main/guarda_tempo.h"
#include "app/main/passo.h"
#include "nucleo/comum/caminho.h"
#include "nucleo/config/pasta.h"
#include "nucleo/controlador/tempo.h"
#include "nucleo/json/escrita.h"
#include "nucleo/midi/encaminhador.h"
#include "testes/apoio/maquina_temporaria.h"

namespace {

using namespace std::chrono_literals;
using app::main::ContextoPasso;
using controlador::EventoUi;
using controlador::TipoEventoUi;

// Records what the tick asks of the window, the tray and the process.
struct UiGravadora final : app::main::InterfacePasso {
  bool visivel = true, nossa_frente = true, tem_bandeja = true;
  int pagina_atual = 0;
  std::vector<std::string> feito;
  // Holds the last delay asked for, and stays empty if the tick never arms the timer.
  std::optional<std::chrono::nanoseconds> armado;
  bool janela_visivel() override { return visivel; }
  int pagina() override { return pagina_atual; }
  void definir_pagina(int p) override {
    pagina_atual = p;
    feito.push_back("pagina " + std::to_string(p));
  }
  bool frente_eh_nossa() override { return nossa_frente; }
  void mostrar_janela() override {
    visivel = true;
    feito.push_back("mostrar");
  }
  void esconder_janela() override {
    visivel = false;
    feito.push_back("esconder");
  }
  double fator_escala() override { return 1.5; }
  void atualizar_tela(controlador::Controlador&) override { feito.push_back("atualizar"); }
  // A missing value is recorded as -1, and the scale is cut to three characters, so 1.500000 reads
  // 1.5.
  void disparar_mostrador(controlador::Controlador&, const std::string& alvo, std::optional<int32_t> valor, bool mudo,
                          double escala) override {
    feito.push_back("mostrador " + alvo + " " + std::to_string(valor.value_or(-1)) + (mudo ? " mudo" : "") + " " +
                    std::to_string(escala).substr(0, 3));
  }
  bool balao(const std::string& t, const std::string& x) override {
    if (!tem_bandeja) return false;
    feito.push_back("balao " + t + "/" + x);
    return true;
  }
  void caixa(int tipo, const std::string& texto) override {
    feito.push_back("caixa " + std::to_string(tipo) + " " + texto);
  }
  void caixa_ouvir_microfone() override { feito.push_back("caixa ouvir"); }
  void reiniciar_widget() override { feito.push_back("reiniciar widget"); }
  void armar_timer(std::chrono::nanoseconds a) override { armado = a; }
  void encerrar_processo(int codigo) override { feito.push_back("encerrar " + std::to_string(codigo)); }
};

// Holds everything one tick needs. ctx points at ui and the hooks capture this, so a Tick must
// stay where it was built: a copy or move would still refer to the first one. Members go in
// reverse order, so ctx lets go of the controller's state before the machine it was built on is
// destroyed.
struct Tick {
  apoio::MaquinaTemporaria m;
  UiGravadora ui;
  ContextoPasso ctx;
  std::vector<std::string> chamadas;
  Tick() {
    ctx.estado = std::make_shared<app::main::EstadoApp>(
        std::move(controlador::montar(m.sistema(), config::Configuracao::object(), [] {}).controlador));
    ctx.ui = &ui;
    ctx.entradas.tique = [this](controlador::Controlador&) { chamadas.push_back("tique"); };
    ctx.entradas.encerrar = [this](controlador::Controlador&) { chamadas.push_back("encerrar"); };
    ctx.entradas.desligar_ouvir_microfone = [this](controlador::Controlador&) { chamadas.push_back("desligar ouvir"); };
    ctx.entradas.alvo_canal = [](const controlador::Controlador&, std::size_t i) {
      return "canal" + std::to_string(i);
    };
    ctx.entradas.canal_mudo = [](const controlador::Controlador& c, std::size_t i) { return c.pots[i].mudo; };
    // Cleared so that a refresh in the log can only come from a change the test makes.
    ctx.estado->emprestar_mut()->alterado = false;
  }
  controlador::Controlador& c() { return const_cast<controlador::Controlador&>(*ctx.estado->emprestar()); }
  void evento(TipoEventoUi tipo, std::string titulo = {}, std::string texto = {}, std::string pagina = {}) {
    ctx.estado->emprestar_mut()->fila_ui.push_back({tipo, std::move(titulo), std::move(texto), std::move(pagina)});
  }
  void passo() { app::main::passo_principal(ctx); }
};

TEST(Despertar, DezDespertaresDeVariasThreadsRodamUmPasso) {
  int passos = 0;
  auto passo = std::make_shared<const std::function<void()>>([&] {
    ++passos;
    // A wake-up while the tick runs asks for one more run after it.
    if (passos == 1) app::main::acordar_interface();
  });
  app::main::instalar_passo(passo);
  // Five threads ask twice each; the ten requests must merge into one run on the UI thread.
  std::vector<std::thread> threads;
  for (int t = 0; t < 5; ++t)
    threads.emplace_back([] {
      for (int i = 0; i < 2; ++i) app::main::acordar_interface();
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(passos, 0);  // nothing runs until the UI thread gets to it
  QCoreApplication::processEvents();
  EXPECT_EQ(passos, 1);
  // The wake-up made from inside the first run was not lost and did not run nested: it takes a
  // round of its own. The third round shows that nothing is left over.
  QCoreApplication::processEvents();
  EXPECT_EQ(passos, 2);
  QCoreApplication::processEvents();
  EXPECT_EQ(passos, 2);
  // passo captures the local counter by reference, so it is uninstalled before the counter goes.
  app::main::instalar_passo(nullptr);
}

TEST(PassoPrincipal, RearmaPelaTarefaMaisCedoComPisoDe1ms) {
  struct Caso {
    const char* nome;
    std::vector<std::chrono::nanoseconds> vencem;  // from now; negative is overdue
    std::optional<std::chrono::nanoseconds> armado;
  };
  // A delay under 1 ms is raised to it, overdue ones included, so the timer is never armed with
  // zero or a negative time. With tasks at 2 s and 1.5 s, the nearer one counts even though it is
  // listed second.
  const std::vector<Caso> casos = {
      {"sem_tarefas", {}, std::nullopt},
      {"em_0_3ms", {300us}, 1ms},
      {"atrasada", {-2s}, 1ms},
      {"exatamente_1ms", {1ms}, 1ms},
      {"a_mais_cedo_vence", {2s, 1500ms}, 1500ms},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    Tick t;
    // Moves well past zero, since the overdue case subtracts 2 s and the deadline is stored in
    // unsigned seconds.
    t.m.maquina().relogio().avancar(10s);
    const auto agora = t.m.sistema().relogio->monotonico();
    for (auto v : caso.vencem) {
      // The deadline is summed in nanoseconds, then split: 10 s plus 1500 ms gives 11 s and
      // 500,000,000 ns.
      const int64_t ns = static_cast<int64_t>(agora.segundos) * 1'000'000'000 + agora.nanos + v.count();
      t.c().agenda.tarefas.push_back(
          {{static_cast<uint64_t>(ns / 1'000'000'000), static_cast<uint32_t>(ns % 1'000'000'000)},
           controlador::TipoTarefa::nada,
           0});
    }
    t.passo();
    EXPECT_EQ(t.ui.armado, caso.armado);
    EXPECT_EQ(t.chamadas.front(), "tique");
  }
}

// The watch and the tick's timer share a wake-up only when close, and then
// never before the task is due.
TEST(PassoPrincipal, VigiaETimerDoPassoNumSoDespertar) {
  using app::main::Despertares;
  struct Caso {
    const char* nome;
    int vigia, passo;
    std::optional<Despertares> unidos;
  };
  // Every row fits one rule: the two join when they lie within 5% of passo. The first joint value
  // is the later of vigia and passo + 1, and the second is 1 more. So 960 against 1000 waits until
  // 1001, while 1051 is 51 away, over the limit of 50. For passo = 100 the limit is 5, so 103
  // joins and 106 does not.
  const std::vector<Caso> casos = {
      {"longe", 1000, 2000, std::nullopt},
      {"vigia_logo_depois", 1005, 1000, Despertares{1005, 1006}},
      {"vigia_1ms_depois", 1001, 1000, Despertares{1001, 1002}},
      {"juntos", 1000, 1000, Despertares{1001, 1002}},
      {"vigia_antes_espera_a_tarefa", 960, 1000, Despertares{1001, 1002}},
      {"limite_de_50ms", 1050, 1000, Despertares{1050, 1051}},
      {"alem_de_50ms_depois", 1051, 1000, std::nullopt},
      {"alem_de_50ms_antes", 949, 1000, std::nullopt},
      {"5_por_cento_de_um_atraso_curto", 103, 100, Despertares{103, 104}},
      {"alem_dos_5_por_cento", 106, 100, std::nullopt},
      {"atraso_de_1ms", 2, 1, std::nullopt},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    EXPECT_EQ(app::main::unir_despertares(caso.vigia, caso.passo), caso.unidos);
  }
}

TEST(PassoPrincipal, CadaTipoDeEventoUi) {
  struct Caso {
    const char* nome;
    EventoUi evento;
    std::function<void(UiGravadora&)> arranjo;
    std::vector<std::string> feito;
  };
  // Toggling hides the window only if it is visible and in front; otherwise it shows it. A page is
  // set before the window is shown, so the window opens on it. An unknown name, or one in another
  // case such as Apps, opens page 0.
  const std::vector<Caso> casos = {
      {"mostrar", {TipoEventoUi::mostrar, "", "", ""}, nullptr, {"mostrar"}},
      {"alternar_visivel_na_frente", {TipoEventoUi::alternar, "", "", ""}, nullptr, {"esconder"}},
      {"alternar_com_outro_programa_na_frente",
       {TipoEventoUi::alternar, "", "", ""},
       [](UiGravadora& u) { u.nossa_frente = false; },
       {"mostrar"}},
      {"alternar_escondida",
       {TipoEventoUi::alternar, "", "", ""},
       [](UiGravadora& u) { u.visivel = false; },
       {"mostrar"}},
      {"notificacao", {TipoEventoUi::notificacao, "Título", "Texto", ""}, nullptr, {"balao Título/Texto"}},
      {"notificacao_sem_bandeja",
       {TipoEventoUi::notificacao, "Título", "Texto", ""},
       [](UiGravadora& u) { u.tem_bandeja = false; },
       {}},
      {"erro", {TipoEventoUi::mensagem_erro, "", "Falhou.", ""}, nullptr, {"caixa 3 Falhou."}},
      {"info", {TipoEventoUi::mensagem_info, "", "Pronto.", ""}, nullptr, {"caixa 2 Pronto."}},
      {"ouvir_recusado", {TipoEventoUi::ouvir_mic_recusado, "", "", ""}, nullptr, {"caixa ouvir"}},
      {"pagina_mic", {TipoEventoUi::abrir_pagina, "", "", "mic"}, nullptr, {"pagina 2", "mostrar"}},
      {"pagina_eq_segundo_tipo", {TipoEventoUi::abrir_pagina_reserva, "", "", "eq"}, nullptr, {"pagina 3", "mostrar"}},
      {"pagina_inicio", {TipoEventoUi::abrir_pagina, "", "", "inicio"}, nullptr, {"pagina 0", "mostrar"}},
      {"pagina_desconhecida", {TipoEventoUi::abrir_pagina, "", "", "Apps"}, nullptr, {"pagina 0", "mostrar"}},
      {"alternar_widget", {TipoEventoUi::alternar_widget, "", "", ""}, nullptr, {"reiniciar widget"}},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    Tick t;
    if (caso.arranjo) caso.arranjo(t.ui);
    t.c().fila_ui.push_back(caso.evento);
    t.passo();
    EXPECT_EQ(t.ui.feito, caso.feito);
    // The event is consumed even when no balloon could be shown: it is not kept for another try.
    EXPECT_TRUE(t.c().fila_ui.empty());
  }
}

TEST(PassoPrincipal, SairEncerraOControladorEOProcessoENadaDepois) {
  Tick t;
  t.evento(TipoEventoUi::sair);
  // Queued behind the exit to show that the tick stops there: no mostrar may appear in feito.
  t.evento(TipoEventoUi::mostrar);
  t.passo();
  EXPECT_EQ(t.chamadas, (std::vector<std::string>{"tique", "desligar ouvir", "encerrar"}));
  EXPECT_EQ(t.ui.feito, (std::vector<std::string>{"encerrar 0"}));
}

TEST(PassoPrincipal, EventosNomeadosDeOutraPartida) {
  Tick t;
  auto& objetos = t.m.maquina().objetos();
  t.ctx.sair = objetos.criar_evento("sair");
  t.ctx.mostrar = objetos.criar_evento("mostrar");
  t.ctx.mostrar->sinalizar();
  t.passo();
  EXPECT_FALSE(t.ctx.mostrar->sinalizado());  // reset: the waiting start sees it taken
  EXPECT_EQ(t.ui.feito, (std::vector<std::string>{"mostrar"}));
  t.ui.feito.clear();
  t.ctx.sair->sinalizar();
  t.passo();
  EXPECT_EQ(t.ui.feito, (std::vector<std::string>{"encerrar 0"}));
  // Unlike mostrar, the exit signal is left set after it has been acted on.
  EXPECT_TRUE(t.ctx.sair->sinalizado());
}

TEST(PassoPrincipal, OuvirMicrofoneSoNaPaginaMicrofoneVisivel) {
  struct Caso {
    int pagina;
    bool visivel;
    bool desliga;
  };
  // Page 2 is the microphone page. Listening goes on only with that page selected and the window
  // visible; losing either turns it off.
  for (const auto& caso : {Caso{2, true, false}, Caso{2, false, true}, Caso{1, true, true}, Caso{0, false, true}}) {
    Tick t;
    t.ui.pagina_atual = caso.pagina;
    t.ui.visivel = caso.visivel;
    t.passo();
    const bool desligou = std::find(t.chamadas.begin(), t.chamadas.end(), "desligar ouvir") != t.chamadas.end();
    EXPECT_EQ(desligou, caso.desliga) << caso.pagina << " " << caso.visivel;
  }
}

// A thousand volume commands in one second, one tick each: the overlay is
// asked for at most once a frame, and the last value is shown once the
// frame ends.
TEST(PassoPrincipal, MostradorNoMaximoUmaVezPorQuadro) {
  Tick t;
  const auto mostrados = [&] {
    return std::count_if(t.ui.feito.begin(), t.ui.feito.end(),
                         [](const auto& f) { return f.starts_with("mostrador"); });
  };
  // The ticks come 1 ms apart. If one show takes up 17 of them, shows fall at 0, 17 and so on up
  // to 986, which makes 59 and fits the bounds of 50 and 60.
  for (int i = 0; i < 1000; ++i) {
    t.c().pots[0].valor = i % 128;
    // The request names only the channel, so a new one replaces the one still waiting and only the
    // newest value is shown.
    t.c().pedido_mostrador.fixo = 0;
    t.passo();
    t.m.maquina().relogio().avancar(std::chrono::milliseconds(1));
  }
  EXPECT_LE(mostrados(), 60);
  EXPECT_GE(mostrados(), 50);
  // The request that waits has the tick's timer armed for the frame's end.
  ASSERT_TRUE(t.c().pedido_mostrador.fixo);
  ASSERT_TRUE(t.ui.armado);
  EXPECT_LE(*t.ui.armado, std::chrono::milliseconds(17));
  // A whole frame at most, so the waiting request is due whatever part of the frame had passed.
  t.m.maquina().relogio().avancar(std::chrono::milliseconds(17));
  t.passo();
  EXPECT_EQ(t.ui.feito.back(), "mostrador canal0 103 1.5");  // 999 % 128
  EXPECT_FALSE(t.c().pedido_mostrador.fixo);
}

// A thousand commands in one second, each changing the controller in a tick
// of its own: the window is refreshed at most once a frame, and the last
// change is on screen once the frame ends.
TEST(PassoPrincipal, RefrescoNoMaximoUmaVezPorQuadro) {
  Tick t;
  const auto refrescos = [&] { return std::count(t.ui.feito.begin(), t.ui.feito.end(), "atualizar"); };
  for (int i = 0; i < 1000; ++i) {
    t.c().alterado = true;
    t.passo();
    t.m.maquina().relogio().avancar(std::chrono::milliseconds(1));
  }
  EXPECT_LE(refrescos(), 60);
  EXPECT_GE(refrescos(), 50);
  // The change that waits keeps its flag, with the tick's timer armed for the frame's end.
  ASSERT_TRUE(t.c().alterado);
  ASSERT_TRUE(t.ui.armado);
  EXPECT_LE(*t.ui.armado, std::chrono::milliseconds(17));
  const auto antes = refrescos();
  t.m.maquina().relogio().avancar(std::chrono::milliseconds(17));
  // No new change is made here: the refresh comes from the flag that was kept.
  t.passo();
  EXPECT_EQ(refrescos(), antes + 1);
  EXPECT_FALSE(t.c().alterado);
}

TEST(PassoPrincipal, MostradorERefrescoNaOrdem) {
  Tick t;
  t.c().pots[1].valor = 90;
  t.c().pots[1].mudo = true;
  t.c().pedido_mostrador.fixo = 1;
  // A channel request and an extra one can wait together; the channel is shown first, then the
  // extra, and the refresh comes last.
  t.c().pedido_mostrador.extra = controlador::PedidoExtraMostrador{"app:x.exe", 12, false};
  t.c().alterado = true;
  t.passo();
  EXPECT_EQ(t.ui.feito,
            (std::vector<std::string>{"mostrador canal1 90 mudo 1.5", "mostrador app:x.exe 12 1.5", "atualizar"}));
  EXPECT_FALSE(t.c().pedido_mostrador.fixo || t.c().pedido_mostrador.extra);
  EXPECT_FALSE(t.c().alterado);
  // Hidden: the flag stays set for the show.
  t.ui.feito.clear();
  t.ui.visivel = false;
  t.c().alterado = true;
  t.passo();
  EXPECT_TRUE(t.ui.feito.empty());
  EXPECT_TRUE(t.c().alterado);
}

TEST(PassoPrincipal, AlternarWidgetNoArquivo) {
  struct Caso {
    const char* antes;  // nullptr: no file
    bool ligado;
  };
  // Only a ligado that is the boolean true is turned off. A missing file, a missing key, text such
  // as sim or a document that is not an object all count as off, so the toggle turns it on.
  for (const auto& caso : {Caso{nullptr, true}, Caso{"{\"x\":1}", true}, Caso{"{\"ligado\":true,\"x\":1}", false},
                           Caso{"{\"ligado\":false}", true}, Caso{"{\"ligado\":\"sim\"}", true}, Caso{"[1]", true}}) {
    SCOPED_TRACE(caso.antes ? caso.antes : "sem arquivo");
    Tick t;
    const std::string caminho = caminho::juntar(config::pasta_dados(*t.m.sistema().ambiente), "widget.json");
    if (caso.antes) t.m.escrever(caminho, caso.antes);
    t.evento(TipoEventoUi::alternar_widget);
    t.passo();
    const std::string texto = t.m.ler(caminho);
    auto doc = json::ler(texto);
    ASSERT_TRUE(doc && doc->is_object());
    EXPECT_EQ((*doc)["ligado"], caso.ligado);
    // Written whole over the defaults, in the compact form.
    EXPECT_EQ((*doc)["cor"], "#c77bff");
    EXPECT_EQ(texto.find('\n'), std::string::npos);
    if (caso.antes && std::string(caso.antes).find("\"x\"") != std::string::npos) {
      EXPECT_EQ((*doc)["x"], 1);
    }
    // Still set after the tick, so the refresh is left to a later one.
    EXPECT_TRUE(t.c().alterado);
  }
}

TEST(GuardaTempo, LinhaDeLentidao) {
  // The limit is compared before rounding: 1.04 is over one second and logs as 1.0s, while exactly
  // 1.0 logs nothing.
  EXPECT_EQ(app::main::linha_lentidao("tarefas do controlador", 1.04), "lento: tarefas do controlador levou 1.0s");
  EXPECT_EQ(app::main::linha_lentidao("atualizar a tela", 1.4), "lento: atualizar a tela levou 1.4s");
  EXPECT_EQ(app::main::linha_lentidao("x", 1.0), std::nullopt);
  EXPECT_EQ(app::main::linha_lentidao("x", 0.2), std::nullopt);
  // A slow controller tick in virtual time leaves one line in the log.
  Tick t;
  // The hook moves the virtual clock itself, so the tick seems to take 1.4 s without any real
  // wait.
  t.ctx.entradas.tique = [&](controlador::Controlador&) { t.m.maquina().relogio().avancar(1400ms); };
  t.passo();
  const std::string log = t.m.ler(caminho::juntar(config::pasta_dados(*t.m.sistema().ambiente), "erros.log"));
  EXPECT_NE(log.find(" lento: tarefas do controlador levou 1.4s\n"), std::string::npos) << log;
  t.ctx.entradas.tique = [&](controlador::Controlador&) { t.m.maquina().relogio().avancar(1s); };
  t.passo();
  EXPECT_EQ(t.m.ler(caminho::juntar(config::pasta_dados(*t.m.sistema().ambiente), "erros.log")), log);
}

TEST(EncaminhadorMidi, CemMensagensEmOrdemEFim) {
  auto [tx_in, rx_in] = comum::canal<controlador::EventoMidi>();
  auto [tx_fila, rx_fila] = comum::canal<controlador::EventoMidi>();
  std::atomic<int> acordadas{0};
  const std::function<void()> acordar = [&] { ++acordadas; };
  std::thread t(midi::encaminhar_eventos, midi::EncaminhadorMidi{std::move(rx_in), std::move(tx_fila)}, acordar);
  // The status byte sits in the low 8 bits and the first data byte above it: i = 5 gives 0x05B0,
  // and dado1() returns 5. Each message therefore carries its own place in the order.
  for (uint32_t i = 0; i < 100; ++i) tx_in.enviar(controlador::EventoMidi::de_mensagem(0xB0 | (i << 8)));
  { auto fim = std::move(tx_in); }  // every sender gone: it ends after forwarding what was left
  // Joining first means all the items are in the queue, so tentar_receber need not wait for them.
  t.join();
  for (uint32_t i = 0; i < 100; ++i) {
    auto e = rx_fila.tentar_receber();
    ASSERT_TRUE(e);
    EXPECT_EQ(e->dado1(), i);
  }
  EXPECT_FALSE(rx_fila.tentar_receber());
  EXPECT_EQ(acordadas, 100);

  // The controller's queue gone: it ends at the next item.
  auto [tx2, rx2] = comum::canal<controlador::EventoMidi>();
  auto [tx_f2, rx_f2] = comum::canal<controlador::EventoMidi>();
  { auto sem_controlador = std::move(rx_f2); }
  std::thread t2(midi::encaminhar_eventos, midi::EncaminhadorMidi{std::move(rx2), std::move(tx_f2)}, acordar);
  tx2.enviar(controlador::EventoMidi::conectado_agora());
  // tx2 is still alive here, so the thread can end only because its output is gone, not because
  // its input closed.
  t2.join();
  // An item that could not be passed on wakes nobody.
  EXPECT_EQ(acordadas, 100);
}

}  // namespace
