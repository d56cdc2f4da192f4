#include <gtest/gtest.h>

#include <QApplication>
#include <cstring>

#include "app/widget/processo_widget.h"

// The window alone, driven by a test on an X display (janela_x11_teste.cpp).
int executar_janela_x11(int argc, char** argv);

// "--widget" runs the widget process itself, so the tests can start this
// program as the host starts the real one; "--janela-x11" its window alone.
int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--widget") == 0) return app::widget::executar_processo(argc, argv);
    if (std::strcmp(argv[i], "--janela-x11") == 0) return executar_janela_x11(argc, argv);
  }
  ::testing::InitGoogleTest(&argc, argv);
  QApplication aplicacao(argc, argv);
  return RUN_ALL_TESTS();
}
