#include "app/janela/carregar.h"

#include <QQmlComponent>
#include <QtQml/QQmlExtensionPlugin>

Q_IMPORT_QML_PLUGIN(PravexPlugin)
Q_IMPORT_QML_PLUGIN(Pravex_DesenhoPlugin)

namespace app::janela {

void preparar_motor(QQmlEngine& motor) {
  // Qt 6.4 does not look for compiled-in modules there by itself (6.5 does).
  motor.addImportPath(QStringLiteral("qrc:/qt/qml"));
}

std::expected<std::unique_ptr<QQuickWindow>, std::string> carregar_janela(QQmlEngine& motor, QQmlContext& contexto,
                                                                          const QUrl& url) {
  preparar_motor(motor);
  // Qt 6.4 has no loadFromModule: the module's root is loaded by its URL.
  QQmlComponent componente(&motor, url, QQmlComponent::PreferSynchronous);
  std::unique_ptr<QObject> objeto(componente.create(&contexto));
  if (!objeto) {
    std::string erro = "a janela não carregou";
    for (const auto& e : componente.errors()) erro += "; " + e.toString().toStdString();
    return std::unexpected(erro);
  }
  auto* janela = qobject_cast<QQuickWindow*>(objeto.get());
  if (!janela) return std::unexpected(std::string("a marcação da janela não descreve uma janela"));
  (void)objeto.release();  // `janela` is the same object and owns it from here
  return std::unique_ptr<QQuickWindow>(janela);
}

}  // namespace app::janela
