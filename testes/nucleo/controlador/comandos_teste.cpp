/*
 * Drives the phone and macro commands through despachar_comando, by name and JSON parameters, and
 * checks the answer together with what changed in the controller and the simulated machine. The
 * first fixture mounts a controller on an empty configuration, for refusals, parameter conversion,
 * key presses and the command table. The second builds on ControladorTeste, whose audio sessions,
 * microphone and output the commands act on. Parameter helpers are also tested directly, since
 * their ranges and rounding decide what a command accepts.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controlador_fixture.h"
#include "nucleo/controlador/comandos.h"
#include "nucleo/controlador/estado.h"
#include "nucleo/controlador/macros.h"
#include "nucleo/controlador/mudos.h"
#include "nucleo/json/escrita.h"
#include "nucleo/json/parametros.h"
#include "testes/apoio/esperar.h"
#include "testes/apoio/maquina_temporaria.h"

namespace {

using json::Valor;
using plataforma::EventoTecla;

class Comandos : public testing::Test {
 protected:
  // The initializer calls m.sistema(), so m has to stay declared above c: members are built in
  // declaration order and destroyed in reverse.
  Comandos() : c(std::move(controlador::montar(m.sistema(), config::Configuracao::object(), [] {}).controlador)) {
    // The configuration starts as an empty object, and the valid channel range depends on the
    // extras; an empty list leaves indices 0 to 3.
    c.config["extras"] = Valor::array();
  }
  apoio::MaquinaTemporaria m;
  controlador::Controlador c;
};

// Errors tested in the listed order: the first failing check answers.
TEST_F(Comandos, TextosDeErro) {
  struct Caso {
    std::string nome;
    Valor params;
    std::string erro;
  };
  // Kinds are strict: "0.5", "3" and "1" are text and never converted, and index 1.0 is refused
  // although it is whole. With no extras, 4 is the first index out of range. 18446744073709551615
  // is the largest unsigned 64-bit value, which must not wrap round to -1 or be cut down to a
  // small index. Rows wrong in more than one parameter pin the order of the checks: set_app_volume
  // without processId and with a text value complains of the identifier.
  const std::vector<Caso> casos = {
      {"mic_volume", {{"valor", "0.5"}}, "Valor inválido."},
      {"mic_volume", Valor::object(), "Valor inválido."},
      {"eq_ganho", {{"banda", "baixo"}}, "Banda inválida."},
      {"eq_ganho", {{"banda", "graves"}, {"valor", "3"}}, "Valor inválido."},
      {"eq_perfil", {{"nome", "plano"}}, "Perfil inválido."},
      {"canal_volume", {{"indice", 4}, {"valor", 0.5}}, "Canal inválido."},
      {"canal_volume", {{"indice", 1.0}, {"valor", 0.5}}, "Canal inválido."},
      {"canal_volume", {{"indice", -1}, {"valor", 0.5}}, "Canal inválido."},
      {"canal_volume", {{"indice", "1"}, {"valor", 0.5}}, "Canal inválido."},
      {"canal_volume", {{"indice", 18446744073709551615ull}}, "Canal inválido."},
      {"canal_volume", {{"indice", 1}, {"valor", "x"}}, "Valor inválido."},
      {"canal_mudo", Valor::array({0}), "Canal inválido."},  // not an object: every parameter missing
      {"canal_alvo", {{"indice", 9}, {"alvo", "master"}}, "Canal inválido."},
      {"canal_trocar", {{"de", 0}, {"para", 4}}, "Canal inválido."},
      {"midia_comando", {{"acao", "pausar"}}, "Ação inválida."},
      {"midia_comando", {{"acao", 1}}, "Ação inválida."},
      {"midia_buscar", {{"segundos", -1}}, "Tempo inválido."},
      {"midia_buscar", {{"segundos", "10"}}, "Tempo inválido."},
      {"set_master_volume", {{"value", true}}, "Valor inválido."},
      {"set_app_volume", {{"processId", 12.5}, {"value", 0.5}}, "Identificador inválido."},
      {"set_app_volume", {{"value", "x"}}, "Identificador inválido."},
      {"set_app_volume", {{"processId", 3120}, {"value", "x"}}, "Valor inválido."},
      {"set_app_mute", {{"processId", 3120}, {"value", 1}}, "Booleano inválido."},
      {"set_equalizer", {{"x", 1}}, "O equalizador ainda não pode ser controlado pelo celular."},
      {"Get_state", Valor::object(), "Comando não permitido."},
      {"apagar_tudo", Valor::object(), "Comando não permitido."},
      {"", Valor::object(), "Comando não permitido."},
  };
  for (const auto& caso : casos) {
    const auto r = controlador::despachar_comando(c, caso.nome, caso.params);
    // Stops here on an unexpected success, because error() below holds something only when the
    // command failed.
    ASSERT_FALSE(r) << caso.nome << " " << json::compacto(caso.params);
    EXPECT_EQ(r.error(), caso.erro) << caso.nome << " " << json::compacto(caso.params);
  }
  // No refused command, not even a midia_comando with a bad action, may have pressed a key on the
  // way to its error.
  EXPECT_TRUE(m.maquina().teclado().eventos().empty());
}

TEST_F(Comandos, IndiceDeCanalComExtras) {
  // One entry in extras widens the range from 0..3 to 0..4, so the same parameters go from refused
  // to accepted and 5 becomes the first bad index.
  const Valor indice4 = {{"indice", 4}};
  EXPECT_FALSE(controlador::param_canal(c, indice4, "indice"));
  c.config["extras"] = Valor::array({{{"alvo", "app:spotify.exe"}, {"mudo", false}}});
  EXPECT_EQ(controlador::param_canal(c, indice4, "indice"), 4u);
  // A signed 4 and an unsigned 0 are both accepted: what matters is that the number is an integer,
  // not its sign type.
  EXPECT_EQ(controlador::param_canal(c, Valor{{"indice", 0u}}, "indice"), 0u);
  EXPECT_FALSE(controlador::param_canal(c, Valor{{"indice", 5}}, "indice"));
  EXPECT_FALSE(controlador::param_canal(c, Valor{{"indice", 4.0}}, "indice"));
}

TEST(Parametros, FracoesEm0a127) {
  struct Caso {
    Valor valor;
    int32_t esperado;
  };
  // Out-of-range numbers are clamped, not refused: 2 and 1e308 end at 127, -0.5 at 0. In between
  // the fraction is scaled and rounded: 0.5 × 127 = 63.5 gives 64, the even neighbour, and 0.3 ×
  // 127 = 38.1 gives 38.
  const std::vector<Caso> casos = {{0.5, 64},
                                   {2, 127},
                                   {-0.5, 0},
                                   {1, 127},
                                   {0, 0},
                                   {0.3, 38},
                                   {1e308, 127},
                                   // x × 127 exactly 2.5 and 0.5: even wins where away-from-zero would not.
                                   {0.01968503937007874, 2},
                                   {0.003937007874015748, 0}};
  for (const auto& caso : casos) {
    auto f = controlador::param_fracao(Valor{{"valor", caso.valor}}, "valor");
    ASSERT_TRUE(f) << json::compacto(caso.valor);
    EXPECT_EQ(controlador::fracao_para_127(*f), caso.esperado) << json::compacto(caso.valor);
  }
  // Text, null, true and an array all count as no number; true in particular must not pass as 1.
  for (const Valor& ruim : {Valor("0.5"), Valor(nullptr), Valor(true), Valor::array()})
    EXPECT_EQ(controlador::param_fracao(Valor{{"valor", ruim}}, "valor").error(), "Valor inválido.");
  // Without a key name, param_booleano reads "value". A 0 is an error there, not a false.
  EXPECT_EQ(controlador::param_booleano(Valor{{"value", false}}), false);
  EXPECT_EQ(controlador::param_booleano(Valor{{"value", 0}}).error(), "Booleano inválido.");
}

TEST(Parametros, TextoENumero) {
  // Text parameters are lenient and numeric ones strict: 3 is readable as "3" and true as "True"
  // with a capital, while "abc" and true give no number at all.
  const Valor p = {{"t", "abc"}, {"n", 3}, {"b", true}, {"z", nullptr}, {"f", 2.5}};
  EXPECT_EQ(json::texto_param(p, "t"), "abc");
  EXPECT_EQ(json::texto_param(p, "n"), "3");
  EXPECT_EQ(json::texto_param(p, "b"), "True");
  EXPECT_EQ(json::texto_param(p, "falta"), "");
  // An array has no members, so even one containing the key's own name reads as a missing
  // parameter, which is empty text and not an error.
  EXPECT_EQ(json::texto_param(Valor::array({"t"}), "t"), "");
  EXPECT_EQ(json::numero_finito(p, "n"), 3.0);
  EXPECT_EQ(json::numero_finito(p, "f"), 2.5);
  EXPECT_EQ(json::numero_finito(p, "t"), std::nullopt);
  EXPECT_EQ(json::numero_finito(p, "b"), std::nullopt);
}

TEST_F(Comandos, TeclasDoCelularEConfiaveis) {
  struct Caso {
    std::string nome;
    uint16_t vk;
    bool estendida;
  };
  // Each name stands for one key code, and only print goes out without the extended flag.
  const std::vector<Caso> casos = {{"volume_up", 175, true},   {"volume_down", 174, true},
                                   {"volume_mute", 173, true}, {"media_play_pause", 179, true},
                                   {"media_next", 176, true},  {"media_previous", 177, true},
                                   {"print", 44, false}};
  for (const auto& caso : casos) {
    // Clears the events of the previous case, since the comparison below expects exactly two.
    m.maquina().teclado().esquecer();
    const auto r = controlador::despachar_comando(c, caso.nome, Valor::object());
    ASSERT_TRUE(r) << caso.nome;
    EXPECT_EQ(*r, Valor::object());
    // One command must give a full pair with the same code and extended flag, the second field
    // going from false to true.
    EXPECT_EQ(m.maquina().teclado().eventos(),
              (std::vector<EventoTecla>{{caso.vk, false, caso.estendida}, {caso.vk, true, caso.estendida}}))
        << caso.nome;
  }
  // Keys sent by these commands leave nothing behind in the macros' own record of held keys.
  EXPECT_TRUE(c.macros_atalhos.teclas_presas.empty());

  const Valor lista = Valor::array({{{"id", "a"}, {"hash", "h"}, {"nome", "Tel"}}});
  // The list is stored as given and reaches config.json within the same command, without a
  // separate save.
  EXPECT_EQ(controlador::despachar_comando(c, "__mobile_confiaveis", Valor{{"lista", lista}}), Valor::object());
  EXPECT_EQ(c.config["mobile_confiaveis"], lista);
  EXPECT_NE(m.ler(apoio::arquivo_config).find("\"mobile_confiaveis\""), std::string::npos);
  // A list that is not an array is still answered as a success, but it empties the stored list
  // instead of keeping the old one.
  EXPECT_EQ(controlador::despachar_comando(c, "__mobile_confiaveis", Valor{{"lista", {{"x", 1}}}}), Valor::object());
  EXPECT_EQ(c.config["mobile_confiaveis"], Valor::array());
}

// Every allowed name reaches a handler of its own: none answers as an unknown
// name, and none but __mobile_confiaveis touches the trusted-phone list.
TEST_F(Comandos, CadaNomeDaTabelaTemOSeuTratador) {
  const Valor confiaveis = Valor::array({{{"id", "a"}, {"hash", "h"}, {"nome", "Tel"}}});
  // An empty table would let the loop below pass without checking anything.
  ASSERT_FALSE(controlador::comandos().empty());
  for (const auto& cmd : controlador::comandos()) {
    ASSERT_NE(cmd.tratar, nullptr) << cmd.nome;
    // Put back on every turn, because __mobile_confiaveis empties it and the commands after it
    // would then be compared with the wrong list.
    c.config["mobile_confiaveis"] = confiaveis;
    const auto r = controlador::despachar_comando(c, std::string(cmd.nome), Valor::object());
    // With no parameters many handlers rightly fail; only the text for an unknown name shows that
    // dispatch found no handler.
    if (!r) {
      EXPECT_NE(r.error(), "Comando não permitido.") << cmd.nome;
    }
    if (cmd.nome == "__mobile_confiaveis") {
      // A missing "lista" counts as an empty one, so the emptied list also proves that this
      // handler ran.
      EXPECT_EQ(c.config["mobile_confiaveis"], Valor::array());
    } else {
      EXPECT_EQ(c.config["mobile_confiaveis"], confiaveis) << cmd.nome;
    }
  }
}

}  // namespace

namespace {

class ComandosLigados : public apoio::ControladorTeste {
 protected:
  // Defaults to an empty object, so commands that need no parameters can be sent by name alone.
  controlador::RespostaComando cmd(const std::string& nome, const json::Valor& params = json::Valor::object()) {
    return controlador::despachar_comando(*c, nome, params);
  }
};

TEST_F(ComandosLigados, CanaisMicrofoneEEqualizador) {
  // Reset first, so that the fixed channel checked below can only come from this command.
  c->pedido_mostrador = {};
  auto r = cmd("canal_volume", {{"indice", 1}, {"valor", 0.5}});
  ASSERT_TRUE(r) << r.error();
  EXPECT_TRUE(r->is_object());
  EXPECT_EQ(c->pots[1].valor, 64);
  EXPECT_EQ(c->pedido_mostrador.fixo, 1u);
  ASSERT_TRUE(cmd("canal_volume", {{"indice", 2}, {"valor", 2}}));
  EXPECT_EQ(c->pots[2].valor, 127);

  ASSERT_TRUE(cmd("mic_volume", {{"valor", 0.5}}));
  // The microphone also goes through the 127 steps: 0.5 becomes 64, and 64/127 is about 0.504, not
  // 0.5.
  EXPECT_NEAR(mic().escalar, 64.0 / 127.0, 1e-6);

  // eq_ligar carries no wanted state and inverts the current one, so the test compares with the
  // state before.
  const bool antes = config::eq_ligado(c->config);
  ASSERT_TRUE(cmd("eq_ligar"));
  EXPECT_NE(config::eq_ligado(c->config), antes);

  EXPECT_EQ(cmd("canal_alvo", {{"indice", 0}, {"alvo", "app:naoexiste.exe"}}).error(), "Aplicativo inválido.");
  ASSERT_TRUE(cmd("canal_alvo", {{"indice", 0}, {"alvo", "mic"}}));
  EXPECT_EQ(c->config["canais"][0], "mic");

  auto op = cmd("get_opcoes");
  ASSERT_TRUE(op);
  ASSERT_TRUE((*op)["opcoes"].is_array());
  EXPECT_FALSE((*op)["opcoes"].empty());
  // Parameters that are not an object leave the target empty; the answer is then a success with an
  // empty image, not an error.
  EXPECT_EQ(cmd("get_icone", json::Valor::array()).value(), (json::Valor{{"alvo", ""}, {"png", ""}}));
}

TEST_F(ComandosLigados, SettersDoCelular) {
  auto r = cmd("set_app_volume", {{"processId", apoio::pid_spotify}, {"value", 0.25}});
  ASSERT_TRUE(r) << r.error();
  // The exact 0.25 shows that this setter skips the 127 steps, which would give 32/127, about
  // 0.252.
  EXPECT_FLOAT_EQ(sessao(apoio::pid_spotify).volume, 0.25f);
  // Both parameters are well formed here, so the refusal comes from the search for a session of
  // that process.
  EXPECT_EQ(cmd("set_app_mute", {{"processId", 6010}, {"value", true}}).error(),
            "Sessão de áudio do aplicativo não encontrada. Verifique se ele está reproduzindo áudio.");
  ASSERT_TRUE(cmd("set_master_volume", {{"value", 1.5}}));
  EXPECT_FLOAT_EQ(saida().escalar, 1.0f);
  ASSERT_TRUE(cmd("set_mic_mute", {{"value", true}}));
  EXPECT_TRUE(mic().mudo);
  // Without a microphone that answers first, even with no value.
  c->motor.vol_entrada = nullptr;
  EXPECT_EQ(cmd("set_mic_mute").error(), "Nenhum microfone encontrado.");
  c->motor.vol_saida = nullptr;
  EXPECT_EQ(cmd("set_master_volume", {{"value", 0.5}}).error(), "Nenhuma saída de som encontrada.");
}

TEST_F(ComandosLigados, ProximaSemPaginaDeStreamingApertaATecla) {
  ASSERT_EQ(cmd("media_next").value(), json::Valor::object());
  // Waits for both events before looking at them, as the answer to the command does not promise
  // that the key has already gone out.
  EXPECT_TRUE(apoio::ate([&] { return maquina.maquina().teclado().eventos().size() == 2; }));
  EXPECT_EQ(maquina.maquina().teclado().eventos()[0], (plataforma::EventoTecla{176, false, true}));
}

TEST_F(ComandosLigados, PassosDeVolumeDaMacro) {
  auto acao = [](std::string id, json::Valor params) {
    return json::Valor{{"id", id}, {"tipo", "volume"}, {"params", std::move(params)}};
  };
  // Channel numbers in a macro start at 1, so "canal:1" moves pots[0], and a number past the end
  // falls on the last channel. A "definir" value is a percentage: 100 becomes a scalar of 1.0.
  c->macros_atalhos.macros =
      json::Valor::array({{{"id", "v"},
                           {"nome", "V"},
                           {"config", {{"habilitada", true}, {"repeticoes", 1}}},
                           {"acoes",
                            {acao("1", {{"alvo", "canal:1"}, {"acao", "aumentar"}, {"valor", 10}}),
                             acao("2", {{"alvo", "canal:9"}, {"acao", "mutar"}}),
                             acao("3", {{"alvo", "master"}, {"acao", "definir"}, {"valor", 100}}),
                             acao("4", {{"alvo", "mic"}, {"acao", "alternar_mudo"}})}}}});
  canais({"master", "nenhum", "nenhum", "app:spotify.exe"});
  // An unset pot must still accept an "aumentar" step; the 77 checked below shows it was not
  // skipped.
  c->pots[0].valor.reset();
  controlador::executar_macro(*c, "v");
  // The clock moves only by hand, so each pass advances it before running a step; five passes are
  // enough for the four actions and the change to "completed".
  for (int i = 0; i < 5; ++i) {
    avancar_ms(15);
    controlador::passo_macro(*c);
  }
  EXPECT_EQ(c->macros_atalhos.estado_macro.estado["estado"], "completed");
  // Channel 0 has master as its target, yet setting master to 100 in the third action leaves this
  // pot where the first one put it.
  EXPECT_EQ(c->pots[0].valor, 77);
  EXPECT_TRUE(controlador::canal_mudo(*c, 3));  // "canal:9" is the last channel
  EXPECT_TRUE(sessao(apoio::pid_spotify).mudo);
  EXPECT_FLOAT_EQ(saida().escalar, 1.0f);
  EXPECT_TRUE(mic().mudo);
}

}  // namespace
