#pragma once
#include <QQmlApplicationEngine>
#include <QQuickWindow>

namespace app {

// Loads the compiled main window into `motor`; nullptr when the markup fails
// to load (the errors go to the engine's warnings).
QQuickWindow* carregar_janela(QQmlApplicationEngine& motor);

}  // namespace app
