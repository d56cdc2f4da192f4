#include "app/janela/carregar.h"

#include <QtQml/QQmlExtensionPlugin>

Q_IMPORT_QML_PLUGIN(PravexPlugin)

namespace app {

QQuickWindow* carregar_janela(QQmlApplicationEngine& motor) {
  // Qt 6.4 has no loadFromModule: the module's root is loaded by its URL.
  motor.load(QUrl(QStringLiteral("qrc:/qt/qml/Pravex/janela.qml")));
  const auto raizes = motor.rootObjects();
  if (raizes.isEmpty()) return nullptr;
  return qobject_cast<QQuickWindow*>(raizes.first());
}

}  // namespace app
