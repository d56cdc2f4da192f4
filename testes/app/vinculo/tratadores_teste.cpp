/*
 * Checks what the user's gestures do to the controller, from plain number conversions up to whole
 * callbacks. The first three tests call pure functions; the others build an Ambiente, call
 * conectar() to install the handlers, fire callbacks on `raiz` and read the result back through
 * ctx.estado or the properties of `raiz`. `passos` counts the ticks a gesture causes, so an
 * unchanged count shows that nothing was triggered. Some handlers finish their work later, and
 * rodar_eventos lets the event loop run long enough for that.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "apoio.h"
#include "app/vinculo/tratadores.h"
#include "nucleo/audio/motor.h"
#include "nucleo/canais/alvo.h"
#include "nucleo/controlador/canais.h"
#include "nucleo/controlador/mudos.h"
#include "nucleo/midia/estado.h"

namespace {

using apoio::Ambiente;
using apoio::rodar_eventos;
using json::Valor;

// The scale covers 270 degrees and starts at the lower left, with a 90 degree gap at the bottom.
// The screen angle from atan2(dy, dx) is turned by 225 and wrapped at 360: straight left is 180 +
// 225 = 405, so 45, and 45 / 270 * 127 = 21.2 gives 21. Angles inside the gap go to the nearer
// end, which is why half a pixel either side of straight down jumps between 127 and 0.
TEST(Knob, AnguloParaValor) {
  struct Caso {
    double dx, dy;
    int32_t valor;
  };
  const Caso casos[] = {
      {0, 10, 127},    // straight below: the end of the gap's right half
      {0.5, 10, 127},  // slightly right of below
      {-0.5, 10, 0},   // slightly left: the start of the scale
      {-10, 0, 21},    // straight left
      {0, -10, 64},    // straight up (63.5 away from zero)
      {10, 0, 106},    // straight right
      {-10, 10, 0},    // lower left: the start
      {0, 0, 106},     // atan2(0, 0) is 0 degrees, 225 on the scale
  };
  for (const auto& c : casos) EXPECT_EQ(app::vinculo::valor_do_knob(c.dx, c.dy), c.valor) << c.dx << "," << c.dy;
}

// 0.5 * 127 is 63.5 and must round up to 64. Fractions outside 0 to 1 are clamped, infinity
// included, while NaN, which no comparison would clamp, has to come out as 0.
TEST(Deslizante, FracaoParaValor) {
  const std::pair<double, int32_t> casos[] = {{0.5, 64},
                                              {-0.1, 0},
                                              {1.2, 127},
                                              {0, 0},
                                              {1, 127},
                                              {std::nan(""), 0},
                                              {std::numeric_limits<double>::infinity(), 127}};
  for (const auto& [f, v] : casos) EXPECT_EQ(app::vinculo::valor_da_fracao(f), v) << f;
}

// x = 79 is 67 px past the margin and still in band 0, while 81 is 69 px past it and in band 1.
// Positions in the margins or outside the widget take the nearest end band. NaN and a zero width
// give band 0.
TEST(RodaEqualizador, BandaSobOPonteiro) {
  // 500 px: seven bands of 68 px between 12 px margins.
  const std::tuple<double, int32_t, int32_t> casos[] = {{12, 500, 0},  {79, 500, 0},           {81, 500, 1},
                                                        {250, 500, 3}, {487, 500, 6},          {900, 500, 6},
                                                        {-50, 500, 0}, {std::nan(""), 500, 0}, {100, 0, 0}};
  for (const auto& [x, w, b] : casos) EXPECT_EQ(app::vinculo::banda_da_roda(x, w), b) << x << " " << w;
}

TEST(Canais, DeslizanteEKnobGuardamOValorEBloqueiamOPot) {
  Ambiente a;
  a.conectar();
  a.relogio().avancar(std::chrono::seconds(10));
  a.raiz.mover_deslizante(1, 0.5);
  {
    // The inner block ends this borrow of the state before the next gesture runs.
    auto c = a.ctx.estado->emprestar();
    EXPECT_EQ(c->pots[1].valor, 64);
    EXPECT_TRUE(c->aplicar.count(1));
    // The test clock stands at 10 s, so the pot stays locked for 0.6 s after the slider moved.
    EXPECT_NEAR(c->pots[1].bloqueio, 10.6, 1e-6);
    EXPECT_TRUE(c->alterado);
  }
  EXPECT_EQ(a.passos, 1);
  a.raiz.girar_knob(2, {-10, 0});
  EXPECT_EQ(a.ctx.estado->emprestar()->pots[2].valor, 21);
  EXPECT_EQ(a.passos, 2);
  // An extra channel that does not exist changes nothing, not even a tick.
  a.raiz.mover_deslizante(7, 1);
  EXPECT_EQ(a.passos, 2);
}

TEST(Canais, IndicesAlemDoUltimoCanalNaoFazemNada) {
  Ambiente a(Valor{{"canais", {"master", "mic", "foco", "nenhum"}}});
  a.conectar();
  a.raiz.adicionar_canal_extra();  // channels 0..4 exist
  const auto config = a.ctx.estado->emprestar()->config;
  // Cleared here so that a gesture below that sets it again is noticed; `config` above is a copy
  // taken for the same purpose.
  a.ctx.estado->emprestar_mut()->alterado = false;
  const int passos = a.passos;
  const std::pair<const char*, std::function<void()>> gestos[] = {
      {"mutar 5", [&] { a.raiz.mutar_canal(5); }},
      {"mutar -1", [&] { a.raiz.mutar_canal(-1); }},
      {"deslizar 5", [&] { a.raiz.mover_deslizante(5, 0.5); }},
      {"girar 5",
       [&] {
         a.raiz.girar_knob(5, {-10, 0});
       }},
      {"girar -2",
       [&] {
         a.raiz.girar_knob(-2, {-10, 0});
       }},
      {"rolar 5", [&] { a.raiz.rolar_canal(5, 120); }},
  };
  // The gestures run one after another on the same state and are compared with the values from
  // before the first, so a change made by one would also fail those after it.
  for (const auto& [nome, gesto] : gestos) {
    gesto();
    // Gives delayed work, such as the wheel's smoothing timer, time to show up before the state is
    // compared.
    rodar_eventos(60);
    auto c = a.ctx.estado->emprestar();
    EXPECT_EQ(c->config, config) << nome;
    EXPECT_FALSE(c->alterado) << nome;
    EXPECT_EQ(a.passos, passos) << nome;
  }
  // The last extra channel itself still answers.
  a.raiz.mover_deslizante(4, 0.5);
  EXPECT_EQ(a.passos, passos + 1);
}

TEST(Canais, MutarAdicionarERemoverExtras) {
  Ambiente a(Valor{{"canais", {"master", "mic", "foco", "nenhum"}}});
  a.conectar();
  a.raiz.adicionar_canal_extra();
  a.raiz.adicionar_canal_extra();
  EXPECT_EQ(controlador::numero_extras(*a.ctx.estado->emprestar()), 2u);
  a.raiz.mutar_canal(1);  // the "mic" channel mutes the microphone
  EXPECT_TRUE(controlador::canal_mudo(*a.ctx.estado->emprestar(), 1));
  a.raiz.remover_canal_extra(0);
  a.raiz.remover_canal_extra(-1);
  EXPECT_EQ(controlador::numero_extras(*a.ctx.estado->emprestar()), 1u);
  // The total equals the five calls above: two additions, one mute and two removals. Removing
  // index -1 therefore ticks as well, although only one of the two removals takes an extra away.
  EXPECT_EQ(a.passos, 5);
}

// A reorder waits for a quiet period, and a newer call replaces the one still waiting. Only the
// last pair is applied, in a single tick.
TEST(Canais, ReordenarSoOUltimoDeUmaRajada) {
  Ambiente a(Valor{{"canais", {"master", "mic", "foco", "nenhum"}}});
  a.conectar();
  a.raiz.definir_arrastando_canal(true);
  a.raiz.definir_canal_arrastado(0);
  a.raiz.reordenar_canais(0, 1);
  rodar_eventos(100);
  a.raiz.reordenar_canais(0, 2);
  // By now 220 ms have passed since the first call, so its own timer would already have fired if
  // the second call had not replaced it.
  rodar_eventos(120);
  EXPECT_EQ(a.passos, 0);  // still within 170 ms of the second call
  rodar_eventos(150);
  EXPECT_EQ(a.passos, 1);
  {
    auto c = a.ctx.estado->emprestar();
    // Channels 0 and 2 trade places and "mic" stays where it was; moving 0 to position 2 would
    // have given mic, foco, master. Had the first call (0, 1) been applied too, the result would
    // be foco, master, mic.
    EXPECT_EQ(canais::texto_alvo(controlador::alvo_canal(*c, 0)), "foco");
    EXPECT_EQ(canais::texto_alvo(controlador::alvo_canal(*c, 1)), "mic");
    EXPECT_EQ(canais::texto_alvo(controlador::alvo_canal(*c, 2)), "master");
  }
  EXPECT_FALSE(a.raiz.arrastando_canal());
  EXPECT_EQ(a.raiz.canal_arrastado(), -1);
  // A drop outside every slot moves nothing and still clears the drag.
  a.raiz.definir_destino_canal(3);
  a.raiz.reordenar_canais(1, -1);
  rodar_eventos(250);
  EXPECT_EQ(a.raiz.destino_canal(), -1);
  EXPECT_EQ(canais::texto_alvo(controlador::alvo_canal(*a.ctx.estado->emprestar(), 1)), "mic");
}

// The page changes and ticks inside the call, but the picker is filled and placed later, so the
// anchor must still be empty right after the call and set once the events have run.
TEST(Canais, AbrirCanalTrocaDePaginaEAbreOSeletorAoLado) {
  Ambiente a(Valor{{"canais", {"master", "mic", "foco", "nenhum"}}});
  std::vector<double> ancora;
  std::string atual;
  a.ctx.posicionar_popup = [&](double x, double y, double w, double h) { ancora = {x, y, w, h}; };
  a.ctx.preencher_seletor = [&](app::vinculo::EstadoTela&, const config::Configuracao&, const audio::MotorAudio&,
                                const apps::ListaAlvos& l, const std::string& alvo) {
    atual = alvo;
    EXPECT_FALSE(l.entradas.empty());
  };
  a.conectar();
  a.raiz.abrir_canal(2);
  EXPECT_EQ(a.raiz.pagina(), 1);
  EXPECT_EQ(a.passos, 1);
  EXPECT_TRUE(ancora.empty());
  rodar_eventos(150);
  // The anchor's left edge depends on the channel index at 192 px a strip: 2 * 192 + 220 + 42 =
  // 646. The other three values are the same numbers whatever the index.
  EXPECT_EQ(ancora, (std::vector<double>{2 * 192 + 220 + 42, 437, 158, 42}));
  EXPECT_EQ(atual, "foco");
  EXPECT_EQ(a.raiz.tipo_escolha(), 2);
  // An extra channel's strip opens the page only.
  ancora.clear();
  a.raiz.abrir_canal(5);
  rodar_eventos(150);
  EXPECT_TRUE(ancora.empty());
}

TEST(Escolha, AlvosDispositivosEFontes) {
  Ambiente a;
  std::vector<std::string> ajustes;
  // Stands in for the real setter and records the key with the value as compact JSON, which makes
  // a string distinguishable from an object.
  a.ctx.definir_ajuste = [&](controlador::Controlador&, const std::string& chave, const Valor& v) {
    ajustes.push_back(chave + "=" + json::compacto(v));
  };
  a.conectar();
  a.raiz.definir_tipo_escolha(0);
  a.raiz.escolher_item(0, "master");
  EXPECT_EQ(canais::texto_alvo(controlador::alvo_canal(*a.ctx.estado->emprestar(), 0)), "master");
  EXPECT_EQ(a.raiz.tipo_escolha(), 0) << "closed only after the click's handler";
  rodar_eventos(10);
  EXPECT_EQ(a.raiz.tipo_escolha(), -1);

  // A device the system refuses: an error box; the panel closes anyway.
  a.raiz.definir_tipo_escolha(100);
  // Cleared so that the flag checked below can only have been set by the refused device.
  a.ctx.estado->emprestar_mut()->alterado = false;
  a.raiz.escolher_item(100, "{nao-existe}");
  {
    auto c = a.ctx.estado->emprestar();
    // An ASSERT, since calling back() on an empty queue would be undefined behaviour.
    ASSERT_FALSE(c->fila_ui.empty());
    EXPECT_EQ(c->fila_ui.back().tipo, controlador::TipoEventoUi::mensagem_erro);
    EXPECT_EQ(c->fila_ui.back().texto, "Não consegui trocar o dispositivo de áudio.");
    EXPECT_TRUE(c->alterado);
  }
  rodar_eventos(10);
  EXPECT_EQ(a.raiz.tipo_escolha(), -1);

  // A font name is stored as text even when it reads as JSON.
  a.raiz.escolher_item(102, "{\"x\":1}");
  // The quotes and escapes show that a JSON string was passed on; a parsed value would have been
  // recorded as {"x":1}.
  EXPECT_EQ(ajustes, (std::vector<std::string>{R"(l:fonte="{\"x\":1}")"}));
  EXPECT_EQ(a.ganchos, (std::vector<std::string>{"reiniciar_widget"}));
  // One tick for each of the three choices, so the refused device counts as well.
  EXPECT_EQ(a.passos, 3);

  a.raiz.definir_tipo_escolha(3);
  a.raiz.fechar_escolha();
  rodar_eventos(10);
  EXPECT_EQ(a.raiz.tipo_escolha(), -1);
}

TEST(Microfone, DeslizanteRodaEMudo) {
  Ambiente a;
  a.conectar();
  a.raiz.mutar_microfone();
  a.raiz.mover_volume_microfone(0.25);
  EXPECT_EQ(a.passos, 2);
  // The knob reports its drag in percent of its size; only the angle counts,
  // as on a channel's knob: straight left is 21 of 127.
  a.raiz.girar_knob_microfone({-50, 0});
  EXPECT_EQ(a.passos, 3);
  // Read from the input endpoint itself, which shows that the gesture reached the audio engine and
  // not only the stored state.
  EXPECT_EQ(audio::ler_volume_endpoint(a.ctx.estado->emprestar()->motor.vol_entrada).volume, 21);
  a.raiz.girar_knob_microfone({0, -4});
  EXPECT_EQ(audio::ler_volume_endpoint(a.ctx.estado->emprestar()->motor.vol_entrada).volume, 64);
}

// One wheel notch sets a target of 60 + 3 = 63, and a timer walks the pot towards it over several
// ticks instead of jumping there.
TEST(Roda, PassosSuavizadosAteOAlvo) {
  Ambiente a;
  a.conectar();
  a.relogio().avancar(std::chrono::seconds(10));
  a.ctx.estado->emprestar_mut()->pots[0].valor = 60;
  a.raiz.rolar_canal(0, 120);  // one slow notch: 3 steps
  rodar_eventos(300);
  EXPECT_EQ(a.ctx.estado->emprestar()->pots[0].valor, 63);
  const int passos = a.passos;
  EXPECT_GT(passos, 1);
  rodar_eventos(60);
  EXPECT_EQ(a.passos, passos);  // the timer stopped at the target

  // Switched off in the configuration: the wheel does nothing.
  a.ctx.estado->emprestar_mut()->config["volume_roda"] = false;
  a.raiz.rolar_canal(0, 120);
  rodar_eventos(60);
  EXPECT_EQ(a.ctx.estado->emprestar()->pots[0].valor, 63);
}

TEST(Paineis, AcaoDeNotificacaoNavegaDepois) {
  Ambiente a;
  a.conectar();
  std::vector<int> navegou;
  a.raiz.definir_notificacoes_abertas(true);
  // A tab other than 0, so that the reset made by "atualizar" can be seen.
  a.raiz.definir_aba_ajustes(2);
  a.raiz.acao_notificacao("atualizar");
  EXPECT_TRUE(a.raiz.notificacoes_abertas());  // not yet: after the current event
  rodar_eventos(10);
  EXPECT_FALSE(a.raiz.notificacoes_abertas());
  EXPECT_EQ(a.raiz.aba_ajustes(), 0);
  EXPECT_EQ(a.raiz.pagina(), 4);

  a.raiz.definir_notificacoes_abertas(true);
  // An action with no destination still closes the panel, but leaves the page as it was.
  a.raiz.acao_notificacao("desconhecida");
  rodar_eventos(10);
  EXPECT_FALSE(a.raiz.notificacoes_abertas());
  EXPECT_EQ(a.raiz.pagina(), 4);
  a.raiz.acao_notificacao("mic");
  rodar_eventos(10);
  EXPECT_EQ(a.raiz.pagina(), 2);

  a.raiz.definir_notificacoes_abertas(true);
  a.raiz.fechar_notificacoes();
  rodar_eventos(10);
  EXPECT_FALSE(a.raiz.notificacoes_abertas());
}

TEST(Todos, CadaChamadaTemTratadorMenosOsDeOutrasPartes) {
  Ambiente a;
  a.conectar();
// Expands once for each callback in the list and asks `raiz` whether a handler is installed. The
// five names compared here are skipped, so a new callback fails this test until conectar()
// connects it or its name is added to them. The variadic part swallows the argument types, which
// the check does not need.
#define PRAVEX_C(nome, ...)                                                                     \
  if (std::string(#nome) != "girar_knob_microfone" && std::string(#nome) != "alterar_ajuste" && \
      std::string(#nome) != "restaurar_padrao" && std::string(#nome) != "abrir_notificacoes" && \
      std::string(#nome) != "limpar_notificacoes") {                                            \
    EXPECT_TRUE(a.raiz.tem_tratador_##nome()) << #nome;                                         \
  }
#define PRAVEX_C0(nome) PRAVEX_C(nome)
  PRAVEX_CHAMADAS_RAIZ(PRAVEX_C0, PRAVEX_C, PRAVEX_C, PRAVEX_C)
#undef PRAVEX_C0
#undef PRAVEX_C
}

}  // namespace
