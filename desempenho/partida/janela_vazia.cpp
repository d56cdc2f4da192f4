// An empty Qt Quick window, compiled in as the program's markup is, so that
// the start-up measure has the toolkit's own floor beside the program.
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <cstdlib>
#include <filesystem>
#include <string_view>

namespace {

// The same choice the program makes: Qt's software scene graph where there
// is no graphics device to run OpenGL on.
bool tem_placa_grafica() {
  std::error_code ec;
  if (std::filesystem::exists("/dev/nvidiactl", ec)) return true;
  for (const auto& e : std::filesystem::directory_iterator("/dev/dri", ec)) {
    const std::string nome = e.path().filename().string();
    if (std::string_view(nome).starts_with("card") || std::string_view(nome).starts_with("renderD")) return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QUICK_BACKEND") && !std::getenv("QSG_RHI_BACKEND") && !tem_placa_grafica())
    setenv("QT_QUICK_BACKEND", "software", 0);
  QGuiApplication aplicacao(argc, argv);
  QQmlApplicationEngine motor;
  motor.load(QUrl(QStringLiteral("qrc:/qt/qml/JanelaVazia/janela_vazia.qml")));
  if (motor.rootObjects().isEmpty()) return 1;
  return QGuiApplication::exec();
}
