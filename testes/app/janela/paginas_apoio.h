#pragma once
// The Aplicativos and Equalizador pages over the program (apoio::Programa):
// the real window, the binding's refresh and handlers, and a controller over
// a simulated machine, with the controller's delayed tasks run by the
// refresh. Animations run on the hand-driven clock; the binding's timers
// are real.
#include <gtest/gtest.h>

#include <QQmlContext>
#include <QQuickItem>
#include <chrono>
#include <memory>
#include <vector>

#include "app/main/montagem.h"
#include "nucleo/controlador/partida.h"
#include "nucleo/graficos/desenhos.h"
#include "testes/app/vinculo/programa.h"

namespace teste {

class Paginas : public testing::Test {
 protected:
  // The machine is arranged (descricao, then arranjar) and the controller
  // made from `config` before the window is connected.
  void montar(json::Valor config, const json::Valor* descricao = nullptr,
              std::function<void(apoio::MaquinaTemporaria&)> arranjar = {}) {
    p = std::make_unique<apoio::Programa>(apoio::Programa::Opcoes{
        .descricao = descricao, .arranjar = std::move(arranjar), .config = std::move(config), .tarefas = true});
    controlador::restaurar_equalizador(c());
    // The floating card's raised picture is the theme's masked card.
    p->ctx.tela->emprestar_mut()->edicao_inicio.desenhos = graficos::desenhos_tema();
  }

  QQuickWindow& w() { return p->w(); }
  app::janela::Raiz& raiz() { return p->raiz(); }
  controlador::Controlador& c() { return p->c(); }
  plataforma::simulada::Maquina& maquina() { return p->m.maquina(); }
  std::string ler(const std::string& caminho) { return p->m.ler(caminho); }
  app::janela::GlobaisJanela& globais() { return p->janela->globais(); }
  void animar(int ms) { p->avancar(ms); }

  // Opens a page as the sidebar does and lets it settle.
  void abrir(int pagina) {
    raiz().navegar(pagina);
    esperar(0);
  }
  // Real time for the binding's timers, then the animations' clock.
  void esperar(int ms) {
    apoio::rodar_eventos(ms);
    animar(200);
  }
  void tique() { p->atualizar(); }
  // Lets the controller's delayed tasks come due on the machine's clock.
  void vencer_tarefas(int ms = 1000) {
    esperar(0);
    maquina().relogio().avancar(std::chrono::milliseconds(ms));
    tique();
    esperar(0);
  }

  // The first visible item with that id under `i` (the window by default).
  QQuickItem* achar(const char* id) { return achar(w().contentItem(), QLatin1String(id)); }
  static QQuickItem* achar(QQuickItem* i, QLatin1String id) {
    if (QQmlContext* c = qmlContext(i); c && c->nameForObject(i) == id && i->isVisible()) return i;
    for (QQuickItem* f : i->childItems())
      if (QQuickItem* r = achar(f, id)) return r;
    return nullptr;
  }
  // Every instance with that id, in tree order.
  std::vector<QQuickItem*> todos(const char* id) {
    std::vector<QQuickItem*> r;
    todos(w().contentItem(), QLatin1String(id), r);
    return r;
  }
  static void todos(QQuickItem* i, QLatin1String id, std::vector<QQuickItem*>& r) {
    if (QQmlContext* c = qmlContext(i); c && c->nameForObject(i) == id) r.push_back(i);
    for (QQuickItem* f : i->childItems()) todos(f, id, r);
  }
  QPointF centro(QQuickItem* i) { return p->centro(i); }
  void salvar(const char* nome) { p->capturar(nome); }

  std::unique_ptr<apoio::Programa> p;
};

}  // namespace teste
