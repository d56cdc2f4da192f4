/*
 * Lets tests run the screen refresh against fakes and see which properties it wrote. `SetUp` puts
 * the executables on disk and mounts a controller and a screen cell; the cell points at the
 * fixture's own root, appearance and window. A test then changes the controller or the screen
 * state through short borrows, refreshes, and reads the values or the list of writes. Tests that
 * need handlers call `preparar_contexto` after mounting, because the context shares whichever
 * cells exist at that moment.
 */
#pragma once
// The window state over the recording root and a controller over the
// default simulated machine, with a fake platform window and a recording
// appearance global.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/janela/aparencia.h"
#include "app/janela/raiz_gravadora.h"
#include "app/vinculo/atualizar.h"
#include "app/vinculo/contexto_ui.h"
#include "app/vinculo/estado_tela.h"
#include "nucleo/config/configuracao.h"
#include "nucleo/controlador/estado.h"
#include "nucleo/plataforma/midi.h"
#include "testes/apoio/maquina_temporaria.h"
#include "testes/nucleo/controlador/controlador_fixture.h"  // EntradaParada, id_mic, id_saida

namespace apoio {

// Executables of the default machine.
inline constexpr const char* spotify = "C:\\Users\\usuario\\AppData\\Roaming\\Spotify\\Spotify.exe";
inline constexpr const char* discord = "C:\\Users\\usuario\\AppData\\Local\\Discord\\app-1.0.9\\Discord.exe";
inline constexpr const char* chrome = "C:\\Program Files\\Google\\Chrome\\Application\\chrome.exe";

// Implements the appearance interface with plain stored values, so a test can read back what the
// refresh set. The property list is expanded with one macro per value type, which gives a getter,
// a setter and a `valor_` field.
class AparenciaGravadora final : public app::janela::Aparencia {
 public:
#define PRAVEX_F(nome, padrao)                               \
  bool nome() const override { return valor_##nome; }        \
  void definir_##nome(bool v) override { valor_##nome = v; } \
  bool valor_##nome = padrao;
// Takes `padrao` because the list passes it, but ignores it: colours start value-initialised,
// unlike the flags above.
#define PRAVEX_C(nome, padrao)                                  \
  ui::Cor nome() const override { return valor_##nome; }        \
  void definir_##nome(ui::Cor v) override { valor_##nome = v; } \
  ui::Cor valor_##nome{};
#define PRAVEX_I(nome)                                                      \
  app::janela::Imagem nome() const override { return valor_##nome; }        \
  void definir_##nome(app::janela::Imagem v) override { valor_##nome = v; } \
  app::janela::Imagem valor_##nome;
  PRAVEX_APARENCIA(PRAVEX_F, PRAVEX_C, PRAVEX_I)
#undef PRAVEX_F
#undef PRAVEX_C
#undef PRAVEX_I
};

// A window that stays shown and is neither minimised nor maximised. A size that is set is kept and
// returned by `tamanho`, while position and zoom requests are dropped, so `fator` changes only
// when a test writes it.
class JanelaFalsa final : public app::vinculo::OperacoesJanela {
 public:
  bool mostrada() override { return true; }
  bool minimizada() override { return false; }
  bool maximizada() override { return false; }
  void alternar_maximizar() override {}
  void minimizar() override {}
  bool iniciar_movimento() override { return true; }
  bool iniciar_redimensionamento(int) override { return true; }
  void ponteiro_saiu() override {}
  std::pair<uint32_t, uint32_t> tamanho() override { return {largura, altura}; }
  void definir_tamanho(uint32_t l, uint32_t a) override { largura = l, altura = a; }
  void definir_posicao(int32_t, int32_t) override {}
  float fator_escala() override { return fator; }
  void definir_zoom(double) override {}
  app::vinculo::AreaTrabalho area_de_trabalho() override { return {}; }

  uint32_t largura = 1040, altura = 684;
  float fator = 1;
};

class TelaTeste : public ::testing::Test {
 protected:
  void SetUp() override {
    // The executables behind the default machine's sessions exist on disk,
    // so their icons can be extracted.
    for (const char* exe : {spotify, discord, chrome}) maquina.escrever(exe, "MZ");
    montar();
  }

  // Can be called again in a test to start over with other settings. Both cells are then replaced,
  // but the root, the appearance and the window are the same objects and keep their earlier values
  // and writes.
  void montar(const json::Valor& chaves = json::Valor::object()) {
    auto cfg = config::carregar(maquina.maquina().arquivos(), "C:\\sem\\config.json");
    // Overrides by top-level key: a nested object in `chaves` replaces the loaded one whole and
    // isn't merged into it.
    for (const auto& [k, v] : chaves.items()) cfg[k] = v;
    auto m = controlador::montar(maquina.sistema(), cfg, [] {});
    estado = std::make_shared<app::main::EstadoApp>(std::move(m.controlador));
    celula_tela = std::make_shared<app::vinculo::CelulaTela>();
    auto t = celula_tela->emprestar_mut();
    t->raiz = &raiz;
    t->aparencia = &aparencia;
    t->operacoes = &janela;
  }

  // Runs the refresh with both cells borrowed, as the main tick does.
  void atualizar() {
    auto c = estado->emprestar_mut();
    auto t = celula_tela->emprestar_mut();
    app::vinculo::atualizar_tela(*t, *c);
  }
  template <class F>
  void com_controlador(F f) {
    // The borrow lasts as long as `f` runs, so `f` must not call `atualizar` or another helper
    // that borrows the controller; borrowing the screen cell inside is fine.
    auto c = estado->emprestar_mut();
    f(*c);
  }
  template <class F>
  void com_tela(F f) {
    auto t = celula_tela->emprestar_mut();
    f(*t);
  }

  // The writes since the last call, by property name.
  std::vector<std::string> escritas() { return std::exchange(raiz.escritas, {}); }
  // Matches the whole property name, not a part of it.
  static bool tem(const std::vector<std::string>& v, const std::string& nome) {
    return std::find(v.begin(), v.end(), nome) != v.end();
  }

  // Connects the MIDI input (port name `porta`) or disconnects it.
  void conectar_midi(bool sim, const std::string& porta = "PRAVEX SOLO") {
    com_controlador([&](controlador::Controlador& c) {
      // The connection has its own lock besides the controller's borrow; flag, input and port name
      // change under it together, so no reader that takes the lock sees a connected state without
      // an input.
      std::lock_guard g(c.enlace_midi.conexao_midi->trava);
      c.enlace_midi.conexao_midi->conectado = sim;
      c.enlace_midi.conexao_midi->entrada = sim ? std::make_shared<EntradaParada>() : nullptr;
      c.enlace_midi.conexao_midi->nome_porta = sim ? porta : "";
    });
  }

  // The handlers' context over both cells; the main tick only counts.
  void preparar_contexto() {
    // Shares the present cells. After another `montar` the context would still hold the old pair,
    // so this has to be called again.
    ctx.estado = estado;
    ctx.tela = celula_tela;
    // Borrows nothing, so a handler that calls it while holding a cell goes unnoticed here.
    ctx.atualizar = std::make_shared<const std::function<void()>>([this] { ++passos; });
    ctx.sistema = maquina.sistema();
  }

  // Moves the simulated machine's clock; the test itself doesn't wait.
  void avancar_ms(int64_t ms) { maquina.maquina().relogio().avancar(std::chrono::milliseconds(ms)); }

  // Declared first and so destroyed last, after the cells and the context that were built from its
  // system.
  MaquinaTemporaria maquina;
  app::janela::RaizGravadora raiz;
  AparenciaGravadora aparencia;
  JanelaFalsa janela;
  std::shared_ptr<app::main::EstadoApp> estado;
  std::shared_ptr<app::vinculo::CelulaTela> celula_tela;
  app::vinculo::ContextoUi ctx;
  int passos = 0;
};

}  // namespace apoio
