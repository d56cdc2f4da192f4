#pragma once
// The hue wheel of the "follow the cover" swatch. Qt Quick's software
// renderer has no conic gradient, so the disc is painted here.
#include <QQuickPaintedItem>

namespace app::janela {

class RodaMatiz : public QQuickPaintedItem {
  Q_OBJECT
 public:
  explicit RodaMatiz(QQuickItem* pai = nullptr);
  void paint(QPainter* pintor) override;
};

// Makes RodaMatiz and ImagemDireta known to the markup (import
// Pravex.Desenho); once per process, harmless when repeated.
void registrar_tipos_desenho();

}  // namespace app::janela
