/*
 * Checks listing and choosing audio devices and switching "listen to this microphone" on and off,
 * against a simulated machine. The fixture loads the default description and then one with known
 * endpoints; the tests set failure switches on the simulated audio, call the functions through
 * `s_` and compare the result with the simulated devices and the error log. For listening, the
 * caller keeps an `EstadoOuvir` between calls: the last known state, and whether this program was
 * the one that switched it on.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "nucleo/audio/dispositivos.h"
#include "nucleo/comum/ids.h"
#include "nucleo/config/pasta.h"
#include "plataforma/simulada/maquina.h"

namespace {

using plataforma::Fluxo;
using plataforma::Papel;
using plataforma::simulada::Maquina;

class Dispositivos : public ::testing::Test {
 protected:
  void SetUp() override {
    raiz_ = std::filesystem::temp_directory_path() / ("pravex-disp-" + ids::hex_aleatorio(6));
    maquina_ = std::make_unique<Maquina>(raiz_);
    ASSERT_TRUE(maquina_->carregar(Maquina::descricao_padrao()));
    // The second description is loaded over the default one to fix the endpoints. It holds two
    // names that differ only in case, one missing name, one inactive endpoint and one name
    // starting outside ASCII.
    ASSERT_TRUE(maquina_->carregar(nlohmann::json::parse(R"json({
      "audio": {
        "saida": [{"id": "{s}.{1}", "nome": "alto-falantes", "padrao": true},
                  {"id": "{s}.{2}", "nome": "Alto-Falantes"},
                  {"id": "{s}.{3}"},
                  {"id": "{s}.{4}", "nome": "Zeta"},
                  {"id": "{s}.{5}", "nome": "Oculto", "ativo": false},
                  {"id": "{s}.{6}", "nome": "Ágata"}],
        "entrada": [{"id": "{e}.{1}", "nome": "Microfone", "padrao": true}]
      }
    })json")));
    s_ = maquina_->sistema();
  }
  void TearDown() override { std::filesystem::remove_all(raiz_); }

  // A log that was never created reads as empty, so comparing with "" means that nothing was
  // recorded.
  std::string log() { return s_.arquivos->ler(config::pasta_dados(*s_.ambiente) + "\\erros.log").value_or(""); }

  std::filesystem::path raiz_;
  std::unique_ptr<Maquina> maquina_;
  plataforma::Sistema s_;
};

TEST_F(Dispositivos, PadraoELista) {
  // Flow 0 is output and 1 is input, as the microphone below shows.
  auto p = audio::dispositivo_padrao(*s_.audio, 0);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->id, "{s}.{1}");
  EXPECT_EQ(p->nome, "alto-falantes");
  EXPECT_EQ(audio::dispositivo_padrao(*s_.audio, 1)->nome, "Microfone");
  // Lower-case names compared as bytes, stable: names differing only in
  // case keep their order, a capital sorts among the lower case, an
  // endpoint without a name is listed under its id, inactive ones not at all.
  const std::vector<audio::EntradaDispositivo> esperado = {{"{s}.{1}", "alto-falantes"},
                                                           {"{s}.{2}", "Alto-Falantes"},
                                                           {"{s}.{4}", "Zeta"},
                                                           {"{s}.{3}", "{s}.{3}"},
                                                           {"{s}.{6}", "Ágata"}};
  // After lower-casing, "zeta" starts with byte 0x7A, the id with "{" at 0x7B and "Ágata" with
  // 0xC3, which puts the unnamed endpoint between the two names.
  EXPECT_EQ(audio::listar_dispositivos(*s_.audio, 0), esperado);
  // Without an enumerator both functions return an empty result, so the caller sees no devices
  // instead of an error.
  maquina_->audio().falha_criar_enumerador = true;
  EXPECT_TRUE(audio::listar_dispositivos(*s_.audio, 0).empty());
  EXPECT_FALSE(audio::dispositivo_padrao(*s_.audio, 0));
}

TEST_F(Dispositivos, DefinirPadraoEmTodosOsPapeis) {
  EXPECT_TRUE(audio::definir_dispositivo_padrao(*s_.politica_audio, "{s}.{4}"));
  for (auto papel : {Papel::console, Papel::multimidia, Papel::comunicacoes})
    EXPECT_EQ(maquina_->audio().padrao(Fluxo::saida, papel), "{s}.{4}");
  // One role refused: the others still change, the result is false.
  maquina_->audio().falha_definir_padrao[1] = true;
  EXPECT_FALSE(audio::definir_dispositivo_padrao(*s_.politica_audio, "{s}.{2}"));
  EXPECT_EQ(maquina_->audio().padrao(Fluxo::saida, Papel::console), "{s}.{2}");
  EXPECT_EQ(maquina_->audio().padrao(Fluxo::saida, Papel::multimidia), "{s}.{4}");
  EXPECT_EQ(maquina_->audio().padrao(Fluxo::saida, Papel::comunicacoes), "{s}.{2}");
  maquina_->audio().falha_criar_policy = true;
  EXPECT_FALSE(audio::definir_dispositivo_padrao(*s_.politica_audio, "{s}.{1}"));
}

TEST_F(Dispositivos, OuvirMicrofoneLigaEDesligaSoONosso) {
  // The state is read from the system, and the ownership flag starts clear because nothing has
  // been switched on here yet.
  audio::EstadoOuvir e{audio::ler_ouvir_microfone(*s_.audio, *s_.politica_audio), false};
  EXPECT_EQ(e.estado, audio::Ouvir::desligado);
  auto r = audio::alternar_ouvir_microfone(s_, e);
  EXPECT_FALSE(r.recusado);
  EXPECT_TRUE(r.alterado);
  EXPECT_EQ(e.estado, audio::Ouvir::ligado);
  EXPECT_TRUE(e.nosso);
  EXPECT_TRUE(maquina_->audio().dispositivo("{e}.{1}")->ouvir);
  // Switching off works here because the toggle above set `nosso`; it also clears the flag.
  EXPECT_TRUE(audio::desligar_ouvir_microfone(s_, e).alterado);
  EXPECT_EQ(e.estado, audio::Ouvir::desligado);
  EXPECT_FALSE(e.nosso);
  EXPECT_FALSE(maquina_->audio().dispositivo("{e}.{1}")->ouvir);
  // Listening the user switched on elsewhere is left on.
  maquina_->audio().dispositivo("{e}.{1}")->ouvir = true;
  // Starting again from what the system reports, with the flag clear, is how listening enabled
  // elsewhere looks to this code.
  e = {audio::ler_ouvir_microfone(*s_.audio, *s_.politica_audio), false};
  EXPECT_FALSE(audio::desligar_ouvir_microfone(s_, e).alterado);
  EXPECT_TRUE(maquina_->audio().dispositivo("{e}.{1}")->ouvir);
  // Toggling from on switches off, and the flag stays clear.
  EXPECT_FALSE(audio::alternar_ouvir_microfone(s_, e).recusado);
  EXPECT_EQ(e.estado, audio::Ouvir::desligado);
  EXPECT_FALSE(e.nosso);
  // None of the steps above may log anything, including the switch-off that was skipped.
  EXPECT_EQ(log(), "");
}

TEST_F(Dispositivos, OuvirMicrofoneRecusado) {
  struct Caso {
    const char* nome;
    std::function<void(Maquina&)> arranjar;
    audio::Ouvir estado;
  };
  // `estado` is what reading gives before the toggle: unknown without a microphone or a policy
  // object, off in the other two cases. In "aceita sem efeito" the write is accepted but the
  // device stays off, so success of the write alone proves nothing.
  const Caso casos[] = {
      {"sem microfone", [](Maquina& m) { m.audio().remover("{e}.{1}"); }, audio::Ouvir::desconhecido},
      {"escrita recusada", [](Maquina& m) { m.audio().dispositivo("{e}.{1}")->recusa_ouvir = true; },
       audio::Ouvir::desligado},
      {"aceita sem efeito", [](Maquina& m) { m.audio().dispositivo("{e}.{1}")->ignora_ouvir = true; },
       audio::Ouvir::desligado},
      {"sem policy config", [](Maquina& m) { m.audio().falha_criar_policy = true; }, audio::Ouvir::desconhecido},
  };
  for (const auto& c : casos) {
    // The fixture is rebuilt by hand so that each case gets a fresh machine and an empty log;
    // otherwise earlier failure switches would stay on and an old message could satisfy the log
    // check. GoogleTest's own final `TearDown` removes the last folder.
    TearDown();
    SetUp();
    c.arranjar(*maquina_);
    audio::EstadoOuvir e{audio::ler_ouvir_microfone(*s_.audio, *s_.politica_audio), false};
    EXPECT_EQ(e.estado, c.estado) << c.nome;
    auto r = audio::alternar_ouvir_microfone(s_, e);
    EXPECT_TRUE(r.recusado) << c.nome;
    // A refusal still reports a change, while ownership is not taken.
    EXPECT_TRUE(r.alterado) << c.nome;
    EXPECT_FALSE(e.nosso) << c.nome;
    EXPECT_NE(log().find("ouvir microfone: o Windows não aceitou a mudança\n"), std::string::npos) << c.nome;
  }
}

TEST_F(Dispositivos, DesligarQueFalhaEAnotado) {
  audio::EstadoOuvir e{audio::Ouvir::desligado, false};
  // The toggle has to succeed first, because switching off does nothing unless `nosso` is set.
  ASSERT_FALSE(audio::alternar_ouvir_microfone(s_, e).recusado);
  maquina_->audio().dispositivo("{e}.{1}")->recusa_ouvir = true;
  EXPECT_TRUE(audio::desligar_ouvir_microfone(s_, e).alterado);
  // The device is still listening, so the state says on rather than what was asked for. Ownership
  // is dropped all the same, which means a later switch-off would leave the device alone.
  EXPECT_EQ(e.estado, audio::Ouvir::ligado);
  EXPECT_FALSE(e.nosso);
  EXPECT_NE(log().find("desligar ouvir microfone: falhou\n"), std::string::npos);
}

}  // namespace
