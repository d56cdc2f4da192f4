#include "app/vinculo/ajustes_qt.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>

namespace app::vinculo {

EstadoTeclasQt::EstadoTeclasQt() {
  if (auto* app = QCoreApplication::instance()) app->installEventFilter(this);
}

EstadoTeclasQt::~EstadoTeclasQt() {
  if (auto* app = QCoreApplication::instance()) app->removeEventFilter(this);
}

uint16_t EstadoTeclasQt::vk_de_qt(int k) {
  if ((k >= Qt::Key_0 && k <= Qt::Key_9) || (k >= Qt::Key_A && k <= Qt::Key_Z)) return static_cast<uint16_t>(k);
  if (k >= Qt::Key_F1 && k <= Qt::Key_F24) return static_cast<uint16_t>(112 + (k - Qt::Key_F1));
  switch (k) {
    case Qt::Key_Backspace:
      return 8;
    case Qt::Key_Tab:
      return 9;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return 13;
    case Qt::Key_Shift:
      return 16;
    case Qt::Key_Control:
      return 17;
    case Qt::Key_Alt:
      return 18;
    case Qt::Key_Pause:
      return 19;
    case Qt::Key_CapsLock:
      return 20;
    case Qt::Key_Escape:
      return 27;
    case Qt::Key_Space:
      return 32;
    case Qt::Key_PageUp:
      return 33;
    case Qt::Key_PageDown:
      return 34;
    case Qt::Key_End:
      return 35;
    case Qt::Key_Home:
      return 36;
    case Qt::Key_Left:
      return 37;
    case Qt::Key_Up:
      return 38;
    case Qt::Key_Right:
      return 39;
    case Qt::Key_Down:
      return 40;
    case Qt::Key_Print:
      return 44;
    case Qt::Key_Insert:
      return 45;
    case Qt::Key_Delete:
      return 46;
    case Qt::Key_Meta:
      return 91;
    case Qt::Key_NumLock:
      return 144;
    case Qt::Key_ScrollLock:
      return 145;
    default:
      return 0;
  }
}

bool EstadoTeclasQt::eventFilter(QObject* alvo, QEvent* evento) {
  const auto tipo = evento->type();
  if (tipo == QEvent::KeyPress || tipo == QEvent::KeyRelease) {
    const auto* e = static_cast<QKeyEvent*>(evento);
    if (const uint16_t vk = vk_de_qt(e->key())) {
      if (tipo == QEvent::KeyPress) {
        presas_.insert(vk);
        tecla_qt_[vk] = e->key();
      } else if (!e->isAutoRepeat()) {
        presas_.erase(vk);
      }
    }
  } else if (tipo == QEvent::ApplicationDeactivate) {
    presas_.clear();  // the releases go elsewhere now
  }
  return QObject::eventFilter(alvo, evento);
}

bool EstadoTeclasQt::pressionada(uint16_t vk) {
  const Qt::KeyboardModifiers m = QGuiApplication::queryKeyboardModifiers();
  switch (vk) {
    case 16:
      return m.testFlag(Qt::ShiftModifier);
    case 17:
      return m.testFlag(Qt::ControlModifier);
    case 18:
      return m.testFlag(Qt::AltModifier);
    default:
      return presas_.contains(vk);
  }
}

std::string EstadoTeclasQt::nome(uint16_t vk) {
  const auto it = tecla_qt_.find(vk);
  if (it == tecla_qt_.end()) return {};
  return QKeySequence(it->second).toString(QKeySequence::NativeText).toStdString();
}

}  // namespace app::vinculo
