/*
 * Opens addresses, files and programs through Qt and desktop entries, and reports the outcome as a
 * number or a bool. A request is tried as a web-style address first, then as a desktop entry, then
 * as a path on disk, and a bare name last goes to the system's program search. Two Windows-style
 * requests are translated to their desktop counterparts. The last functions give the work area in
 * physical pixels and release a native window.
 */
#include "app/main/shell_qt.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QStringList>
#include <QUrl>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string_view>

#include "nucleo/comum/numeros.h"
#include "nucleo/sistema/shell.h"
#include "plataforma/linux/xdg.h"

namespace app::main {

namespace {

// Success is the only code above 32, the limit iniciar_processo tests against, so a new failure
// code must stay at 32 or below.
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
  // The program runs detached: success means it was started, and its exit code is not seen. Every
  // failed start is reported as not found.
  return QProcess::startDetached(programa, args, dir) ? ok : nao_encontrado;
}

// A desktop entry named by its file or by its id.
std::optional<plataforma::nativo::xdg::EntradaDesktop> entrada_desktop(const std::string& nome) {
  namespace xdg = plataforma::nativo::xdg;
  // A path is accepted only when it ends in .desktop, and its stem becomes the id:
  // /a/b/foo.desktop is read with id foo. A name without a slash goes to the lookup by id.
  if (!nome.ends_with(".desktop") && nome.find('/') != std::string::npos) return std::nullopt;
  if (nome.find('/') != std::string::npos) return xdg::ler_entrada(nome, std::filesystem::path(nome).stem().string());
  return xdg::entrada_por_id(nome);
}

// The entry's program and arguments, in a terminal when it asks for one;
// empty when its program is not found.
QStringList comando_da_entrada(const plataforma::nativo::xdg::EntradaDesktop& e) {
  QStringList l;
  for (const auto& a : plataforma::nativo::xdg::argumentos_exec(e)) l << QString::fromStdString(a);
  if (l.isEmpty() || QStandardPaths::findExecutable(l.front()).isEmpty()) return {};
  // The entry's own test program must be installed too, even when the command itself was found.
  if (!e.try_exec.empty() && QStandardPaths::findExecutable(QString::fromStdString(e.try_exec)).isEmpty()) return {};
  if (e.terminal) {
    if (QStandardPaths::findExecutable(QStringLiteral("x-terminal-emulator")).isEmpty()) return {};
    // Prepended in reverse, so the list ends up as x-terminal-emulator -e program arguments.
    l.prepend(QStringLiteral("-e"));
    l.prepend(QStringLiteral("x-terminal-emulator"));
  }
  return l;
}

int64_t iniciar_entrada(const plataforma::nativo::xdg::EntradaDesktop& e, const std::optional<std::string>& pasta) {
  QStringList l = comando_da_entrada(e);
  // Must come before takeFirst, which needs a non-empty list.
  if (l.isEmpty()) return nao_encontrado;
  const QString programa = l.takeFirst();
  return iniciar(programa, l, pasta);
}

// The desktop's sound settings on their input devices, where the Windows
// sound panel's recording tab is asked for.
bool iniciar_configuracoes_som() {
  const std::pair<const char*, QStringList> opcoes[] = {
      {"pavucontrol", {QStringLiteral("--tab=4")}},
      {"pwvucontrol", {}},
      {"gnome-control-center", {QStringLiteral("sound")}},
  };
  // The first installed panel decides the result; if it fails to start, the later ones are not
  // tried.
  for (const auto& [programa, args] : opcoes)
    if (!QStandardPaths::findExecutable(QString::fromLatin1(programa)).isEmpty())
      return QProcess::startDetached(QString::fromLatin1(programa), args);
  return false;
}

// A local file or folder to the desktop's handler for its type. Qt asks the
// display's platform, which may offer none (offscreen, some Wayland
// sessions without a portal); xdg-open is then the desktop's own way.
bool abrir_no_desktop(const QUrl& url) {
  if (QDesktopServices::openUrl(url)) return true;
  return !QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty() &&
         QProcess::startDetached(QStringLiteral("xdg-open"), {url.toString()});
}

plataforma::Retangulo fisico(const QScreen& tela, const QRect& r) {
  // A ratio that is not positive counts as 1. Edges come from left plus width because
  // QRect::right() is one pixel short: at ratio 1.5, left 0 and width 1280 give a right edge of
  // 1920.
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
  // A one-letter scheme is refused because a drive path such as C:/x parses as a URL with scheme
  // c.
  const bool eh_url = url.isValid() && url.scheme().size() > 1 && !url.isLocalFile();
  if (eh_url) {
    if (verbo == "runas") return sem_associacao;
    return QDesktopServices::openUrl(url) ? ok : sem_associacao;
  }
  // A name without a slash is tried as a desktop entry before the disk is looked at. When no entry
  // matches, the checks below still run.
  if (arquivo.ends_with(".desktop") || !arquivo.contains('/'))
    if (auto e = entrada_desktop(arquivo)) return iniciar_entrada(*e, pasta);
  const QFileInfo info(alvo);
  if (!info.exists()) {
    // A bare program name is looked up on PATH.
    if (!alvo.contains(QLatin1Char('/'))) return iniciar(alvo, argumentos_de(parametros), pasta);
    return nao_encontrado;
  }
  // An executable file is started instead of being opened as a document. Whatever passes this line
  // is a folder or a plain file, which runas refuses and other verbs hand to the desktop's
  // handler.
  if (info.isFile() && info.isExecutable()) return iniciar(alvo, argumentos_de(parametros), pasta);
  if (verbo == "runas") return acesso_negado;
  return abrir_no_desktop(QUrl::fromLocalFile(info.absoluteFilePath())) ? ok : sem_associacao;
}

bool ShellLinux::iniciar_processo(const std::string& programa, const std::vector<std::string>& argumentos) {
  if (programa == "control" && argumentos == std::vector<std::string>{"mmsys.cpl,,1"})
    return iniciar_configuracoes_som();
  if (programa == "explorer" && argumentos.size() == 1 && argumentos[0].starts_with("/select,")) {
    // The prefix "/select," is 8 characters long. /select,/home/a/b.txt opens the folder /home/a,
    // without marking the file in it.
    const QFileInfo arquivo(QString::fromStdString(argumentos[0].substr(8)));
    return abrir_no_desktop(QUrl::fromLocalFile(arquivo.absolutePath()));
  }
  if (programa.ends_with(".desktop") || !programa.contains('/'))
    if (auto e = entrada_desktop(programa)) return iniciar_entrada(*e, std::nullopt) > 32;
  QStringList args;
  for (const auto& a : argumentos) args << QString::fromStdString(a);
  return QProcess::startDetached(QString::fromStdString(programa), args);
}

bool ShellLinux::preparar_programa(const std::string& arquivo) {
  std::ifstream f(arquivo, std::ios::binary);
  char inicio[4] = {};
  f.read(inicio, sizeof inicio);
  // Only the bytes really read are compared, so a missing or empty file matches neither signature
  // and a two-byte file can still match "#!". The ELF literal is split because the hex escape
  // would otherwise take the E as another digit.
  const std::string_view lido(inicio, static_cast<std::size_t>(f.gcount()));
  if (!lido.starts_with("\x7f"
                        "ELF") &&
      !lido.starts_with("#!"))
    return false;
  std::error_code ec;
  // Adds the owner's execute bit and keeps the other permissions. The error_code form turns a
  // failure into false instead of an exception.
  std::filesystem::permissions(arquivo, std::filesystem::perms::owner_exec, std::filesystem::perm_options::add, ec);
  return !ec;
}

bool ShellLinux::programa_disponivel(const std::string& programa) {
  if (programa.empty()) return false;
  // A matching entry settles the answer by itself: if its command cannot run, a program of the
  // same name on PATH is not considered.
  if (programa.ends_with(".desktop") || !programa.contains('/'))
    if (auto e = entrada_desktop(programa)) return !comando_da_entrada(*e).isEmpty();
  const QString p = QString::fromStdString(programa);
  if (programa.contains('/')) {
    const QFileInfo info(p);
    // A relative path is refused, since its meaning would depend on the working directory.
    return info.isAbsolute() && info.isFile() && info.isExecutable();
  }
  return !QStandardPaths::findExecutable(p).isEmpty();
}

plataforma::Retangulo area_de_trabalho() {
  std::optional<plataforma::Retangulo> frente, primario;
  // Without a primary screen this keeps its default value, and without a focused window `frente`
  // stays empty; the shared chooser gets all three.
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
  // Frees only the native window; the QWindow object itself stays with its owner. The result is
  // the number of windows destroyed, 0 for null.
  janela->destroy();
  return 1;
}

}  // namespace app::main
