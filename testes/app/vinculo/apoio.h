#pragma once
// A controller over a simulated machine, the window state over the recording
// root, a recording platform window, and every handler installed.
#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "app/janela/raiz_gravadora.h"
#include "app/main/roda_ui.h"
#include "app/main/timer_qt.h"
#include "app/vinculo/contexto_ui.h"
#include "app/vinculo/tratadores.h"
#include "nucleo/controlador/estado.h"
#include "testes/apoio/maquina_temporaria.h"

namespace apoio {

// Records every platform-window operation by name.
struct JanelaGravadora final : app::vinculo::OperacoesJanela {
  std::vector<std::string> feito;
  bool visivel = true, minimizada_ = false, maximizada_ = false;
  uint32_t largura = 1040, altura = 684;
  float fator = 1;
  app::vinculo::AreaTrabalho area{0, 0, 1920, 1040};
  bool mostrada() override { return visivel; }
  bool minimizada() override { return minimizada_; }
  bool maximizada() override { return maximizada_; }
  void alternar_maximizar() override {
    maximizada_ = !maximizada_;
    feito.push_back("alternar_maximizar");
  }
  void minimizar() override { feito.push_back("minimizar"); }
  bool iniciar_movimento() override {
    feito.push_back("mover");
    return true;
  }
  bool iniciar_redimensionamento(int codigo) override {
    feito.push_back("redimensionar " + std::to_string(codigo));
    return true;
  }
  void ponteiro_saiu() override { feito.push_back("ponteiro_saiu"); }
  std::pair<uint32_t, uint32_t> tamanho() override { return {largura, altura}; }
  void definir_tamanho(uint32_t w, uint32_t h) override {
    feito.push_back("tamanho " + std::to_string(w) + "x" + std::to_string(h));
  }
  void definir_posicao(int32_t x, int32_t y) override {
    feito.push_back("posicao " + std::to_string(x) + "," + std::to_string(y));
  }
  float fator_escala() override { return fator; }
  void definir_zoom(double z) override {
    fator = static_cast<float>(z);
    feito.push_back("zoom " + std::to_string(z).substr(0, 5));
  }
  app::vinculo::AreaTrabalho area_de_trabalho() override { return area; }
};

// Runs the event loop for `ms` of real time (the UI timers are real).
inline void rodar_eventos(int ms) {
  QEventLoop laco;
  QTimer::singleShot(ms, &laco, &QEventLoop::quit);
  laco.exec();
}

// The shell's wheel with its smoothing timer, as start-up connects it: `ctx` and the other two must
// outlive every handler that holds the context.
inline void ligar_roda(app::vinculo::ContextoUi& ctx, app::main::ContextoRoda& roda, app::main::TimerQt& timer) {
  roda.estado = ctx.estado;
  roda.atualizar = [&ctx] { (*ctx.atualizar)(); };
  roda.definir_valor_canal = [&ctx](int32_t i, int64_t v) { app::vinculo::definir_valor_canal_ui(ctx, i, v); };
  roda.suavizacao = &timer;
  timer.ao_expirar([&roda] { app::main::passo_suavizacao(roda); });
  ctx.volume_pela_roda = [&roda](int32_t i, float d) { app::main::volume_pela_roda(roda, i, d); };
}

struct Ambiente {
  MaquinaTemporaria m;
  app::janela::RaizGravadora raiz;
  JanelaGravadora janela;
  app::vinculo::ContextoUi ctx;
  int passos = 0;
  std::vector<std::string> ganchos;  // the shell hooks, by name
  app::main::TimerQt timer_roda;
  app::main::ContextoRoda roda;

  explicit Ambiente(json::Valor config = json::Valor::object()) {
    ctx.estado = std::make_shared<app::main::EstadoApp>(
        std::move(controlador::montar(m.sistema(), std::move(config), [] {}).controlador));
    ctx.estado->emprestar_mut()->alterado = false;
    ctx.tela = std::make_shared<app::vinculo::CelulaTela>();
    ctx.tela->emprestar_mut()->raiz = &raiz;
    // The tick borrows both cells, as the real one does, so a handler that
    // still holds one fails the test.
    ctx.atualizar = std::make_shared<const std::function<void()>>([this] {
      auto c = ctx.estado->emprestar_mut();
      auto t = ctx.tela->emprestar_mut();
      ++passos;
    });
    ctx.notificador = ctx.estado->emprestar()->notificador;
    ctx.sistema = m.sistema();
    ctx.janela = &janela;
    ctx.reiniciar_widget = [this] { ganchos.push_back("reiniciar_widget"); };
    ctx.parar_medidores = [this] { ganchos.push_back("parar_medidores"); };
    ctx.reiniciar_aparar_memoria = [this] { ganchos.push_back("aparar"); };
    ctx.esconder_janela = [this] { ganchos.push_back("esconder"); };
    ctx.tem_bandeja = [] { return true; };
    ctx.encerrar_processo = [this](int codigo) { ganchos.push_back("encerrar " + std::to_string(codigo)); };
    ligar_roda(ctx, roda, timer_roda);
  }

  // After the test changed the hooks.
  void conectar() { app::vinculo::conectar_chamadas(raiz, ctx); }

  void escrever_arquivo(const std::string& caminho) { m.escrever(caminho, "x"); }
  plataforma::simulada::RelogioVirtual& relogio() { return m.maquina().relogio(); }
};

}  // namespace apoio
