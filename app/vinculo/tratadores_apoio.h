#pragma once
// What the window handlers share: running the main tick, zero-delay jobs,
// one restartable UI timer per delayed handler (TemporizadorUi), and the
// groups of handlers that conectar_chamadas installs.
#include <QCoreApplication>
#include <QTimer>
#include <functional>
#include <memory>

#include "app/janela/raiz.h"
#include "app/vinculo/contexto_ui.h"
#include "app/vinculo/temporizador_ui.h"
#include "nucleo/controlador/vista.h"

namespace app::vinculo {

// What each group of handlers holds: its own copy of the context.
using Contexto = std::shared_ptr<const ContextoUi>;

// Runs the main tick when one is installed; call it with no cell borrowed.
inline void rodar_passo(const ContextoUi& ctx) {
  if (const auto passo = ctx.atualizar; passo && *passo) (*passo)();
}

// Borrow, act, release, tick: the tick borrows the controller itself.
template <class F>
void no_controlador(const ContextoUi& ctx, F&& f) {
  {
    auto c = ctx.estado->emprestar_mut();
    f(*c);
  }
  rodar_passo(ctx);
}

inline void marcar_alterado(const ContextoUi& ctx) { controlador::marcar_alterado(*ctx.estado->emprestar_mut()); }

// What the deferred jobs of a group of handlers live by: a job still queued
// when its handlers are gone (the window with them) does not run.
using Vida = std::shared_ptr<QObject>;
inline Vida nova_vida() { return std::make_shared<QObject>(); }

// Runs `job` on a later turn of the event loop, after the current event.
inline void adiar(const Vida& vida, std::function<void()> job) { QTimer::singleShot(0, vida.get(), std::move(job)); }
inline void depois(const Vida& vida, int ms, std::function<void()> job) {
  QTimer::singleShot(ms, vida.get(), std::move(job));
}

void conectar_canais(janela::Raiz& raiz, ContextoUi& ctx);
void conectar_midia_eq(janela::Raiz& raiz, ContextoUi& ctx);
void conectar_paineis(janela::Raiz& raiz, ContextoUi& ctx);
void conectar_edicao_inicio(janela::Raiz& raiz, ContextoUi& ctx);
void conectar_quadro(janela::Raiz& raiz, ContextoUi& ctx);

}  // namespace app::vinculo
