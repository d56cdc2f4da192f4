/*
 * Draws the tray picture, builds the icon with its menu, and turns clicks into controller events.
 * One small lambda holding a copy of the notifier serves both menu entries and the icon's own
 * activation, and each of them goes through evento_da_acao. Balloons travel the other way,
 * straight to the icon.
 */
#include "app/main/bandeja.h"

#include <QMenu>
#include <QPainter>
#include <QSystemTrayIcon>

#include "nucleo/controlador/pedidos.h"

namespace app::main {

QImage imagem_bandeja() {
  QImage img(64, 64, QImage::Format_RGBA8888);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0xff, 0x9a, 0x6b));
  p.drawRoundedRect(QRectF(2, 2, 60, 60), 14, 14);
  // Three level bars: the program's mark.
  p.setBrush(QColor(0x1a, 0x1a, 0x1f));
  // The bars stand on y = 50 and differ in height: their left edges are 15, 28 and 41, their tops
  // 28, 14 and 22. With a width of 8 they span 15 to 49, centred in the 64 pixels.
  const qreal alturas[3] = {22, 36, 28};
  for (int i = 0; i < 3; ++i) p.drawRoundedRect(QRectF(15 + i * 13, 50 - alturas[i], 8, alturas[i]), 4, 4);
  return img;
}

// Whatever is not sair shows the window, so a new action needs its own case here.
controlador::EventoControlador evento_da_acao(AcaoBandeja acao) {
  if (acao == AcaoBandeja::sair) return controlador::evento::Sair{};
  return controlador::evento::Mostrar{};
}

std::unique_ptr<Bandeja> Bandeja::criar(controlador::Notificador notificador) {
  if (!QSystemTrayIcon::isSystemTrayAvailable()) return nullptr;
  // The constructor is private, which rules out make_unique.
  std::unique_ptr<Bandeja> b(new Bandeja());
  b->icone_ = std::make_unique<QSystemTrayIcon>(QIcon(QPixmap::fromImage(imagem_bandeja())));
  b->icone_->setToolTip(QStringLiteral("PRAVEX"));
  b->menu_ = std::make_unique<QMenu>();
  auto enviar = [notificador](AcaoBandeja a) { controlador::notificar(notificador, evento_da_acao(a)); };
  QObject::connect(b->menu_->addAction(QStringLiteral("Abrir PRAVEX")), &QAction::triggered,
                   [enviar] { enviar(AcaoBandeja::abrir); });
  QObject::connect(b->menu_->addAction(QStringLiteral("Sair")), &QAction::triggered,
                   [enviar] { enviar(AcaoBandeja::sair); });
  // The icon does not take ownership of the menu. menu_ is declared before icone_, so the icon is
  // destroyed first and does not outlive the menu it points to.
  b->icone_->setContextMenu(b->menu_.get());
  QObject::connect(b->icone_.get(), &QSystemTrayIcon::activated, [enviar](QSystemTrayIcon::ActivationReason r) {
    // Other reasons, such as the right click that opens the menu, send nothing.
    if (r == QSystemTrayIcon::Trigger || r == QSystemTrayIcon::DoubleClick) enviar(AcaoBandeja::abrir);
  });
  b->icone_->show();
  return b;
}

Bandeja::~Bandeja() {
  if (icone_) icone_->hide();
}

void Bandeja::balao(const std::string& titulo, const std::string& texto) {
  icone_->showMessage(QString::fromStdString(titulo), QString::fromStdString(texto), QSystemTrayIcon::Information);
}

}  // namespace app::main
