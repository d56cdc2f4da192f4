#pragma once
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QUrl>
#include <expected>
#include <functional>
#include <memory>
#include <string>

namespace app::janela {

// The main window's markup inside the compiled module.
inline const QUrl url_janela_principal{QStringLiteral("qrc:/qt/qml/Pravex/quadro/janela.qml")};

// Lets `motor` find the compiled-in module Pravex by its name, and serve the
// window frame's pictures (image://fixas/<file of imagens/>), which start
// decoding in the background from the first call for an engine.
void preparar_motor(QQmlEngine& motor);

// Creates the window that the markup at `url` describes, in `contexto` (the
// window's own context, which carries its globals). The caller owns it. On
// failure, the markup's errors as one Portuguese message. antes_de_criar,
// when given, runs once the markup's types are loaded and before any object
// is made (what only the objects need, such as fonts, may finish there);
// its error is the result.
std::expected<std::unique_ptr<QQuickWindow>, std::string> carregar_janela(
    QQmlEngine& motor, QQmlContext& contexto, const QUrl& url,
    const std::function<std::expected<void, std::string>()>& antes_de_criar = {});

}  // namespace app::janela
