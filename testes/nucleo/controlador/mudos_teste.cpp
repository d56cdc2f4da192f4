/*
 * Exercises muting and the equalizer, from the user's action to the sound system or the file on
 * disk. Actions change the controller at once, but some effects are put on the agenda as tasks and
 * happen in a later tique, once the simulated clock has passed their due time. Tests therefore
 * advance the clock, tick, and then look at sessions, beeps or the equalizer file. Shutting down
 * must undo the mutes and leave the equalizer off without waiting for pending tasks.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "controlador_fixture.h"
#include "nucleo/controlador/canais.h"
#include "nucleo/controlador/encerrar.h"
#include "nucleo/controlador/mudos.h"

namespace {

using apoio::pid_spotify;
using controlador::TipoTarefa;
using Mudos = apoio::ControladorTeste;

// The tests also use the absence of this file as proof that no write has happened yet.
std::string arquivo_eq() { return std::string(apoio::pasta_apo) + "\\pravex_eq.txt"; }

// The system's own equalizer, answering or not; it keeps what it was given.
class EqualizadorGravado final : public plataforma::EqualizadorSistema {
 public:
  // Drives both the availability check and the result of aplicar.
  bool responde = true;
  std::vector<plataforma::EstadoEqSistema> aplicados;
  bool disponivel() override { return responde; }
  // Records the state even when it reports failure, so an empty aplicados means that aplicar was
  // not called at all.
  bool aplicar(const plataforma::EstadoEqSistema& e) override {
    aplicados.push_back(e);
    return responde;
  }
};

// The beep plays on the very output that is being muted, so the mute waits 170 ms for it: still
// open at 169 ms, muted at 170. Unmuting has no such wait.
TEST_F(Mudos, MasterMudaDepoisDoBipe) {
  canais({"master", "mic", "foco", "nenhum"});
  controlador::alternar_mudo_canal(*c, 0, true);
  EXPECT_EQ(bipes(), 1u);
  EXPECT_FALSE(saida().mudo);
  avancar_ms(169);
  controlador::tique(*c);
  EXPECT_FALSE(saida().mudo);
  avancar_ms(1);
  controlador::tique(*c);
  EXPECT_TRUE(saida().mudo);

  // Unmuted inside the 170 ms: the task finds the channel clear.
  controlador::alternar_mudo_canal(*c, 0, true);
  EXPECT_FALSE(saida().mudo);
  // The mute would fall due at 170 ms, the unmute comes at 100 and the tick only at 270, so the
  // overdue task runs and must look at the channel's present state before it mutes.
  controlador::alternar_mudo_canal(*c, 0, true);
  avancar_ms(100);
  controlador::alternar_mudo_canal(*c, 0, true);
  avancar_ms(170);
  controlador::tique(*c);
  EXPECT_FALSE(saida().mudo);

  // Without the beep the output is muted at once.
  c->config["som_mudo"] = false;
  controlador::alternar_mudo_canal(*c, 0, true);
  EXPECT_TRUE(saida().mudo);
}

// A focus channel remembers the name of the app it muted. Unmuting goes by that name, not by the
// app now in front, or Chrome would stay muted and Spotify, muted by the user, would be opened
// instead.
TEST_F(Mudos, FocoDesmutaOMesmoApp) {
  canais({"foco", "master", "mic", "nenhum"});
  c->config["som_mudo"] = false;
  c->config["extras"] = json::Valor::parse(R"([{"alvo": "foco", "mudo": false}])");
  // Chrome (5230) is in front: channel 0 and extra 0 mute it.
  controlador::alternar_mudo_canal(*c, 0, true);
  controlador::alternar_mudo_extra(*c, 0, true);
  EXPECT_EQ(c->pots[0].foco_mudo, "chrome.exe");
  EXPECT_EQ(c->foco_mudo_extra[0], "chrome.exe");
  EXPECT_TRUE(sessao(5230).mudo);
  maquina.maquina().processos().definir_frente(pid_spotify);
  sessao(pid_spotify).mudo = true;  // muted by the user, not by us
  controlador::alternar_mudo_canal(*c, 0, true);
  EXPECT_FALSE(sessao(5230).mudo);
  EXPECT_TRUE(sessao(pid_spotify).mudo);
  // The channel has just unmuted Chrome, so it is muted again by hand to show that the extra keeps
  // its own memory and finds the same app through it.
  sessao(5230).mudo = true;
  controlador::alternar_mudo_extra(*c, 0, true);
  EXPECT_FALSE(sessao(5230).mudo);
  EXPECT_TRUE(sessao(pid_spotify).mudo);
  EXPECT_FALSE(c->foco_mudo_extra[0]);
}

// The microphone's real state decides, not the channel's flag: with the microphone already muted
// from outside, the first press opens it and the flag stays false. Only the second press mutes
// both.
TEST_F(Mudos, CanalMicComMicrofoneMudoDeFora) {
  canais({"mic", "master", "foco", "nenhum"});
  mic().mudo = true;
  controlador::alternar_mudo_canal(*c, 0, true);
  EXPECT_FALSE(mic().mudo);
  EXPECT_FALSE(c->pots[0].mudo);
  controlador::alternar_mudo_canal(*c, 0, true);
  EXPECT_TRUE(mic().mudo);
  EXPECT_TRUE(c->pots[0].mudo);
  controlador::alternar_mudo_mic(*c);  // unmuting the microphone clears the channel
  EXPECT_FALSE(mic().mudo);
  EXPECT_FALSE(c->pots[0].mudo);
}

TEST_F(Mudos, SomMudoTocaUmaAmostraAoLigar) {
  c->config["som_mudo"] = false;
  controlador::alternar_som_mudo(*c);
  EXPECT_EQ(bipes(), 1u);
  controlador::alternar_som_mudo(*c);
  // Switching the sound off is silent; the count is still the one beep from switching it on.
  EXPECT_EQ(bipes(), 1u);
  EXPECT_EQ(c->config["som_mudo"], false);
}

TEST_F(Mudos, GanhosEmMeioDbLimitados) {
  struct Caso {
    double x, g;
  };
  // Gains are rounded to the nearest half and kept within -12 to 12. Ties go to the even
  // half-step: 0.25 is 0.5 steps and becomes 0, while 0.75 is 1.5 steps and becomes 2 steps, or 1
  // dB.
  const Caso casos[] = {{3.26, 3.5}, {30, 12}, {-30, -12}, {0.25, 0}, {0.75, 1}, {-2.74, -2.5}, {12.2, 12}};
  for (const auto& k : casos) {
    controlador::definir_ganho_eq(*c, "graves", k.x);
    EXPECT_EQ(c->config["eq"]["graves"], k.g) << k.x;
  }
}

TEST_F(Mudos, UmaEscritaCentoEVinteMsDepoisDaUltima) {
  c->config["eq"]["ligado"] = true;
  for (int k = 0; k < 20; ++k) {
    controlador::definir_ganho_eq(*c, "medios", k * 0.5);
    avancar_ms(5);
    controlador::tique(*c);
  }
  // Twenty changes leave a single task, because each new change moves the pending one instead of
  // adding another.
  EXPECT_EQ(std::count_if(c->agenda.tarefas.begin(), c->agenda.tarefas.end(),
                          [](const auto& t) { return t.tipo == TipoTarefa::aplicar_eq; }),
            1);
  EXPECT_FALSE(maquina.maquina().arquivos().existe(arquivo_eq()));
  // The loop already advanced 5 ms after the last change, so this makes 119 ms, one short of the
  // delay.
  avancar_ms(114);
  controlador::tique(*c);
  EXPECT_FALSE(maquina.maquina().arquivos().existe(arquivo_eq()));
  avancar_ms(1);
  controlador::tique(*c);
  EXPECT_EQ(c->estado_apo, equalizador::apo_ok);
  const auto texto = maquina.ler(arquivo_eq());
  EXPECT_EQ(texto, equalizador::texto_arquivo_eq(true, config::ganhos_eq(c->config)));

  // The same value again schedules nothing.
  controlador::definir_ganho_eq(*c, "medios", 9.5);
  // The loop ended on 19 * 0.5 = 9.5, so setting 9.5 again changes no gain.
  EXPECT_TRUE(c->agenda.tarefas.empty() ||
              std::none_of(c->agenda.tarefas.begin(), c->agenda.tarefas.end(),
                           [](const auto& t) { return t.tipo == TipoTarefa::aplicar_eq; }));
}

// The 120 ms delay alone would never end while changes arrive every 40 ms, so a write is also
// forced 500 ms after the first unwritten change. Change 1 comes at 0 ms and the file is written
// at 500 with change 13; change 14 at 520 leads to the write at 1020, and change 27 at 1040 to the
// one at 1540.
TEST_F(Mudos, SliderQueNaoParaGravaACada500ms) {
  c->config["eq"]["ligado"] = true;
  // A change every 40 ms for 2 s: the gains on disk are never more than
  // 500 ms behind the newest one.
  int ultima_gravada = -1, escritas = 0;
  std::string anterior;
  for (int k = 1; k <= 50; ++k) {
    // The remainder keeps the gain between 0 and 11.5, inside the limit, and makes each value
    // differ from the one before, so every step is a real change.
    controlador::definir_ganho_eq(*c, "medios", (k % 24) * 0.5);
    for (int ms = 0; ms < 40; ms += 10) {
      avancar_ms(10);
      controlador::tique(*c);
      const auto texto = maquina.ler(arquivo_eq());
      if (texto != anterior) {
        anterior = texto;
        ++escritas;
        ultima_gravada = k;
      }
    }
    // 500 ms is 12.5 steps of 40 ms, hence at most 13 changes of lag; before that the first write
    // may not have come.
    if (k >= 13) {
      EXPECT_GE(ultima_gravada, k - 13) << k;
    }
  }
  EXPECT_EQ(escritas, 3);  // at 500, 1020 and 1540 ms
  avancar_ms(120);
  controlador::tique(*c);
  EXPECT_EQ(maquina.ler(arquivo_eq()), equalizador::texto_arquivo_eq(true, config::ganhos_eq(c->config)));
}

TEST_F(Mudos, Perfis) {
  // Profile names must match exactly, accent included; an unknown name changes nothing and
  // schedules nothing.
  controlador::aplicar_perfil_eq(*c, "musica");
  EXPECT_EQ(controlador::perfil_eq_atual(config::ganhos_eq(c->config)), "Plano");
  EXPECT_TRUE(c->agenda.tarefas.empty());
  controlador::aplicar_perfil_eq(*c, "Música");
  EXPECT_EQ(controlador::perfil_eq_atual(config::ganhos_eq(c->config)), "Música");
  EXPECT_EQ(c->agenda.tarefas.size(), 1u);
  auto g = config::ganhos_eq(c->config);
  // Gains are compared with a small tolerance: 0.005 dB away still counts as the profile, 0.01 dB
  // away does not.
  g["graves"] += 0.005;
  EXPECT_EQ(controlador::perfil_eq_atual(g), "Música");
  g["graves"] += 0.005;
  EXPECT_EQ(controlador::perfil_eq_atual(g), "Personalizado");
}

TEST_F(Mudos, EncerrarDesmutaEGravaOEq) {
  canais({"master", "app:spotify.exe", "foco", "nenhum"});
  c->config["som_mudo"] = false;
  c->config["extras"] = json::Valor::parse(R"([{"alvo": "app:discord.exe", "mudo": false}])");
  controlador::alternar_mudo_canal(*c, 0, true);
  controlador::alternar_mudo_canal(*c, 1, true);
  controlador::alternar_mudo_extra(*c, 0, true);
  EXPECT_TRUE(saida().mudo);
  EXPECT_TRUE(sessao(pid_spotify).mudo);
  EXPECT_TRUE(sessao(4410).mudo);
  controlador::definir_ganho_eq(*c, "agudos", 4);
  // Only 50 of the 120 ms have passed, so the treble change is still unwritten when shutdown
  // begins.
  avancar_ms(50);

  controlador::encerrar(*c);
  EXPECT_TRUE(c->encerrado);
  EXPECT_FALSE(saida().mudo);
  EXPECT_FALSE(sessao(pid_spotify).mudo);
  EXPECT_FALSE(sessao(4410).mudo);
  EXPECT_EQ(chamadas->pontes_paradas, 1);
  EXPECT_EQ(chamadas->portas_fechadas, 1);
  EXPECT_TRUE(c->display_usb.estado->parar);
  // The file is switched off but carries the newest gains, and the saved configuration keeps them
  // as well, while the extra's mute is saved as false.
  EXPECT_EQ(maquina.ler(arquivo_eq()), equalizador::texto_arquivo_eq(false, config::ganhos_eq(c->config)));
  const auto salvo = json::Valor::parse(maquina.ler(apoio::arquivo_config));
  EXPECT_EQ(salvo["extras"][0]["mudo"], false);
  EXPECT_EQ(salvo["eq"]["agudos"], 4.0);

  // Closing twice is allowed; the second call must not stop the bridge again.
  controlador::encerrar(*c);
  EXPECT_EQ(chamadas->pontes_paradas, 1);
}

// With the system's equalizer the state goes to it, never to Equalizer APO's
// file; a server that did not answer is asked again by the next apply.
TEST_F(Mudos, EqualizadorDoSistemaRecebeOEstadoEnaoOArquivo) {
  auto eq = std::make_shared<EqualizadorGravado>();
  eq->responde = false;
  c->sistema.equalizador = eq;
  c->config["eq"]["ligado"] = true;
  controlador::aplicar_perfil_eq(*c, "Plano");
  controlador::definir_ganho_eq(*c, "medios", 6);
  avancar_ms(120);
  controlador::tique(*c);
  EXPECT_EQ(c->estado_apo, equalizador::apo_ausente);
  EXPECT_TRUE(eq->aplicados.empty());

  eq->responde = true;
  // A different gain is needed here, since repeating 6 would schedule no new apply.
  controlador::definir_ganho_eq(*c, "medios", 6.5);
  avancar_ms(120);
  controlador::tique(*c);
  EXPECT_EQ(c->estado_apo, equalizador::apo_ok);
  ASSERT_EQ(eq->aplicados.size(), 1u);
  const auto& e = eq->aplicados.back();
  EXPECT_TRUE(e.ligado);
  EXPECT_EQ(e.perfil, controlador::perfil_eq_atual(config::ganhos_eq(c->config)));
  // The preamp and the filters are the file's, line by line.
  std::string linhas = fmt::format("Preamp: {:.1f} dB\n", e.preamp);
  for (const auto& f : e.filtros)
    linhas += fmt::format("Filter: ON {} Fc {} Hz Gain {:.1f} dB Q {:.2f}\n", f.tipo, f.freq, f.ganho, f.q);
  const auto texto = equalizador::texto_arquivo_eq(true, config::ganhos_eq(c->config));
  // The first line of the file has no counterpart in the state handed to the system, so the
  // comparison starts after it.
  EXPECT_EQ(texto.substr(texto.find('\n') + 1), linhas);
  EXPECT_FALSE(maquina.maquina().arquivos().existe(arquivo_eq()));

  // Toggling applies at once, without advancing the clock or ticking, unlike a gain change.
  controlador::alternar_eq(*c);
  ASSERT_EQ(eq->aplicados.size(), 2u);
  EXPECT_FALSE(eq->aplicados.back().ligado);
}

}  // namespace
