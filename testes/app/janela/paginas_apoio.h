#pragma once
// The real main window over the real binding (refresh and handlers) and a
// controller over a simulated machine: what a user's pointer does on a page
// reaches the simulated devices and files, and what they hold comes back to
// the page. Animations run on the hand-driven clock; the binding's timers
// are real.
#include <gtest/gtest.h>

#include <QDir>
#include <QQmlContext>
#include <QQuickItem>
#include <chrono>
#include <memory>
#include <string>

#include "apoio.h"
#include "app/graficos/chamadas.h"
#include "app/janela/janela_principal.h"
#include "app/main/montagem.h"
#include "app/tratadores/apoio.h"
#include "app/vinculo/atualizar.h"
#include "controlador/tique.h"
#include "json/valores.h"

namespace teste {

class Paginas : public testing::Test {
 protected:
  // The machine is arranged (descricao, then arranjar) and the controller made from
  // `config` before the window is connected.
  void montar(json::Valor config, nlohmann::json descricao = nlohmann::json::object(),
              const std::function<void(plataforma::simulada::Maquina&)>& arranjar = {}) {
    ASSERT_TRUE(m.maquina().carregar(descricao));
    if (arranjar) arranjar(m.maquina());
    auto j = app::janela::JanelaPrincipal::criar(motor);
    ASSERT_TRUE(j) << j.error();
    janela = std::move(*j);
    ctx.estado = std::make_shared<app::main::EstadoApp>(
        std::move(controlador::montar(m.sistema(), std::move(config), [] {}).controlador));
    app::main::restaurar_equalizador(*ctx.estado->emprestar_mut());
    ctx.tela = std::make_shared<app::main::CelulaTela>();
    app::main::preparar_tela(*ctx.tela->emprestar_mut(), &janela->raiz(), &janela->global_aparencia(), m.sistema());
    ctx.tela->emprestar_mut()->armazem = janela->globais().armazem;
    ctx.tela->emprestar_mut()->edicao_inicio.desenhos = graficos::desenhos_tema();
    // The main tick as far as these pages need it: the controller's due
    // tasks, then the refresh.
    ctx.atualizar = std::make_shared<const std::function<void()>>([this] {
      auto c = ctx.estado->emprestar_mut();
      controlador::tique(*c);
      auto t = ctx.tela->emprestar_mut();
      app::main::atualizar_tela(*t, *c);
      c->alterado = false;
    });
    ctx.notificador = ctx.estado->emprestar()->notificador;
    ctx.sistema = m.sistema();
    ctx.janela = &operacoes;
    ctx.posicionar_popup = [this](double x, double y, double l, double a) {
      janela->globais().posicao_popup->definir(x, y, l, a);
    };
    apoio::ligar_roda(ctx, roda, timer_roda);
    graficos::conectar_chamadas(*janela->globais().chamadas);
    app::main::conectar_chamadas_atualizar(janela->raiz(), ctx);
    app::main::conectar_chamadas(janela->raiz(), ctx);
    ASSERT_TRUE(janela->mostrar());
  }

  QQuickWindow& w() { return janela->janela(); }
  app::janela::Raiz& raiz() { return janela->raiz(); }
  controlador::Controlador& c() { return *ctx.estado->emprestar_mut(); }

  // Opens a page as the sidebar does and lets it settle.
  void abrir(int pagina) {
    raiz().navegar(pagina);
    esperar(0);
  }
  // Real time for the binding's timers, then the animations' clock.
  void esperar(int ms) {
    apoio::rodar_eventos(ms);
    relogio.avancar(200);
  }
  void tique() { (*ctx.atualizar)(); }
  // Lets the controller's delayed tasks come due on the machine's clock.
  void vencer_tarefas(int ms = 1000) {
    esperar(0);
    m.maquina().relogio().avancar(std::chrono::milliseconds(ms));
    tique();
    esperar(0);
  }

  // The item with that id, searched from the page host.
  QQuickItem* achar(const char* id) { return achar(w().contentItem(), QLatin1String(id)); }
  static QQuickItem* achar(QQuickItem* i, QLatin1String id) {
    if (QQmlContext* c = qmlContext(i); c && c->nameForObject(i) == id && i->isVisible()) return i;
    for (QQuickItem* f : i->childItems())
      if (QQuickItem* r = achar(f, id)) return r;
    return nullptr;
  }
  // Every instance with that id, in tree order.
  static void todos(QQuickItem* i, QLatin1String id, std::vector<QQuickItem*>& r) {
    if (QQmlContext* c = qmlContext(i); c && c->nameForObject(i) == id) r.push_back(i);
    for (QQuickItem* f : i->childItems()) todos(f, id, r);
  }
  std::vector<QQuickItem*> todos(const char* id) {
    std::vector<QQuickItem*> r;
    todos(w().contentItem(), QLatin1String(id), r);
    return r;
  }
  // A point of an item, in window coordinates.
  static QPointF centro(QQuickItem* i) { return i->mapToScene(QPointF(i->width() / 2, i->height() / 2)); }

  void salvar(const char* nome) {
    const QImage quadro = janela->capturar();
    ASSERT_FALSE(quadro.isNull());
    quadro.save(QDir::temp().filePath(QString::fromLatin1(nome)));
  }

  RelogioAnimacao relogio;
  apoio::MaquinaTemporaria m;
  QQmlEngine motor;
  std::unique_ptr<app::janela::JanelaPrincipal> janela;
  apoio::JanelaGravadora operacoes;
  app::main::ContextoUi ctx;
  app::main::TimerQt timer_roda;
  app::main::ContextoRoda roda;
};

}  // namespace teste
