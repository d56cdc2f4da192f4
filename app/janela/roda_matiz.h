#pragma once
// The hue wheel of the "follow the cover" swatch. Qt Quick's software
// renderer has no conic gradient, so the disc is painted here.
#include <QtQml/qqmlregistration.h>

#include <QQuickPaintedItem>

namespace app::janela {

class RodaMatiz : public QQuickPaintedItem {
  Q_OBJECT
  QML_NAMED_ELEMENT(RodaMatiz)
 public:
  explicit RodaMatiz(QQuickItem* pai = nullptr);
  void paint(QPainter* pintor) override;
};

}  // namespace app::janela
