#include "app/main/acordar.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <atomic>

namespace app::main {

namespace {

std::atomic<bool> acordado{false};
thread_local std::shared_ptr<const std::function<void()>> passo_da_interface;

}  // namespace

void acordar_interface() {
  if (acordado.exchange(true)) return;  // a callback is on its way and sees everything sent before it runs
  QCoreApplication* app = QCoreApplication::instance();
  // Without an event loop nothing can be posted; let later wake-ups try again.
  if (!app || !QMetaObject::invokeMethod(app, &rodar_passo_acordado, Qt::QueuedConnection)) acordado = false;
}

std::shared_ptr<const std::function<void()>> acordar_compartilhado() {
  static const auto f = std::make_shared<const std::function<void()>>(&acordar_interface);
  return f;
}

void instalar_passo(std::shared_ptr<const std::function<void()>> passo) { passo_da_interface = std::move(passo); }

void rodar_passo_acordado() {
  // First, so that a wake-up made while the tick runs posts a new callback.
  acordado.exchange(false);
  rodar_passo_agora();
}

void rodar_passo_agora() {
  if (auto passo = passo_da_interface; passo && *passo) (*passo)();
}

}  // namespace app::main
