/*
 * Covers what the controller does to its channels: setting, retargeting, moving, naming and muting
 * them, following volumes changed elsewhere, and the periodic maintenance. A channel's target is
 * in c->config and its value and mute in c->pots, while c->aplicar marks channels whose value
 * still has to reach the audio. Writes go out in tique, and atualizar_volumes reads the targets
 * back and compares them with the last readings. The tests look at both ends: the controller's
 * state and the simulated sessions and output.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "controlador_fixture.h"
#include "nucleo/canais/alvo.h"
#include "nucleo/controlador/alvos.h"
#include "nucleo/controlador/canais.h"
#include "nucleo/controlador/comandos.h"
#include "nucleo/controlador/mudos.h"
#include "nucleo/controlador/respostas.h"
#include "nucleo/controlador/tique.h"

namespace {

using apoio::pid_spotify;
using json::Valor;
using Canais = apoio::ControladorTeste;

TEST_F(Canais, DefinirPotLimitaEBloqueia) {
  // Values are clamped to 0 to 127, so 200 becomes 127 and -5 becomes 0, while 64 passes
  // unchanged.
  const std::pair<int64_t, int32_t> casos[] = {{200, 127}, {-5, 0}, {64, 64}};
  for (const auto& [v, esperado] : casos) {
    controlador::definir_pot(*c, 1, v, 10.0);
    EXPECT_EQ(c->pots[1].valor, esperado);
    // The lock lasts 0.6 s from the time passed in, so 10.0 gives 10.6.
    EXPECT_EQ(c->pots[1].bloqueio, 10.6);
    EXPECT_TRUE(c->aplicar.contains(1));
  }
}

TEST_F(Canais, RetargetDesmutaOAlvoAntigo) {
  canais({"app:spotify.exe", "foco", "mic", "nenhum"});
  c->config["som_mudo"] = false;
  controlador::alternar_mudo_canal(*c, 0, false);
  EXPECT_TRUE(sessao(pid_spotify).mudo);
  // The old target is unmuted before it is let go, since no channel would be left to undo its
  // mute. The new one starts unmuted and the pot takes over its volume.
  controlador::definir_alvo_canal(*c, 0, canais::ler_alvo("app:discord.exe"));
  EXPECT_FALSE(sessao(pid_spotify).mudo);
  EXPECT_FALSE(sessao(4410).mudo);
  EXPECT_FALSE(c->pots[0].mudo);
  EXPECT_EQ(c->pots[0].valor, 127);  // Discord's session is at 1.0
  EXPECT_TRUE(c->aplicar.contains(0));
  // Read from the file and not from memory: the new target is saved within the call.
  EXPECT_EQ(Valor::parse(maquina.ler(apoio::arquivo_config))["canais"][0], "app:discord.exe");

  c->pots[1].valor = 33;
  controlador::definir_alvo_canal(*c, 1, canais::ler_alvo("foco"));
  EXPECT_EQ(c->pots[1].valor, 33);  // the focus target has no readable volume
}

// The machine's processes, with every parent told (as /proc tells them):
// the focus then finds the session of the window's own process.
struct ProcessosComPais final : plataforma::Processos {
  explicit ProcessosComPais(std::shared_ptr<plataforma::Processos> p) : base(std::move(p)) {}
  std::optional<std::string> caminho_imagem(uint32_t pid) override { return base->caminho_imagem(pid); }
  std::optional<std::string> linha_comando(uint32_t pid) override { return base->linha_comando(pid); }
  std::optional<std::vector<uint8_t>> sid_dono(uint32_t pid) override { return base->sid_dono(pid); }
  std::optional<std::vector<plataforma::EntradaProcesso>> instantaneo() override { return base->instantaneo(); }
  uint32_t processo_atual() override { return base->processo_atual(); }
  std::optional<uint32_t> processo_janela_frente() override { return base->processo_janela_frente(); }
  std::vector<plataforma::JanelaTopo> janelas() override { return base->janelas(); }
  std::optional<uint32_t> processo_pai(uint32_t) override { return 1; }
  void aparar_memoria() override {}
  std::shared_ptr<plataforma::Processos> base;
};

TEST_F(Canais, FocoNaoTemVolumeLegivel) {
  constexpr uint32_t pid_chrome = 5230;  // the window in front
  // The focus is found in two ways, from the executable of the window or from the session of its
  // process, and both must behave alike here.
  for (const bool pais : {false, true}) {
    SCOPED_TRACE(pais ? "pais conhecidos" : "pais desconhecidos");
    // A new controller per round, so the second starts without the first one's pot values and lock
    // state.
    montar();
    if (pais) c->sistema.processos = std::make_shared<ProcessosComPais>(c->sistema.processos);
    canais({"foco", "master", "mic", "nenhum"});
    c->config["extras"] = Valor::parse(R"([{"alvo": "foco", "mudo": false}])");
    audio::atualizar_sessoes(c->motor);
    ASSERT_EQ(controlador::app_em_foco(*c), "chrome.exe");
    c->pots[0].valor = 30;
    // One step away from the value 30, which still counts as engaged below.
    c->pots[0].posicao = 31;
    controlador::atualizar_sincronia_pot(*c, 0);

    // The focused application's stream changed outside: the knob and the
    // point the pot must catch stay where they were.
    sessao(pid_chrome).volume = 70 / 127.0f;
    // Were the focus readable, the value would jump to 70 and the pot, standing at 31, would no
    // longer be engaged.
    controlador::atualizar_volumes(*c);
    EXPECT_EQ(c->pots[0].valor, 30);
    EXPECT_TRUE(c->pots[0].engatado);
    // The same rule holds for an extra channel: no volume is returned, which differs from a volume
    // of 0.
    EXPECT_FALSE(controlador::volume_extra(*c, 0));

    // Retargeting to the focus keeps the old value.
    c->pots[2].valor = 12;
    controlador::definir_alvo_canal(*c, 2, canais::ler_alvo("foco"));
    EXPECT_EQ(c->pots[2].valor, 12);
    EXPECT_TRUE(c->aplicar.contains(2));
  }
}

TEST_F(Canais, MoverCanalLevaOMudo) {
  canais({"master", "mic", "foco", "nenhum"});
  c->config["som_mudo"] = false;
  c->config["extras"] =
      Valor::parse(R"([{"alvo": "nenhum", "mudo": false}, {"alvo": "app:spotify.exe", "mudo": false}])");
  controlador::alternar_mudo_canal(*c, 0, false);
  EXPECT_TRUE(saida().mudo);
  // Positions 0 to 3 are the main channels and extras follow from 4, so 5 is extra 1. The two
  // places swap targets.
  controlador::mover_canal(*c, 0, 5);
  EXPECT_EQ(canais::texto_alvo(controlador::alvo_canal(*c, 0)), "app:spotify.exe");
  // The mute travels with its target. The output stays muted, now as extra 1, and Spotify arrives
  // at channel 0 unmuted.
  EXPECT_FALSE(c->pots[0].mudo);
  EXPECT_FALSE(sessao(pid_spotify).mudo);
  EXPECT_EQ(canais::texto_alvo(controlador::alvo_extra(*c, 1)), "master");
  EXPECT_TRUE(controlador::extra_mudo(*c, 1));
  EXPECT_TRUE(saida().mudo);
  // Positions past the last extra channel move nothing.
  controlador::mover_canal(*c, 0, 6);
  EXPECT_EQ(canais::texto_alvo(controlador::alvo_canal(*c, 0)), "app:spotify.exe");
}

TEST_F(Canais, ExtrasAdicionarERemover) {
  // Five additions leave four extras, as the call does nothing once the limit is reached.
  for (int k = 0; k < 5; ++k) controlador::adicionar_extra(*c);
  EXPECT_EQ(controlador::numero_extras(*c), 4u);
  c->config["extras"][1]["alvo"] = "app:spotify.exe";
  c->config["som_mudo"] = false;
  controlador::alternar_mudo_extra(*c, 1, false);
  EXPECT_TRUE(sessao(pid_spotify).mudo);
  // Meter levels use the same numbering as positions, so extra 1 is at 4 + 1 = 5.
  c->medidores.niveis[5] = 0.5;
  controlador::remover_extra(*c, 1);
  // Removing a muted channel undoes its mute first, or the application would stay silent with no
  // channel to turn it back on.
  EXPECT_FALSE(sessao(pid_spotify).mudo);
  EXPECT_EQ(controlador::numero_extras(*c), 3u);
  EXPECT_EQ(c->medidores.niveis[5], 0.0);
  // An index past the end is ignored.
  controlador::remover_extra(*c, 7);
  EXPECT_EQ(controlador::numero_extras(*c), 3u);
}

TEST_F(Canais, NomesDosAlvos) {
  // A name chosen by the user replaces the derived one, but an empty name counts as none:
  // "vazio.exe" falls back to "Vazio".
  c->config["nomes"] = Valor{{"discord.exe", "Chat"}, {"vazio.exe", ""}};
  const std::pair<const char*, const char*> casos[] = {
      {"master", "Volume geral"},
      {"mic", "Microfone"},
      {"foco", "App em foco"},
      {"app:#sistema", "Sons do sistema"},
      {"nenhum", "Nenhum"},
      {"", ""},
      {"app:spotify.exe", "Spotify"},
      {"app:discord.exe", "Chat"},
      {"app:vazio.exe", "Vazio"},
      {"app:", ""},
      {"outra", "outra"},
      {"app:élan.EXE", "Élan.EXE"},
  };
  // The derived name drops ".exe" and raises the first letter, even an accented one. The suffix is
  // matched by case, so "élan.EXE" keeps it. A target of unknown kind shows its own text.
  for (const auto& [alvo, nome] : casos) EXPECT_EQ(controlador::nome_alvo(*c, canais::ler_alvo(alvo)), nome) << alvo;
}

TEST_F(Canais, VolumeMudadoForaEAnotado) {
  canais({"master", "app:spotify.exe", "foco", "nenhum"});
  saida().escalar = 0.5f;
  sessao(pid_spotify).volume = 102 / 127.0f;
  // The first read only sets the reference; a change needs two readings to compare.
  controlador::atualizar_volumes(*c);
  saida().escalar = 0.8f;
  sessao(pid_spotify).volume = 103 / 127.0f;  // one step: followed silently
  controlador::atualizar_volumes(*c);
  // 0.8 of 127 is 101.6, which rounds to 102.
  EXPECT_EQ(c->pots[0].valor, 102);
  EXPECT_EQ(c->pots[1].valor, 103);
  const auto log = maquina.ler(apoio::arquivo_log);
  EXPECT_NE(log.find("[volume] canal 1: mudou fora do PRAVEX (50% -> 80%), o PRAVEX só acompanhou"), std::string::npos);
  // The log counts channels from 1, so this is Spotify's. Its move from 102 to 103 is a single
  // step, followed without a line.
  EXPECT_EQ(log.find("canal 2"), std::string::npos);
}

// Only a change between two reads of one target, with no write of the
// program's own between them, was made outside: a pot value that was never
// read from the target (set before its application played), the program's
// own write, a phone's command and a new target are not.
TEST_F(Canais, MudancaDoProprioPravexNaoEAnotadaComoDeFora) {
  // Each change is kept as a function so that it runs after the reference reading and not while
  // the table is built.
  const struct {
    const char* caso;
    std::function<void()> mudar;
  } casos[] = {
      {"valor nunca lido do alvo", [&] { c->pots[0].valor = 55; }},
      {"escrita do próprio PRAVEX",
       [&] {
         // Setting the pot only marks the channel; the tique after it does the write, which must
         // not be taken for an outside change.
         controlador::definir_pot(*c, 0, 100, 0.0);
         controlador::tique(*c);
       }},
      {"comando do celular",
       [&] {
         (void)controlador::despachar_comando(*c, "set_master_volume", Valor{{"value", 0.9}});
       }},
      {"alvo novo",
       [&] {
         // The reference reading belongs to the old target, so it must not be compared with
         // Discord's 0.2.
         controlador::definir_alvo_canal(*c, 0, canais::ler_alvo("app:discord.exe"));
         sessao(4410).volume = 0.2f;
       }},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.caso);
    canais({"master", "nenhum", "nenhum", "nenhum"});
    // Drops the readings of the previous case, which would otherwise serve as a reference in this
    // one.
    c->volumes_lidos = {};
    saida().escalar = 0.3f;
    // The first case skips this read, because it needs a pot value that did not come from the
    // target.
    if (std::string(caso.caso) != "valor nunca lido do alvo") controlador::atualizar_volumes(*c);
    caso.mudar();
    // Taken after the change, so lines the change itself writes are not counted against the read
    // that follows.
    const auto antes = maquina.ler(apoio::arquivo_log);
    controlador::atualizar_volumes(*c);
    EXPECT_EQ(maquina.ler(apoio::arquivo_log), antes);
  }
}

TEST_F(Canais, Manutencao) {
  canais({"master", "mic", "app:spotify.exe", "nenhum"});
  c->config["nomes"] = Valor{{"discord.exe", "Meu chat"}};
  c->config["som_mudo"] = false;
  c->nome_exe = "discord.exe";  // the program's own session
  sessao(4410).volume = 0.5f;
  sessao(4410).mudo = true;
  // The mute is recorded on the channel before the first maintenance, and that record is what
  // later mutes the reopened session.
  controlador::alternar_mudo_canal(*c, 2, false);

  controlador::manutencao(*c);
  // The program's own session is put back to full volume and unmuted, whatever was done to it in
  // the mixer.
  EXPECT_EQ(sessao(4410).volume, 1.0f);
  EXPECT_FALSE(sessao(4410).mudo);
  // Names are filled in for applications that have none; the user's "Meu chat" is kept and the
  // system sounds are left out.
  EXPECT_EQ(c->config["nomes"]["spotify.exe"], "Spotify");
  EXPECT_EQ(c->config["nomes"]["discord.exe"], "Meu chat");
  EXPECT_FALSE(c->config["nomes"].contains("#sistema"));
  EXPECT_EQ(c->config["caminhos"]["spotify.exe"], "C:\\Users\\usuario\\AppData\\Roaming\\Spotify\\Spotify.exe");
  EXPECT_FALSE(c->apps_ativos.contains("#sistema"));
  // Maintenance schedules its own next run, with a single task in the agenda. The test calls it
  // directly and does not wait for that task.
  ASSERT_EQ(c->agenda.tarefas.size(), 1u);
  EXPECT_EQ(c->agenda.tarefas[0].tipo, controlador::TipoTarefa::manutencao);

  // Spotify closes and opens again: its new session is muted again.
  auto& sessoes = saida().sessoes;
  std::erase_if(sessoes, [](const auto& s) { return s->pid == pid_spotify; });
  // This run between closing and reopening matters: it takes Spotify off the active list, so its
  // return is recognised as a reopening.
  controlador::manutencao(*c);
  EXPECT_FALSE(c->apps_ativos.contains("spotify.exe"));
  maquina.maquina().audio().adicionar_sessao(apoio::id_saida, pid_spotify);
  controlador::manutencao(*c);
  EXPECT_TRUE(sessao(pid_spotify).mudo);
  // Channel 3 in the log is index 2 in the code.
  EXPECT_NE(maquina.ler(apoio::arquivo_log).find("[volume] canal 3: spotify.exe reaberto, mudo reaplicado"),
            std::string::npos);
}

}  // namespace
