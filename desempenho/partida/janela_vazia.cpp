// An empty Qt Quick window, compiled in as the program's markup is, so that
// the start-up measure has the toolkit's own floor beside the program. The
// measure picks its scene graph (QT_QUICK_BACKEND) as the program would.
#include <QGuiApplication>
#include <QQmlApplicationEngine>

int main(int argc, char** argv) {
  QGuiApplication aplicacao(argc, argv);
  QQmlApplicationEngine motor;
  motor.load(QUrl(QStringLiteral("qrc:/qt/qml/JanelaVazia/janela_vazia.qml")));
  if (motor.rootObjects().isEmpty()) return 1;
  return QGuiApplication::exec();
}
