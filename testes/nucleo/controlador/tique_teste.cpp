#include <gtest/gtest.h>

#include "controlador_fixture.h"
#include "nucleo/controlador/canais.h"
#include "nucleo/controlador/mudos.h"
#include "nucleo/controlador/pedidos.h"

namespace {

using apoio::pid_spotify;
using controlador::TipoTarefa;
using Tique = apoio::ControladorTeste;

TEST_F(Tique, TarefasDoTiqueEsperamOProximo) {
  // A task that schedules one with delay 0 (the housekeeping reschedules
  // itself; the periodic check too) leaves it for the next tick.
  controlador::agendar(*c, 0, TipoTarefa::verificacao_periodica);
  controlador::agendar(*c, 0, TipoTarefa::nada);
  controlador::agendar(*c, 500, TipoTarefa::verificar_atualizacao, 1);
  controlador::tique(*c);
  // The periodic task records its check as false. The task scheduled with argument 1 adds true
  // once its 500 ms have passed.
  EXPECT_EQ(chamadas->verificacoes, std::vector<bool>{false});
  ASSERT_EQ(c->agenda.tarefas.size(), 2u);  // the 500 ms check first, then the new periodic one
  EXPECT_EQ(c->agenda.tarefas[0].tipo, TipoTarefa::verificar_atualizacao);
  EXPECT_EQ(c->agenda.tarefas[1].tipo, TipoTarefa::verificacao_periodica);
  // The next periodic check is due 10'800'000 ms, or three hours, after the current instant.
  EXPECT_EQ(c->agenda.tarefas[1].vence, controlador::somar_ms(maquina.maquina().relogio().monotonico(), 10'800'000));

  // The clock lands exactly on the due time, which already counts as due.
  avancar_ms(500);
  controlador::tique(*c);
  EXPECT_EQ(chamadas->verificacoes, (std::vector<bool>{false, true}));
  EXPECT_EQ(c->agenda.tarefas.size(), 1u);
}

TEST_F(Tique, PonteEEqualizadorPorTarefa) {
  int pontes = 0, procuras = 0;
  // Both actions are replaced by counters before the tick, so the tasks can be seen to reach them.
  c->acoes.iniciar_ponte = [&](controlador::Controlador&) { ++pontes; };
  c->acoes.abrir_procura = [&](controlador::Controlador&) { ++procuras; };
  controlador::agendar(*c, 0, TipoTarefa::iniciar_ponte);
  controlador::agendar(*c, 0, TipoTarefa::abrir_procura);
  controlador::agendar(*c, 0, TipoTarefa::procurar_apo);
  controlador::tique(*c);
  EXPECT_EQ(pontes, 1);
  EXPECT_EQ(procuras, 1);
  EXPECT_EQ(c->estado_apo, equalizador::apo_ok);
  // Finding the equalizer's installation also writes its files in the same tick: the gains from
  // the settings go to one file, and config.txt has to include it. Only the presence of that line
  // is checked there, since the file may hold others.
  EXPECT_EQ(maquina.ler(std::string(apoio::pasta_apo) + "\\pravex_eq.txt"),
            equalizador::texto_arquivo_eq(false, config::ganhos_eq(c->config)));
  EXPECT_NE(maquina.ler(std::string(apoio::pasta_apo) + "\\config.txt").find("Include: pravex_eq.txt"),
            std::string::npos);
}

// With automatic updates off, the task makes no check but stays on the agenda, so the cycle is not
// broken while the setting is off.
TEST_F(Tique, VerificacaoPeriodicaDesligadaSoSeReagenda) {
  c->config["atualizar_auto"] = false;
  controlador::agendar(*c, 0, TipoTarefa::verificacao_periodica);
  controlador::tique(*c);
  EXPECT_TRUE(chamadas->verificacoes.empty());
  ASSERT_EQ(c->agenda.tarefas.size(), 1u);
  EXPECT_EQ(c->agenda.tarefas[0].tipo, TipoTarefa::verificacao_periodica);
}

TEST_F(Tique, PotMoveOVolumeDoAplicativo) {
  canais({"app:spotify.exe", "master", "mic", "nenhum"});
  // The session starts at 0.8 (102 of 127); the pot engages within 2 steps.
  midi(0xB0, 20, 127 - 101);
  controlador::tique(*c);
  // The byte from the controller is reversed: 26 was sent, and 127 - 26 = 101 is stored. That is
  // one step from the session's 102, close enough to engage.
  EXPECT_EQ(c->pots[0].valor, 101);
  EXPECT_TRUE(c->pots[0].engatado);
  EXPECT_NEAR(sessao(pid_spotify).volume, 101 / 127.0, 1e-6);
  EXPECT_EQ(c->pedido_mostrador.fixo, 0u);

  // Thirty messages in one tick: the last value is written.
  for (int v = 100; v > 70; --v) midi(0xB0, 20, static_cast<uint8_t>(127 - v));
  controlador::tique(*c);
  // The loop ends with v at 71, and that value alone decides the volume; the pending set is empty
  // once it is written.
  EXPECT_EQ(c->pots[0].valor, 71);
  EXPECT_NEAR(sessao(pid_spotify).volume, 71 / 127.0, 1e-6);
  EXPECT_TRUE(c->aplicar.empty());
}

TEST_F(Tique, CanalNenhumNaoEscreveMasMarcaAlterado) {
  canais({"nenhum", "master", "mic", "nenhum"});
  c->pots[0].valor = 50;
  // Marks channel 0 as waiting to be written, as a knob movement would, without sending any MIDI.
  c->aplicar.insert(0);
  c->alterado = false;
  const float antes = saida().escalar;
  controlador::tique(*c);
  EXPECT_TRUE(c->alterado);
  // An exact comparison of floats is right here, since the volume must not have been written at
  // all.
  EXPECT_EQ(saida().escalar, antes);
}

TEST_F(Tique, EventosChegadosDuranteOTiqueSaoTratados) {
  controlador::notificar(c->notificador, controlador::evento::Mostrar{});
  controlador::notificar(c->notificador, controlador::evento::AtalhoPrincipal{});
  controlador::notificar(c->notificador, controlador::evento::AtalhoWidget{});
  controlador::notificar(c->notificador, controlador::evento::Sair{});
  controlador::tique(*c);
  using controlador::TipoEventoUi;
  // One tick takes all four events, in the order they were sent.
  ASSERT_EQ(c->fila_ui.size(), 4u);
  EXPECT_EQ(c->fila_ui[0].tipo, TipoEventoUi::mostrar);
  EXPECT_EQ(c->fila_ui[1].tipo, TipoEventoUi::alternar);
  EXPECT_EQ(c->fila_ui[2].tipo, TipoEventoUi::alternar_widget);
  EXPECT_EQ(c->fila_ui[3].tipo, TipoEventoUi::sair);
}

TEST_F(Tique, EncerradoNaoFazNada) {
  c->encerrado = true;
  controlador::agendar(*c, 0, TipoTarefa::verificar_atualizacao, 1);
  controlador::notificar(c->notificador, controlador::evento::Mostrar{});
  midi(0xB0, 20, 0);
  controlador::tique(*c);
  EXPECT_TRUE(chamadas->verificacoes.empty());
  EXPECT_TRUE(c->fila_ui.empty());
  // A closed controller leaves its inputs where they are: the task is due but stays on the agenda,
  // and the MIDI message does not give the knob a position.
  EXPECT_EQ(c->agenda.tarefas.size(), 1u);
  EXPECT_FALSE(c->pots[0].posicao);
}

TEST_F(Tique, EntregaDoDisplay) {
  struct Caso {
    const char* display;
    bool inicia;
  };
  const Caso casos[] = {
      {R"({"ligado": false, "porta": "COM3", "ultima": "COM4"})", false},
      {R"({"ligado": true, "porta": "", "ultima": ""})", true},
      {R"({"ligado": 1, "porta": ""})", false},  // only the boolean true starts it
  };
  for (const auto& caso : casos) {
    // A new controller for each row, so the counters start again. The reference to the display's
    // state has to be taken after this, from the new controller.
    montar();
    auto& e = *c->display_usb.estado;
    // A port already tried, planted to show that changed settings clear the list.
    e.portas_tentadas.insert("COM9");
    c->config["display"] = json::Valor::parse(caso.display);
    controlador::agendar(*c, 0, TipoTarefa::iniciar_display);
    controlador::tique(*c);
    std::lock_guard g(e.trava);
    EXPECT_EQ(e.config, c->config["display"]) << caso.display;
    EXPECT_EQ(e.contador_config, 1u);
    EXPECT_TRUE(e.portas_tentadas.empty()) << caso.display;
    EXPECT_EQ(e.iniciado, caso.inicia) << caso.display;
    EXPECT_EQ(chamadas->displays, caso.inicia ? 1 : 0) << caso.display;
  }
  // The same settings again keep the ports tried, and a started worker is
  // not started twice.
  auto& e = *c->display_usb.estado;
  // Goes on with the last row's controller, whose worker was not started because ligado was 1.
  // Changing it to true delivers new settings and starts the worker.
  c->config["display"]["ligado"] = true;
  controlador::agendar(*c, 0, TipoTarefa::iniciar_display);
  controlador::tique(*c);
  EXPECT_EQ(chamadas->displays, 1);
  {
    // The lock is released before the next tick, which updates this same state.
    std::lock_guard g(e.trava);
    e.portas_tentadas.insert("COM9");
  }
  controlador::agendar(*c, 0, TipoTarefa::iniciar_display);
  controlador::tique(*c);
  std::lock_guard g(e.trava);
  EXPECT_EQ(e.portas_tentadas.size(), 1u);
  EXPECT_EQ(chamadas->displays, 1);
  // Deliveries are counted even when the settings are unchanged: one from the table row, one from
  // the switch to true and one from the repeat.
  EXPECT_EQ(e.contador_config, 3u);
}

}  // namespace
