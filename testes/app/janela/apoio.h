#pragma once
// Shared by the window tests: an animation clock the test advances by hand
// (QML animations and timers run on it), pointer events, and item lookup.
#include <gtest/gtest.h>

#include <QAnimationDriver>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QMouseEvent>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QWheelEvent>

namespace teste {

class RelogioAnimacao : public QAnimationDriver {
 public:
  RelogioAnimacao() { install(); }
  ~RelogioAnimacao() override { uninstall(); }
  qint64 elapsed() const override { return agora_; }
  // Moves time forward in 4 ms steps, letting queued events run in between.
  void avancar(int ms) {
    for (int feito = 0; feito < ms;) {
      const int passo = std::min(4, ms - feito);
      agora_ += passo;
      feito += passo;
      advance();
      QCoreApplication::processEvents();
    }
  }

 private:
  qint64 agora_ = 0;
};

inline void mouse(QQuickWindow& janela, QEvent::Type tipo, QPointF p, Qt::MouseButton botao = Qt::LeftButton) {
  const Qt::MouseButtons botoes = tipo == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(botao);
  QMouseEvent e(tipo, p, janela.mapToGlobal(p), tipo == QEvent::MouseMove ? Qt::NoButton : botao, botoes,
                Qt::NoModifier);
  QCoreApplication::sendEvent(&janela, &e);
}

inline void clicar(QQuickWindow& janela, QPointF p, Qt::MouseButton botao = Qt::LeftButton) {
  mouse(janela, QEvent::MouseButtonPress, p, botao);
  mouse(janela, QEvent::MouseButtonRelease, p, botao);
}

// Moves the pointer with no button down (hover).
inline void pairar(QQuickWindow& janela, QPointF p) {
  QMouseEvent e(QEvent::MouseMove, p, janela.mapToGlobal(p), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&janela, &e);
}

// A wheel turn of `angulo` (x sideways, y up and down); true when an item took it.
inline bool rolar(QQuickWindow& janela, QPointF p, QPoint angulo) {
  QWheelEvent e(p, janela.mapToGlobal(p), QPoint(), angulo, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(&janela, &e);
  return e.isAccepted();
}
inline bool rolar(QQuickWindow& janela, QPointF p, int delta) { return rolar(janela, p, QPoint(0, delta)); }

// A second click's press as the window system sends it: the press, then the
// double-click event.
inline void pressionar_duplo(QQuickWindow& janela, QPointF p) {
  mouse(janela, QEvent::MouseButtonPress, p);
  mouse(janela, QEvent::MouseButtonDblClick, p);
}

// The item of markup id `id` in the tree under `i`, or null.
inline QQuickItem* achar(QQuickItem* i, QLatin1String id) {
  if (!i) return nullptr;
  if (QQmlContext* c = qmlContext(i); c && c->nameForObject(i) == id) return i;
  for (QQuickItem* f : i->childItems())
    if (QQuickItem* r = achar(f, id)) return r;
  return nullptr;
}

// A captured frame, saved in the temporary folder to be looked at.
inline void salvar_quadro(const QImage& quadro, const char* nome) {
  ASSERT_FALSE(quadro.isNull());
  quadro.save(QDir::temp().filePath(QString::fromLatin1(nome)));
}

}  // namespace teste
