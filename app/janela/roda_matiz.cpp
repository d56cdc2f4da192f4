#include "app/janela/roda_matiz.h"

#include <QConicalGradient>
#include <QPainter>

namespace app::janela {

RodaMatiz::RodaMatiz(QQuickItem* pai) : QQuickPaintedItem(pai) { setAntialiasing(true); }

void RodaMatiz::paint(QPainter* pintor) {
  const QRectF caixa = boundingRect();
  if (caixa.isEmpty()) return;
  // The wheel starts at the top and turns clockwise; Qt's conical gradient
  // turns counter-clockwise from 3 o'clock, so it starts at 90 degrees with
  // the stops mirrored.
  QConicalGradient g(caixa.center(), 90);
  const std::pair<double, QRgb> paradas[] = {{0, 0xffff6666},   {0.2, 0xffffcc44}, {0.4, 0xff44dd88},
                                             {0.6, 0xff4499ff}, {0.8, 0xffcc66ff}, {1, 0xffff6666}};
  for (const auto& [posicao, cor] : paradas) g.setColorAt(1 - posicao, QColor::fromRgba(cor));
  pintor->setRenderHint(QPainter::Antialiasing);
  pintor->setPen(Qt::NoPen);
  pintor->setBrush(g);
  pintor->drawEllipse(caixa);
}

}  // namespace app::janela
