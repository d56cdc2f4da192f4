/*
 * Feeds MIDI messages to a controller built on simulated hardware and checks what becomes of pots,
 * buttons and the device link. A test queues input with midi(), lets tique consume it and reads
 * the state, while manutencao does the timed supervision of the link. Time moves only when
 * avancar_ms is called, so the limits can be tested a millisecond either side. Order matters
 * throughout: a message has no effect on the state until the next tique.
 */
#include <gtest/gtest.h>

#include "controlador_fixture.h"
#include "nucleo/controlador/canais.h"
#include "nucleo/controlador/mudos.h"

namespace {

using Midi = apoio::ControladorTeste;

// Controllers 20 to 23 are pots 0 to 3 and 24 to 27 are buttons 0 to 3. A pot's position is 127
// minus the data byte, so 27 gives 100 and 0 gives 127.
TEST_F(Midi, PotsEBotoesPorControlChange) {
  struct Caso {
    uint8_t status, d1, d2;
    std::array<int32_t, 4> posicoes;  // -1: none
    std::array<bool, 4> mudos;
  };
  const Caso casos[] = {
      {0xB0, 20, 0, {127, -1, -1, -1}, {}},
      {0xB0, 23, 127, {-1, -1, -1, 0}, {}},
      {0xB7, 21, 27, {-1, 100, -1, -1}, {}},                           // any MIDI channel
      {0xB4, 24, 127, {-1, -1, -1, -1}, {true, false, false, false}},  // button 0 on channel 5
      {0xB0, 27, 64, {-1, -1, -1, -1}, {false, false, false, true}},
      {0xB0, 25, 63, {-1, -1, -1, -1}, {}},  // below 64: nothing, still a sign of life
      {0x90, 20, 10, {-1, -1, -1, -1}, {}},  // not a control change
      {0xB0, 28, 127, {-1, -1, -1, -1}, {}},
  };
  for (const auto& k : casos) {
    montar();
    canais({"master", "app:discord.exe", "app:spotify.exe", "app:chrome.exe"});
    c->config["som_mudo"] = false;
    // Mounting leaves alterado true, so unless it is cleared here the check after the tick would
    // pass whatever the message did.
    c->alterado = false;
    midi(k.status, k.d1, k.d2);
    controlador::tique(*c);
    for (std::size_t p = 0; p < 4; ++p)
      EXPECT_EQ(c->pots[p].posicao.value_or(-1), k.posicoes[p]) << int(k.d1) << " " << int(k.d2);
    EXPECT_EQ(apoio::mudos(*c), k.mudos) << int(k.d1) << " " << int(k.d2);
    EXPECT_TRUE(c->alterado);
    // Holds for the ignored rows too: a note message or controller 28 changes no pot, yet it still
    // refreshes the time of the last data.
    EXPECT_EQ(c->enlace_midi.ultimo_dado_midi, controlador::agora_mono(maquina.maquina().relogio()));
  }
}

TEST_F(Midi, BotaoComMacroOuMudoComMostrador) {
  canais({"master", "app:discord.exe", "app:spotify.exe", "app:chrome.exe"});
  c->config["som_mudo"] = true;
  // The macro on this button is disabled, so the press falls through to the channel mute: 27 - 24
  // = 3, which is Chrome's channel.
  c->macros_atalhos.macros = json::Valor::parse(R"([{"id": "m1", "botao": 4, "config": {"habilitada": false}}])");
  midi(0xB0, 27, 127);
  controlador::tique(*c);
  EXPECT_TRUE(c->pots[3].mudo);
  EXPECT_TRUE(sessao(5230).mudo);
  EXPECT_EQ(c->pedido_mostrador.fixo, 3u);
  EXPECT_EQ(bipes(), 1u);
}

// Soft take-over, through the MIDI path: the gates after a change made
// elsewhere (0.6 s) and after a probe's answer (0.4 s).
TEST_F(Midi, AssumirSoDepoisDosBloqueios) {
  canais({"app:spotify.exe", "master", "mic", "nenhum"});
  const double t0 = controlador::agora_mono(maquina.maquina().relogio());
  controlador::definir_pot(*c, 0, 60, t0);  // a change elsewhere
  controlador::tique(*c);
  midi(0xB0, 20, 127 - 61);  // within 2 steps, but inside 0.6 s
  controlador::tique(*c);
  EXPECT_EQ(c->pots[0].valor, 60);
  EXPECT_FALSE(c->pots[0].engatado);
  // The refused message is not replayed when the gate opens; position 61 has to be sent again
  // before the pot takes over.
  avancar_ms(600);
  midi(0xB0, 20, 127 - 61);
  controlador::tique(*c);
  EXPECT_EQ(c->pots[0].valor, 61);
  EXPECT_TRUE(c->pots[0].engatado);

  // Far away: nothing until it crosses the value.
  midi(0xB0, 20, 127 - 61);
  // Dating the change one second back puts it outside the 0.6 s gate, so only the distance to 30
  // can hold the pot. Positions 61 and 90 are consumed by the same tick, both above 30, so nothing
  // is crossed.
  controlador::definir_pot(*c, 0, 30, controlador::agora_mono(maquina.maquina().relogio()) - 1);
  c->pots[0].engatado = false;
  midi(0xB0, 20, 127 - 90);
  controlador::tique(*c);
  EXPECT_EQ(c->pots[0].valor, 30);
  midi(0xB0, 20, 127 - 20);  // 90 -> 20 crosses 30
  controlador::tique(*c);
  EXPECT_EQ(c->pots[0].valor, 20);

  // A probe's answer holds the pots for 0.4 s: positions only.
  c->enlace_midi.sonda_midi = controlador::agora_mono(maquina.maquina().relogio());
  c->pedido_mostrador.fixo.reset();
  midi(0xB0, 21, 0);  // the answer
  // Position 21 is one step from the value 20, so the hold alone keeps it from being applied.
  midi(0xB0, 20, 127 - 21);
  controlador::tique(*c);
  EXPECT_TRUE(c->enlace_midi.midi_vivo);
  EXPECT_EQ(c->pots[0].posicao, 21);
  EXPECT_EQ(c->pots[0].valor, 20);
  EXPECT_FALSE(c->pedido_mostrador.fixo);
  EXPECT_TRUE(c->aplicar.empty());
  avancar_ms(400);
  // Position 25 is five steps from 20 and the move from 21 does not cross it; the value follows
  // because the pot stayed engaged through the hold.
  midi(0xB0, 20, 127 - 25);
  controlador::tique(*c);
  EXPECT_EQ(c->pots[0].valor, 25);
}

TEST_F(Midi, SondaAposSeisSegundosEReconexaoTresDepois) {
  conectar_midi();
  midi(0, 0, 0);
  // The loop below does the forwarder's work by hand, moving items from the device side to the
  // queue that tique reads.
  c->enlace_midi.envio_midi.enviar(controlador::EventoMidi::conectado_agora());
  while (auto item = encaminhador->de_dispositivo.tentar_receber()) encaminhador->para_fila.enviar(*item);
  controlador::tique(*c);  // the stray item first, then the connection
  EXPECT_EQ(chamadas->pings, 1);
  EXPECT_TRUE(c->enlace_midi.aguardando_primeiro_dado);
  avancar_ms(500);
  midi(0xB0, 20, 0);  // answers within 1 s
  controlador::tique(*c);
  EXPECT_TRUE(c->enlace_midi.midi_vivo);

  // The silence is counted from the last data: 5999 ms sends no ping, 6001 ms does.
  avancar_ms(5999);
  controlador::manutencao(*c);
  EXPECT_EQ(chamadas->pings, 1);
  avancar_ms(2);
  controlador::manutencao(*c);
  EXPECT_EQ(chamadas->pings, 2);
  ASSERT_TRUE(c->enlace_midi.sonda_midi);
  // The wait for an answer starts at the probe, not at the last data: 2999 ms after it nothing
  // happens, 3001 ms after it the link is reconnected and the probe cleared.
  avancar_ms(2999);
  controlador::manutencao(*c);
  EXPECT_EQ(chamadas->reconexoes, 0);
  avancar_ms(2);
  controlador::manutencao(*c);
  EXPECT_EQ(chamadas->reconexoes, 1);
  EXPECT_FALSE(c->enlace_midi.sonda_midi);
  EXPECT_NE(maquina.ler(apoio::arquivo_log).find("[midi] PRAVEX SOLO sem resposta: reconectando"), std::string::npos);
}

// The first data comes 2 s after the connection, past the 1 s limit, so midi_vivo stays false.
// Silence from such a device proves nothing, and even 20 s of it adds no ping to the one sent on
// connecting.
TEST_F(Midi, DispositivoLentoNuncaESondado) {
  conectar_midi();
  c->enlace_midi.envio_midi.enviar(controlador::EventoMidi::conectado_agora());
  while (auto item = encaminhador->de_dispositivo.tentar_receber()) encaminhador->para_fila.enviar(*item);
  controlador::tique(*c);
  avancar_ms(2000);
  midi(0xB0, 20, 0);
  controlador::tique(*c);
  EXPECT_FALSE(c->enlace_midi.midi_vivo);
  avancar_ms(20000);
  controlador::manutencao(*c);
  EXPECT_EQ(chamadas->pings, 1);
  EXPECT_FALSE(c->enlace_midi.sonda_midi);
}

TEST_F(Midi, AlertaDesconectadoUmaVez) {
  conectar_midi();
  controlador::manutencao(*c);
  EXPECT_EQ(chamadas->threads_midi, 1);
  EXPECT_TRUE(c->enlace_midi.controle_presente);
  c->pots[1].posicao = 5;
  c->pots[1].engatado = true;
  conectar_midi(false);
  controlador::manutencao(*c);
  // The second round with the device still absent must not add another alert.
  controlador::manutencao(*c);
  EXPECT_EQ(chamadas->threads_midi, 1);  // started once per run
  ASSERT_EQ(c->agenda.alertas.size(), 1u);
  EXPECT_EQ(c->agenda.alertas[0].id, "desconectado");
  EXPECT_EQ(c->agenda.alertas[0].titulo, "Controle PRAVEX desconectado");
  EXPECT_EQ(c->agenda.alertas[0].texto, "Confira o cabo USB. Ele reconecta sozinho quando for ligado de novo.");
  // Position and engagement are dropped with the device, because the knob may be turned while it
  // is unplugged.
  EXPECT_FALSE(c->pots[1].posicao);
  EXPECT_FALSE(c->pots[1].engatado);
  conectar_midi();
  controlador::manutencao(*c);
  EXPECT_TRUE(c->agenda.alertas.empty());
  // The wake flag is read under the lock it shares with the MIDI side.
  std::lock_guard g(c->enlace_midi.despertar_midi->trava);
  EXPECT_TRUE(c->enlace_midi.despertar_midi->acordar);
}

}  // namespace
