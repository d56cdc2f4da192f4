/*
 * Checks what the controller reports about itself: the general state in full and display form, the
 * phone's state, the equalizer's state and the status sentences of channels. The fixture sets
 * known targets and knob values on a simulated machine. Most tests then change a part of that
 * state and compare compact JSON with literal text, so key order and number format count as well.
 * Equalizer parts are kept in the controller between replies, and two tests empty them to compare
 * a reused reply with a fresh one. The last two tests call formatting functions without a
 * controller.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "controlador_fixture.h"
#include "nucleo/controlador/canais.h"
#include "nucleo/controlador/comandos.h"
#include "nucleo/controlador/respostas.h"

namespace {

using json::Valor;
using Respostas = apoio::ControladorTeste;

// Four fixed channels take indices 0 to 3 and the two extras follow as 4 and 5, which is how the
// commands and the expected texts below refer to them.
class Estados : public apoio::ControladorTeste {
 protected:
  void SetUp() override {
    // The base set-up has to run first, because the lines after it already use c.
    apoio::ControladorTeste::SetUp();
    canais({"master", "mic", "app:spotify.exe", "nenhum"});
    c->config["extras"] = Valor::parse(R"j([{"alvo": "app:spotify.exe", "mudo": false},
                                           {"alvo": "app:discord.exe", "mudo": true}])j");
    c->config["nomes"] = Valor{{"spotify.exe", "Spotify"}};
    // Knob values run from 0 to 127 and are reported in percent: 64 / 127 gives 50 and 127 gives
    // 100. Channels 1 and 3 get no value here and report null.
    c->pots[0].valor = 64;
    c->pots[2].valor = 127;
  }
  // Makes Spotify the current player. The fields are written under the state's own lock, which is
  // released on return, before a test asks for a reply.
  void tocar() {
    auto& m = *c->midia.midia;
    std::lock_guard g(m.trava);
    m.app = "spotifyab.spotifymusic_zpdnekdrzrea0!spotify";
    m.titulo = "Faixa";
    m.artista = "Artista";
    m.tocando = true;
    // Position and duration carry two decimals so that the rounding to one shows: the display
    // reply has 12.3 and 200.0.
    m.posicao = 12.34;
    m.duracao = 200.05;
    m.pode_buscar = true;
    m.capa = std::make_shared<const std::vector<uint8_t>>(std::vector<uint8_t>{1, 2, 3});
    m.capa_id = 77;
  }
};

// The fixed channels: master at 64 (50 %), mic without a value, Spotify at
// 127 (its peak 0.42 at full gain), nenhum.
const std::string fixos =
    R"j({"alvo":"master","ativo":true,"estado":"● Ativo","indice":0,"mudo":false,"nivel":0.631,"nome":"Volume geral","titulo":"PRAVEX 1","valor":50},{"alvo":"mic","ativo":true,"estado":"● Ativo","indice":1,"mudo":false,"nivel":0.277,"nome":"Microfone","titulo":"PRAVEX 2","valor":null},{"alvo":"app:spotify.exe","ativo":true,"estado":"● Tocando som agora","indice":2,"mudo":false,"nivel":0.791,"nome":"Spotify","titulo":"PRAVEX 3","valor":100},{"alvo":"nenhum","ativo":false,"estado":"Sem aplicativo escolhido","indice":3,"mudo":false,"nivel":0.0,"nome":"Nenhum","titulo":"PRAVEX 4","valor":null})j";
// It has the same target as channel 2 but a value of its own: 80, in line with the session's
// volume of 0.8, where the knob gives 100. The level falls with it, from 0.791 to 0.738.
const std::string extra1 =
    R"j({"alvo":"app:spotify.exe","ativo":true,"estado":"● Tocando som agora","indice":4,"mudo":false,"nivel":0.738,"nome":"Spotify","titulo":"EXTRA 1","valor":80})j";
// Muting brings the level to 0.0 but leaves the value at 100.
const std::string extra2 =
    R"j({"alvo":"app:discord.exe","ativo":true,"estado":"Mudo — aperte para reativar","indice":5,"mudo":true,"nivel":0.0,"nome":"Discord","titulo":"EXTRA 2","valor":100})j";

TEST_F(Estados, FormaCompleta) {
  // false asks for the full form. The display form, asked for with true, leaves out the
  // microphone, output, version, resource and equalizer fields.
  auto r = controlador::estado_geral(*c, false);
  // The equalizer's part is taken out and compared on its own, which keeps its long lists out of
  // the literal below.
  const auto eq = r["eq"];
  r.erase("eq");
  EXPECT_EQ(json::compacto(r),
            "{\"canais\":[" + fixos + "," + extra1 + "," + extra2 +
                R"j(],"controle":null,"entrada":"Microfone (HyperX Cloud II)",)j"
                R"j("mic":{"existe":true,"mudo":false,"nivel":0.277,"nome":"Microfone (HyperX Cloud II)","valor":75},)j"
                R"j("midia":null,"pc":"PC-SIMULADO","pravex":true,"recursos":["midia","trocar"],)j"
                R"j("saida":"Alto-falantes (Realtek(R) Audio)","saida_mudo":false,"versao":"3.0.7"})j");
  EXPECT_EQ(json::compacto(eq), json::compacto(controlador::estado_eq(*c)));
}

// The replies carry the equalizer's lists as the text they were written to:
// over a run of commands and states, each reply's text is the one its tree
// gives with the equalizer's state built afresh.
TEST_F(Estados, RespostasEscritasComoAsArvores) {
  // Builds a step that changes a gain straight in the settings, without the command that normally
  // does it, or removes the band when given no value. The inner lambda copies banda and g because
  // it runs later, after this call has returned.
  const auto ganho = [this](const char* banda, std::optional<double> g) {
    return [=, this] {
      if (g)
        c->config["eq"][banda] = *g;
      else
        c->config["eq"].erase(banda);
    };
  };
  const std::function<void()> nada = [] {};
  // The steps build on one another, since the controller is not rebuilt between them: parts kept
  // at one step are there to be reused, or to be out of date, at the next. The step from -0 to 0
  // matters because the two compare equal as doubles though their text can differ, so equality
  // alone would not notice the change.
  const struct {
    const char* nome;
    std::function<void()> antes;
    const char* comando;
    Valor params;
  } passos[] = {
      {"inicial", nada, "get_pravex", Valor::object()},
      {"volume", nada, "canal_volume", {{"indice", 0}, {"valor", 0.25}}},
      {"ganho", nada, "eq_ganho", {{"banda", "graves"}, {"valor", 3.5}}},
      {"o mesmo ganho", nada, "eq_ganho", {{"banda", "graves"}, {"valor", 3.5}}},
      {"mudo com ganho inalterado", nada, "canal_mudo", {{"indice", 1}}},
      {"ganho -0", ganho("graves", -0.0), "get_pravex", Valor::object()},
      {"ganho 0 depois de -0", ganho("graves", 0.0), "canal_volume", {{"indice", 2}, {"valor", 1.0}}},
      {"mídia tocando", [this] { tocar(); }, "canal_volume", {{"indice", 4}, {"valor", 0.5}}},
      {"outra banda com mídia", nada, "eq_ganho", {{"banda", "agudos"}, {"valor", -6.0}}},
      {"mudo de um extra", nada, "canal_mudo", {{"indice", 5}}},
      {"sem extras", [this] { c->config["extras"] = Valor::array(); }, "canal_mudo", {{"indice", 0}}},
      {"banda fora da configuração", ganho("agudos", std::nullopt), "get_pravex", Valor::object()},
      {"ganho fracionário", ganho("medios", 0.004), "canal_volume", {{"indice", 1}, {"valor", 0.75}}},
  };
  for (const auto& p : passos) {
    p.antes();
    const auto r = controlador::despachar_comando(*c, p.comando, p.params);
    // The error is read only if the assertion fails, so a good reply is never asked for one.
    ASSERT_TRUE(r) << p.nome << ": " << r.error();
    // The tree path, the kept parts left as they were for the next step.
    auto guardadas = std::exchange(c->partes_eq, std::nullopt);
    Valor arvore = *r;
    // With partes_eq empty there is nothing to reuse, so this list comes from the current
    // settings. A stale list in the reply then shows up as a difference in the text.
    arvore["eq"] = controlador::estado_eq(*c);
    c->partes_eq = std::move(guardadas);
    EXPECT_EQ(json::compacto(*r), json::compacto(arvore)) << p.nome;
    // The indented form is compared too, because text written beforehand has to come out right in
    // both layouts.
    EXPECT_EQ(json::indentado(*r), json::indentado(arvore)) << p.nome;
  }
}

TEST_F(Estados, FormaDoDisplay) {
  // Nothing is playing yet, so midia is null and neither extra channel is listed.
  EXPECT_EQ(json::compacto(controlador::estado_geral(*c, true)),
            "{\"canais\":[" + fixos + R"j(],"controle":null,"midia":null,"pc":"PC-SIMULADO"})j");
  // With Spotify playing, the extra channel on its target follows the fixed
  // ones; the one on Discord does not.
  tocar();
  // There is no "bandas" key here; it appears in the next test, once a source of bars is
  // installed.
  EXPECT_EQ(
      json::compacto(controlador::estado_geral(*c, true)),
      "{\"canais\":[" + fixos + "," + extra1 +
          R"j(],"controle":null,"midia":{"alvo":"app:spotify.exe","app":"Spotify","artista":"Artista",)j"
          R"j("capa_id":77,"dur":200.0,"nivel":0.0,"pode_buscar":true,"pos":12.3,"titulo":"Faixa","tocando":true},)j"
          R"j("pc":"PC-SIMULADO"})j");
}

TEST_F(Estados, MidiaSemProgramaEBarras) {
  tocar();
  {
    // The lock ends with this block, before estado_geral reads the same player state.
    auto& m = *c->midia.midia;
    std::lock_guard g(m.trava);
    m.app = "desconhecido!app";
    m.capa.reset();
  }
  // Returns two bars more than it is asked for, to show whose count the reply follows.
  c->medidores.fonte_barras = std::make_shared<std::function<std::optional<std::vector<double>>(std::size_t)>>(
      [](std::size_t n) { return std::optional(std::vector<double>(n + 2, 0.015)); });
  auto midia = controlador::estado_geral(*c, true)["midia"];
  // An id that maps to no program gives an empty target, and the name shown is the part before the
  // "!".
  EXPECT_EQ(midia["alvo"], "");
  EXPECT_EQ(midia["app"], "desconhecido");
  // tocar set the cover's id to 77, but without image data the reply says 0.
  EXPECT_EQ(midia["capa_id"], 0);
  // 23 is the source's own length, n + 2 for an n of 21: the reply neither cuts nor pads the list.
  EXPECT_EQ(midia["bandas"].size(), 23u);
  // 0.015 is 1.5 %, which rounds to 2, while the level below still reads 0.0 for a sound this
  // faint.
  EXPECT_EQ(midia["bandas"][0], 2);
  EXPECT_EQ(midia["nivel"], 0.0);
  *c->medidores.fonte_barras = [](std::size_t) { return std::optional(std::vector<double>{0.5, 1.7, -1}); };
  // Bars are held between 0 and 100: 0.5 gives 50, 1.7 is cut to 100 and -1 is raised to 0. The
  // level stops at 1.0 in the same way.
  midia = controlador::estado_geral(*c, true)["midia"];
  EXPECT_EQ(json::compacto(midia["bandas"]), "[50,100,0]");
  EXPECT_EQ(midia["nivel"], 1.0);
}

// What the platform says of the player comes before the id's mapping: its
// own name is shown as it is, and the executable it names is the target even
// where the id alone would map to a Windows one (or to none).
TEST_F(Estados, MidiaComNomeEExecutavelDoSistema) {
  struct Caso {
    const char* id;
    const char* nome;
    // Three states, not two: a name is used as the target, an empty string means the executable is
    // unknown and gives no target, and no value at all leaves the decision to the id's mapping,
    // which turns "firefox-esr" into firefox.exe.
    std::optional<std::string> exe;
    const char* alvo;
    const char* app;
  } casos[] = {
      {"tocador-teste/python3.11", "Tocador de Teste", "python3.11", "app:python3.11", "Tocador de Teste"},
      {"firefox-esr", "", "firefox-esr", "app:firefox-esr", "Firefox-esr"},
      // Its process could not be read: no target is made up from the id.
      {"firefox-esr", "", "", "", "firefox-esr"},
      {"firefox-esr", "", std::nullopt, "app:firefox.exe", "Firefox"},
  };
  tocar();
  for (const auto& caso : casos) {
    {
      auto& m = *c->midia.midia;
      // Held only while the player's fields are written, so that the reply below can read them.
      std::lock_guard g(m.trava);
      m.app = caso.id;
      m.nome_app = caso.nome;
      m.exe_app = caso.exe;
    }
    const auto midia = controlador::estado_geral(*c, true)["midia"];
    EXPECT_EQ(midia["alvo"], caso.alvo) << caso.id << " " << caso.exe.value_or("(nada)");
    EXPECT_EQ(midia["app"], caso.app) << caso.id << " " << caso.exe.value_or("(nada)");
  }
}

TEST_F(Estados, Celular) {
  // Volumes are fractions from 0 to 1 here, not the percentages of the general state. A program's
  // name can come from its executable, as "chrome" does.
  EXPECT_EQ(
      json::compacto(controlador::estado_celular(*c)),
      R"j({"applications":[{"level":0.42,"mute":false,"name":"Spotify","processId":3120,"volume":0.8},)j"
      R"j({"level":0.18,"mute":false,"name":"Discord","processId":4410,"volume":1.0},)j"
      R"j({"level":0.0,"mute":false,"name":"chrome","processId":5230,"volume":0.5}],)j"
      R"j("equalizer":{"available":false,"reason":"Ainda não disponível pelo celular."},)j"
      R"j("microphone":{"mute":false,"name":"Microfone (HyperX Cloud II)","volume":0.75},)j"
      R"j("output":{"mute":false,"name":"Alto-falantes (Realtek(R) Audio)","volume":0.62},"pcName":"PC-SIMULADO"})j");
  // A Linux path gives its file name, as a Windows one does.
  maquina.maquina().processos().adicionar(apoio::pid_spotify, "/usr/bin/pacat");
  // The sessions have to be refreshed for the new process path to reach the reply.
  audio::atualizar_sessoes(c->motor);
  EXPECT_EQ(controlador::estado_celular(*c)["applications"][0]["name"], "pacat");
  maquina.maquina().audio().remover(apoio::id_mic);
  maquina.maquina().ambiente().remover("COMPUTERNAME");
  audio::atualizar_sessoes(c->motor);
  const auto r = controlador::estado_celular(*c);
  // With the microphone removed the key stays in place, holding an empty name and a volume of 0,
  // so a reader still finds the same shape.
  EXPECT_EQ(json::compacto(r["microphone"]), R"j({"mute":false,"name":"","volume":0})j");
}

TEST_F(Estados, UmNomeDoComputadorEmTodoLugar) {
  // The phone's state, the display's state and discovery name the computer
  // by one rule: COMPUTERNAME, else the host name, else "PC".
  const std::string host = c->sistema.rede->nome_host().value_or("");
  // An empty host name would make the second case fall through to "PC" and prove nothing about the
  // network's part.
  ASSERT_FALSE(host.empty());
  const struct {
    bool variavel, rede;
    std::string nome;
  } casos[] = {{true, true, "PC-SIMULADO"}, {false, true, host}, {false, false, "PC"}};
  // Kept aside because the loop sets the controller's own pointer to null. The variable, by
  // contrast, is removed and not put back, so the case that needs it has to come first.
  const auto rede = c->sistema.rede;
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    if (!caso.variavel) maquina.maquina().ambiente().remover("COMPUTERNAME");
    c->sistema.rede = caso.rede ? rede : nullptr;
    EXPECT_EQ(controlador::nome_pc(c->sistema), caso.nome);
    EXPECT_EQ(controlador::estado_celular(*c)["pcName"], caso.nome);
    EXPECT_EQ(controlador::estado_geral(*c, true)["pc"], caso.nome);
  }
}

TEST_F(Estados, Equalizador) {
  c->config["eq"]["graves"] = 3.5;
  const auto eq = controlador::estado_eq(*c);
  EXPECT_EQ(eq["estado"], "pendente");
  // One gain away from the flat settings is enough for the profile to stop bearing a preset's
  // name.
  EXPECT_EQ(eq["perfil"], "Personalizado");
  EXPECT_EQ(json::compacto(eq["perfis"]), R"j(["Plano","Jogo","Música","Cinema","Voz","Graves+"])j");
  std::string freqs;
  for (const auto& b : eq["bandas"]) freqs += b["freq"].get<std::string>() + ";";
  EXPECT_EQ(freqs, "60 Hz;150 Hz;400 Hz;1 kHz;2.5 kHz;6 kHz;12 kHz;");
  // Band 1 is "graves", the one labelled 150 Hz in the list above.
  EXPECT_EQ(eq["bandas"][1]["ganho"], 3.5);
  // Compared as text because the number has to be written as a real, "-12.0" and not "-12".
  EXPECT_EQ(json::compacto(eq["min"]), "-12.0");
  // The size is asserted first, since the lines below index points 0 and 59 directly. The curve
  // runs from 20 Hz to 20 kHz, both ends included.
  ASSERT_EQ(eq["curva"].size(), 60u);
  EXPECT_EQ(eq["curva"][0][0], 20.0);
  EXPECT_EQ(eq["curva"][59][0], 20000.0);
  for (const auto& ponto : eq["curva"]) {
    // A value with two decimals becomes whole when multiplied by 100. The tolerance allows for
    // binary fractions, which cannot hold most decimals exactly.
    const double g = ponto[1].get<double>() * 100;
    EXPECT_NEAR(g, std::nearbyint(g), 1e-9);  // two decimals
  }
  EXPECT_EQ(eq["aviso"], "");
}

// The equalizer's parts kept between replies: after each change of the
// gains the reply is the one a first reply would give, to the byte.
TEST_F(Estados, EqualizadorGuardadoIgualAoNovo) {
  const struct {
    const char* banda;
    std::optional<double> ganho;  // none: the band leaves the settings
  } passos[] = {{"graves", 3.5},   {"graves", 3.5},          {"agudos", -6.0},    {"graves", 0.0}, {"graves", -0.0},
                {"medios", 0.004}, {"medios", std::nullopt}, {"subgraves", 12.0}, {"graves", 3.5}};
  (void)controlador::estado_eq(*c);
  // The first call may use the parts kept from the step before, and the reset then forces the
  // second to build them anew. That second call also fills them again, ready for the next step.
  // The repeated 3.5 at the start covers the case where nothing has changed.
  for (std::size_t i = 0; i < std::size(passos); ++i) {
    const auto& [banda, ganho] = passos[i];
    if (ganho)
      c->config["eq"][banda] = *ganho;
    else
      c->config["eq"].erase(banda);
    const std::string guardado = json::compacto(controlador::estado_eq(*c));
    c->partes_eq.reset();
    EXPECT_EQ(guardado, json::compacto(controlador::estado_eq(*c))) << "passo " << i;
  }
}

TEST_F(Estados, TextosDeStatus) {
  // The connected controller supplies the name "PRAVEX SOLO" checked at the end; in the other
  // tests "controle" is null.
  conectar_midi();
  canais({"app:spotify.exe", "foco", "nenhum", "app:steam.exe"});
  // The channel's value is 100 of 127, which is 79 %. The knob itself stands at 40, below it, so
  // the sentence asks to turn up; at 120 it lies above and the arrow points down.
  c->pots[0].valor = 100;
  c->pots[0].posicao = 40;
  // Reads the controller afresh at each call, so the changes made between the checks take effect.
  const auto status = [&](std::size_t i) {
    const auto s = controlador::status_canal(*c, i);
    return std::pair(s.ativo, controlador::frase_status(s));
  };
  EXPECT_EQ(status(0), std::pair(true, std::string("▲ Gire até 79% para assumir")));
  c->pots[0].posicao = 120;
  EXPECT_EQ(status(0).second, "▼ Gire até 79% para assumir");
  // Once the knob has engaged, its position no longer matters and the channel's usual status
  // returns.
  c->pots[0].engatado = true;
  EXPECT_EQ(status(0).second, "● Tocando som agora");
  EXPECT_EQ(status(1), std::pair(true, std::string("Segue a janela ativa")));
  // Mute wins over following the active window but not over a missing target: channel 2 is muted
  // as well and still says that no application is chosen.
  c->pots[1].mudo = c->pots[2].mudo = true;
  EXPECT_EQ(status(1), std::pair(false, std::string("Mudo — aperte para reativar")));
  EXPECT_EQ(status(2), std::pair(false, std::string("Sem aplicativo escolhido")));
  EXPECT_EQ(status(3), std::pair(false, std::string("○ Sem som agora")));
  EXPECT_EQ(controlador::estado_geral(*c, true)["controle"], "PRAVEX SOLO");
}

// Each status as the general state writes it and as a channel card lays it
// out: the dot apart, the mute and take-over sentences in two lines.
TEST(StatusCanal, FraseLinhasEPonto) {
  using S = controlador::StatusCanal::Situacao;
  using P = controlador::PontoStatus;
  struct Caso {
    controlador::StatusCanal status;
    const char *frase, *l1, *l2;
    P ponto;
  };
  const Caso casos[] = {
      {{S::sem_alvo}, "Sem aplicativo escolhido", "Sem aplicativo escolhido", "", P::nenhum},
      {{S::mudo}, "Mudo — aperte para reativar", "Mudo — aperte para", "reativar", P::nenhum},
      {{S::assumir, true, true, 50}, "▲ Gire até 50% para assumir", "▲ Gire até 50% para", "assumir", P::nenhum},
      {{S::assumir, false, false, 0}, "▼ Gire até 0% para assumir", "▼ Gire até 0% para", "assumir", P::nenhum},
      {{S::foco, true}, "Segue a janela ativa", "Segue a janela ativa", "", P::nenhum},
      {{S::tocando, true}, "● Tocando som agora", "Tocando som agora", "", P::cheio},
      {{S::ativo, true}, "● Ativo", "Ativo", "", P::cheio},
      {{S::sem_som}, "○ Sem som agora", "Sem som agora", "", P::vazio},
      {{S::indisponivel}, "Indisponível", "Indisponível", "", P::nenhum},
  };
  for (const auto& caso : casos) {
    EXPECT_EQ(controlador::frase_status(caso.status), caso.frase);
    // The arrows stay in the first line and do not count as a dot; only ● and ○ do, as cheio and
    // vazio. Where there is a second line, it is the last word of the sentence.
    const auto [l1, l2] = controlador::linhas_status(caso.status);
    EXPECT_EQ(l1, caso.l1) << caso.frase;
    EXPECT_EQ(l2, caso.l2) << caso.frase;
    EXPECT_EQ(controlador::ponto_status(caso.status), caso.ponto) << caso.frase;
  }
}

TEST(Numeros, TextoENivel) {
  // Whole numbers lose their decimal part and others keep it, as in the band labels "1 kHz" and
  // "2.5 kHz".
  EXPECT_EQ(controlador::texto_numero(2500.0 / 1000), "2.5");
  EXPECT_EQ(controlador::texto_numero(1000.0 / 1000), "1");
  EXPECT_EQ(controlador::texto_numero(60), "60");
  // The middle pairs fit a 36 dB scale: 0.1 is -20 dB, and (36 - 20) / 36 rounds to 0.444. At the
  // ends, 0.016 reads as 0 and 2.0 is held at 1.0. The comparison is exact, so the result must
  // already be rounded to three decimals.
  const std::pair<double, double> niveis[] = {{0.016, 0}, {1.0, 1.0}, {0.1, 0.444}, {0.25, 0.666}, {2.0, 1.0}};
  for (const auto& [p, n] : niveis) EXPECT_EQ(controlador::nivel_medidor(p), n) << p;
}

}  // namespace
