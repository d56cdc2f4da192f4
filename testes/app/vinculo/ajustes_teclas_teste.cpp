/*
 * Checks the tracker that turns Qt key events into pressed virtual-key codes: first the code
 * translation, then the state it keeps over time. The events go to an unrelated QObject, never to
 * the tracker, so it has to see them application-wide. That needs a QCoreApplication instance to
 * exist before the test runs.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>

#include "app/vinculo/ajustes_qt.h"

namespace {

using app::vinculo::EstadoTeclasQt;

TEST(TeclasQt, CodigosVirtuais) {
  struct Caso {
    int qt;
    uint16_t vk;
  };
  // Return and Enter share code 13, and a key without a mapping, such as Launch0, gives 0.
  const Caso casos[] = {{Qt::Key_A, 65},       {Qt::Key_Z, 90},      {Qt::Key_0, 48},     {Qt::Key_9, 57},
                        {Qt::Key_F1, 112},     {Qt::Key_F5, 116},    {Qt::Key_F24, 135},  {Qt::Key_Escape, 27},
                        {Qt::Key_Return, 13},  {Qt::Key_Enter, 13},  {Qt::Key_Space, 32}, {Qt::Key_Delete, 46},
                        {Qt::Key_Control, 17}, {Qt::Key_Launch0, 0}, {Qt::Key_unknown, 0}};
  for (const auto& k : casos) EXPECT_EQ(EstadoTeclasQt::vk_de_qt(k.qt), k.vk) << k.qt;
}

TEST(TeclasQt, SegueAsTeclasDaAplicacao) {
  EstadoTeclasQt teclas;
  QObject alvo;
  const auto enviar = [&](QEvent::Type tipo, int tecla, bool repeticao = false) {
    QKeyEvent e(tipo, tecla, Qt::NoModifier, QString(), repeticao);
    QCoreApplication::sendEvent(&alvo, &e);
  };
  enviar(QEvent::KeyPress, Qt::Key_F5);
  enviar(QEvent::KeyPress, Qt::Key_Space);
  EXPECT_TRUE(teclas.pressionada(116));
  EXPECT_TRUE(teclas.pressionada(32));
  EXPECT_FALSE(teclas.pressionada(65));
  EXPECT_EQ(teclas.nome(116), "F5");
  EXPECT_EQ(teclas.nome(65), "");
  // An auto-repeated release keeps the key down; the real one lets it go.
  enviar(QEvent::KeyRelease, Qt::Key_F5, true);
  EXPECT_TRUE(teclas.pressionada(116));
  enviar(QEvent::KeyRelease, Qt::Key_F5);
  EXPECT_FALSE(teclas.pressionada(116));
  // Losing the focus forgets the keys whose release goes elsewhere.
  QEvent saiu(QEvent::ApplicationDeactivate);
  // Space was pressed above and never released, so it is the deactivation that clears it.
  QCoreApplication::sendEvent(QCoreApplication::instance(), &saiu);
  EXPECT_FALSE(teclas.pressionada(32));
}

}  // namespace
