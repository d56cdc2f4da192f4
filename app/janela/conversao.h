#pragma once
// The one crossing of colours, pictures and texts between plain C++ and Qt.
#include <QColor>
#include <QImage>
#include <QString>

#include "app/janela/tipos_raiz.h"

namespace app::janela {

inline QColor para_qt(ui::Cor c) { return QColor(c.r, c.g, c.b, c.a); }
inline ui::Cor de_qt(const QColor& c) {
  return {static_cast<uint8_t>(c.red()), static_cast<uint8_t>(c.green()), static_cast<uint8_t>(c.blue()),
          static_cast<uint8_t>(c.alpha())};
}
// Straight-alpha RGBA rows, copied (the QImage owns its pixels).
QImage para_qimage(const ImagemRgba& imagem);
inline QString para_qt(const std::string& s) { return QString::fromStdString(s); }

}  // namespace app::janela
