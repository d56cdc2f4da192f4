/*
 * Loads the main window through app::carregar_janela, checks its title, opening size and minimum
 * size, then grabs a frame and compares its size in device pixels and one background pixel near
 * the corner.
 */
#include "app/janela/carregar.h"

#include <gtest/gtest.h>

#include <QImage>

namespace {

TEST(JanelaPrincipal, CarregaEDesenhaUmQuadro) {
  QQmlApplicationEngine motor;
  QQuickWindow* janela = app::carregar_janela(motor);
  ASSERT_NE(janela, nullptr);
  EXPECT_EQ(janela->title(), QStringLiteral("PRAVEX"));
  EXPECT_EQ(janela->width(), 1040);
  EXPECT_EQ(janela->height(), 684);
  EXPECT_EQ(janela->minimumSize(), QSize(640, 400));
  janela->show();
  const QImage quadro = janela->grabWindow();
  ASSERT_FALSE(quadro.isNull());
  EXPECT_EQ(quadro.size(), QSize(1040, 684) * janela->devicePixelRatio());
  EXPECT_EQ(quadro.pixelColor(10, 10), QColor(0x16, 0x16, 0x1d));
}

}  // namespace
