// Preloaded (LD_PRELOAD) into a Qt Quick program by desempenho/partida.py:
// when the first of its windows swaps its first frame, appends one line
// "<pid> <CLOCK_MONOTONIC nanoseconds>" to the file PRIMEIRO_QUADRO_ARQUIVO
// names. It watches from outside the program's code, so builds that know
// nothing of the measure (an older one, the empty reference window) are
// timed the same way. With PRIMEIRO_QUADRO_IMAGEM it also saves that frame
// as a PNG there (drawn again by the window, on the software scene graph,
// whose frames are swapped on the UI thread), to compare two builds' first
// frames.
#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEvent>
#include <QQuickWindow>
#include <QSet>
#include <QThread>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

namespace {

std::atomic<bool> anotado{false};

void anotar_quadro(QQuickWindow* w) {
  if (anotado.exchange(true)) return;
  timespec agora{};
  clock_gettime(CLOCK_MONOTONIC, &agora);
  const char* destino = std::getenv("PRIMEIRO_QUADRO_ARQUIVO");
  if (!destino) return;
  const std::string linha = std::to_string(getpid()) + " " +
                            std::to_string(static_cast<long long>(agora.tv_sec) * 1'000'000'000LL + agora.tv_nsec) +
                            "\n";
  // The picture before the line: the line tells the measure it may end the
  // program.
  if (const char* imagem = std::getenv("PRIMEIRO_QUADRO_IMAGEM"); imagem && w->thread() == QThread::currentThread())
    w->grabWindow().save(QString::fromLocal8Bit(imagem), "PNG");
  const int fd = open(destino, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return;
  (void)!write(fd, linha.data(), linha.size());
  close(fd);
}

// Connects to each Quick window as it first gets a platform surface, an
// expose or a show event, all of which come before its first frame.
class Vigia final : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* alvo, QEvent* e) override {
    const auto t = e->type();
    if (!anotado && (t == QEvent::PlatformSurface || t == QEvent::Expose || t == QEvent::Show)) {
      if (auto* w = qobject_cast<QQuickWindow*>(alvo); w && !ligadas_.contains(w)) {
        ligadas_.insert(w);
        QObject::connect(
            w, &QQuickWindow::frameSwapped, w, [w] { anotar_quadro(w); }, Qt::DirectConnection);
      }
    }
    return false;
  }

 private:
  QSet<QObject*> ligadas_;
};

void instalar() {
  auto* app = QCoreApplication::instance();
  app->installEventFilter(new Vigia(app));
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(instalar)
