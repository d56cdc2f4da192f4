#pragma once
// The real main window driven by the program's own handlers and refresh over
// a simulated machine: what a user sees and does, without the start-up's
// timers. QML animations run on a clock the test advances.
#include <QDir>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <memory>
#include <string>

#include "apoio.h"
#include "app/graficos/chamadas.h"
#include "app/janela/globais.h"
#include "app/janela/janela_principal.h"
#include "app/main/montagem.h"
#include "app/vinculo/ajustes_tratadores.h"
#include "app/vinculo/atualizar.h"
#include "app/vinculo/escolha.h"
#include "nucleo/ajustes/documentos.h"
#include "nucleo/controlador/tique.h"
#include "testes/app/janela/apoio.h"

namespace apoio {

struct Programa {
  teste::RelogioAnimacao relogio_animacao;
  MaquinaTemporaria m;
  QQmlEngine motor;
  std::unique_ptr<app::janela::JanelaPrincipal> janela;
  JanelaGravadora operacoes;
  app::vinculo::ContextoUi ctx;
  app::main::TimerQt timer_roda;
  app::main::ContextoRoda roda;
  int passos = 0;

  struct Opcoes {
    const json::Valor* descricao = nullptr;            // the machine, when not the default one
    std::function<void(MaquinaTemporaria&)> arranjar;  // then arranged by hand
    json::Valor config = json::Valor::object();
    // The refresh also runs the controller's due tasks, as the main tick
    // does (a muted output after its sound, the equalizer's delayed write).
    bool tarefas = false;
  };

  explicit Programa(const json::Valor* descricao = nullptr) : Programa(Opcoes{.descricao = descricao}) {}
  explicit Programa(Opcoes o) {
    if (o.descricao) (void)m.maquina().carregar(*o.descricao);
    if (o.arranjar) o.arranjar(m);
    auto j = app::janela::JanelaPrincipal::criar(motor);
    if (!j) throw std::runtime_error(j.error());
    janela = std::move(*j);
    ctx.estado = std::make_shared<app::main::EstadoApp>(
        std::move(controlador::montar(m.sistema(), std::move(o.config), [] {}).controlador));
    ctx.tela = std::make_shared<app::vinculo::CelulaTela>();
    {
      auto t = ctx.tela->emprestar_mut();
      app::main::preparar_tela(*t, &janela->raiz(), &janela->global_aparencia(), m.sistema());
      t->armazem = janela->globais().armazem;
    }
    // The refresh as the main tick runs it, the controller's tasks only when asked.
    ctx.atualizar = std::make_shared<const std::function<void()>>([this, tarefas = o.tarefas] {
      auto c = ctx.estado->emprestar_mut();
      if (tarefas) controlador::tique(*c);
      auto t = ctx.tela->emprestar_mut();
      app::vinculo::atualizar_tela(*t, *c);
      ++passos;
    });
    ctx.notificador = ctx.estado->emprestar()->notificador;
    ctx.sistema = m.sistema();
    ctx.janela = &operacoes;
    ctx.definir_ajuste = [](controlador::Controlador& c, const std::string& chave, const json::Valor& v) {
      ajustes::definir_ajuste(c, chave, v);
    };
    ctx.posicionar_popup = [this](double x, double y, double l, double a) {
      janela->globais().posicao_popup->definir(x, y, l, a);
    };
    ctx.ajustes.preencher_seletor =
        [](app::vinculo::EstadoTela& t, const config::Configuracao& config, const audio::MotorAudio& motor,
           std::vector<app::vinculo::EntradaSeletor> entradas, const std::string& atual, bool icones) {
          std::vector<app::vinculo::EntradaEscolha> e;
          for (auto& x : entradas) e.push_back({std::move(x.valor), std::move(x.texto)});
          app::vinculo::preencher_seletor(t, config, motor, std::move(e), atual, icones);
        };
    ligar_roda(ctx, roda, timer_roda);
    graficos::conectar_chamadas(*janela->globais().chamadas);
    app::vinculo::conectar_chamadas_atualizar(janela->raiz(), ctx);
    app::vinculo::conectar_chamadas(janela->raiz(), ctx);
    app::vinculo::conectar_chamadas_ajustes(janela->raiz(), ctx);
    (void)janela->mostrar();
  }

  app::janela::Raiz& raiz() { return janela->raiz(); }
  QQuickWindow& w() { return janela->janela(); }
  controlador::Controlador& c() { return *ctx.estado->emprestar_mut(); }
  void atualizar() { (*ctx.atualizar)(); }
  void avancar(int ms) { relogio_animacao.avancar(ms); }

  // An item by its objectName, or the instance of a condition (a Loader's
  // id); nullptr when absent.
  QQuickItem* item(const char* nome) { return por_nome(w().contentItem(), QLatin1String(nome)); }
  QQuickItem* instancia(const char* condicao) {
    if (QQuickItem* l = por_id(w().contentItem(), QLatin1String(condicao)))
      return l->property("item").value<QQuickItem*>();
    return nullptr;
  }
  static QQuickItem* por_nome(QQuickItem* i, QLatin1String nome) {
    if (i->objectName() == nome) return i;
    for (QQuickItem* f : i->childItems())
      if (QQuickItem* r = por_nome(f, nome)) return r;
    return nullptr;
  }
  static QQuickItem* por_id(QQuickItem* i, QLatin1String id) {
    if (QQmlContext* c = qmlContext(i); c && c->nameForObject(i) == id) return i;
    for (QQuickItem* f : i->childItems())
      if (QQuickItem* r = por_id(f, id)) return r;
    return nullptr;
  }
  // The centre of an item in window coordinates (the window's zoom is 1).
  QPointF centro(QQuickItem* i) { return i->mapToScene(QPointF(i->width() / 2, i->height() / 2)); }
  QRectF caixa(QQuickItem* i) { return QRectF(i->mapToScene(QPointF(0, 0)), QSizeF(i->width(), i->height())); }
  void capturar(const char* nome) {
    avancar(200);
    janela->capturar().save(QDir::temp().filePath(QString::fromLatin1(nome)));
  }
};

}  // namespace apoio
