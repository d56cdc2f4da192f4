#include "app/main/shell_qt.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QStringList>
#include <QUrl>
#include <cmath>

#include "nucleo/comum/numeros.h"
#include "nucleo/sistema/shell.h"

namespace app::main {

namespace {

constexpr int64_t ok = 42;
constexpr int64_t nao_encontrado = 2, acesso_negado = 5, sem_associacao = 31;

QStringList argumentos_de(const std::optional<std::string>& parametros) {
  if (!parametros) return {};
  // Split like a command line's quoting, but handed over as separate
  // arguments: nothing is ever interpreted by a shell.
  return QProcess::splitCommand(QString::fromStdString(*parametros));
}

int64_t iniciar(const QString& programa, const QStringList& args, const std::optional<std::string>& pasta) {
  const QString dir = pasta ? QString::fromStdString(*pasta) : QString();
  return QProcess::startDetached(programa, args, dir) ? ok : nao_encontrado;
}

plataforma::Retangulo fisico(const QScreen& tela, const QRect& r) {
  const double k = tela.devicePixelRatio() > 0 ? tela.devicePixelRatio() : 1.0;
  const auto f = [k](int v) { return numeros::arredondar_para<int32_t>(v * k); };
  return {f(r.left()), f(r.top()), f(r.left() + r.width()), f(r.top() + r.height())};
}

}  // namespace

int64_t ShellLinux::executar(const std::string& verbo, const std::string& arquivo,
                             const std::optional<std::string>& parametros, const std::optional<std::string>& pasta,
                             int) {
  if (arquivo.empty()) return nao_encontrado;
  if (verbo != "open" && !verbo.empty() && verbo != "runas") return sem_associacao;
  const QString alvo = QString::fromStdString(arquivo);
  const QUrl url(alvo, QUrl::StrictMode);
  const bool eh_url = url.isValid() && url.scheme().size() > 1 && !url.isLocalFile();
  if (eh_url) {
    if (verbo == "runas") return sem_associacao;
    return QDesktopServices::openUrl(url) ? ok : sem_associacao;
  }
  const QFileInfo info(alvo);
  if (!info.exists()) {
    // A bare program name is looked up on PATH.
    if (!alvo.contains(QLatin1Char('/'))) return iniciar(alvo, argumentos_de(parametros), pasta);
    return nao_encontrado;
  }
  if (info.isFile() && info.isExecutable()) return iniciar(alvo, argumentos_de(parametros), pasta);
  if (verbo == "runas") return acesso_negado;
  return QDesktopServices::openUrl(QUrl::fromLocalFile(info.absoluteFilePath())) ? ok : sem_associacao;
}

bool ShellLinux::iniciar_processo(const std::string& programa, const std::vector<std::string>& argumentos) {
  QStringList args;
  for (const auto& a : argumentos) args << QString::fromStdString(a);
  return QProcess::startDetached(QString::fromStdString(programa), args);
}

plataforma::Retangulo area_de_trabalho() {
  std::optional<plataforma::Retangulo> frente, primario;
  plataforma::Retangulo inteira;
  if (QWindow* w = QGuiApplication::focusWindow(); w && w->screen())
    frente = fisico(*w->screen(), w->screen()->availableGeometry());
  if (QScreen* p = QGuiApplication::primaryScreen()) {
    if (const QRect a = p->availableGeometry(); !a.isEmpty()) primario = fisico(*p, a);
    inteira = fisico(*p, p->geometry());
  }
  return sistema::escolher_area_de_trabalho(frente, primario, inteira);
}

int destruir_janela(QWindow* janela) {
  if (!janela) return 0;
  janela->destroy();
  return 1;
}

}  // namespace app::main
