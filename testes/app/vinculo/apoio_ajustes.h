/*
 * Gives handler tests a fixture whose constructor mounts a controller, creates the screen cell,
 * fills the context's hooks and then connects the handlers to the root. A test drives the root and
 * reads the outcome from the controller, the screen state or `feito`, the list in which the hooks
 * leave their names in call order. The refresh hook borrows both cells mutably, so a handler has
 * to drop its own borrows before it asks for a refresh.
 */
#pragma once
// A handler context over the simulated machine, the recording root and
// fakes for the hooks into other areas, each recording what it was asked.
#include <gtest/gtest.h>

#include "app/janela/raiz_gravadora.h"
#include "app/vinculo/ajustes_tratadores.h"
#include "nucleo/json/escrita.h"
#include "plataforma/simulada/estado_teclas_simulado.h"
#include "testes/apoio/maquina_temporaria.h"

namespace apoio {

// Keeps the task instead of scheduling it: no time passes here, so the task runs when a test calls
// `tarefa` itself.
struct TemporizadorFalso final : app::vinculo::Temporizador {
  int intervalo = 0;
  std::function<void()> tarefa;
  bool ligado = false;
  void iniciar(int ms, std::function<void()> t) override {
    intervalo = ms;
    tarefa = std::move(t);
    ligado = true;
  }
  // Drops the flag alone; `intervalo` and `tarefa` keep their last values, so a test can still
  // inspect them after a stop.
  void parar() override { ligado = false; }
  bool ativo() const override { return ligado; }
};

class ContextoAjustes : public testing::Test {
 protected:
  ContextoAjustes() {
    ctx.estado = std::make_shared<app::main::EstadoApp>(
        std::move(controlador::montar(m.sistema(), config::Configuracao::object(), [] {}).controlador));
    ctx.tela = std::make_shared<app::vinculo::CelulaTela>();
    ctx.tela->emprestar_mut()->raiz = &raiz;
    ctx.sistema = m.sistema();
    ctx.atualizar = std::make_shared<const std::function<void()>>([this] {
      // The tick borrows both cells: the handlers must have released them.
      (void)ctx.estado->emprestar_mut();
      (void)ctx.tela->emprestar_mut();
      feito.push_back("passo");
    });
    ctx.reiniciar_widget = [this] { feito.push_back("reiniciar_widget"); };
    ctx.abrir_modo_view = [this] { feito.push_back("abrir_modo_view"); };
    // Borrows the controller cell but not the screen cell, so this hook catches a handler that
    // still holds the former.
    ctx.ajustes.recarregar_modo_view = [this] {
      (void)ctx.estado->emprestar_mut();
      feito.push_back("recarregar_modo_view");
    };
    // Receives the controller and the screen state by reference from its caller and takes no
    // borrow of its own.
    ctx.ajustes.previa_mostrador = [this](controlador::Controlador&, app::vinculo::EstadoTela&, const std::string& alvo,
                                          int32_t valor, double) {
      feito.push_back("mostrador " + alvo + " " + std::to_string(valor));
    };
    // Leaves a bare "seletor" in the list; what was passed is kept in three fields, where the next
    // call overwrites it.
    ctx.ajustes.preencher_seletor = [this](app::vinculo::EstadoTela&, const config::Configuracao&,
                                           const audio::MotorAudio&, std::vector<app::vinculo::EntradaSeletor> e,
                                           const std::string& atual, bool icones) {
      entradas = std::move(e);
      valor_atual = atual;
      com_icones = icones;
      feito.push_back("seletor");
    };
    ctx.ajustes.caminho_programa = [] { return std::optional<std::string>("C:\\PRAVEX\\pravex.exe"); };
    ctx.ajustes.teclas = teclas;
    ctx.ajustes.temporizador_captura = timer;
    app::vinculo::conectar_chamadas_ajustes(raiz, ctx);
    // Cleared last, so that a mark seen by a test comes from what the test did and not from the
    // set-up.
    c().alterado = false;
  }

  // Short borrows for the test's own reads and writes.
  controlador::Controlador& c() { return *ctx.estado->emprestar_mut(); }
  // The borrow ends on return while the context keeps the cell alive, so the reference can be used
  // without blocking a handler's borrow.
  app::vinculo::EstadoAjustes& estado_ajustes() { return ctx.tela->emprestar_mut()->estado_ajustes; }
  // Text that doesn't parse comes back as JSON null.
  json::Valor ler_json(const std::string& nome) {
    return json::ler(m.ler(std::string(pasta_dados) + "\\" + nome)).value_or(nullptr);
  }
  void escrever(const std::string& nome, const std::string& conteudo) {
    m.escrever(std::string(pasta_dados) + "\\" + nome, conteudo);
  }

  MaquinaTemporaria m;
  app::janela::RaizGravadora raiz;
  app::vinculo::ContextoUi ctx;
  std::shared_ptr<plataforma::simulada::EstadoTeclasSimulado> teclas =
      std::make_shared<plataforma::simulada::EstadoTeclasSimulado>();
  std::shared_ptr<TemporizadorFalso> timer = std::make_shared<TemporizadorFalso>();
  std::vector<std::string> feito;
  std::vector<app::vinculo::EntradaSeletor> entradas;
  std::string valor_atual;
  // Starts true, so finding it false proves that the selector hook ran and was given false.
  bool com_icones = true;
};

}  // namespace apoio
