// The Qt application these tests draw in, headless; "--view-x11" runs the
// View window alone on an X display, driven by superficie_x11_teste.cpp.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstring>

#include "app/janela/supressoes_lsan.h"

extern "C" const char* __lsan_default_suppressions() { return app::janela::supressoes_lsan(); }

int executar_view_x11(int argc, char** argv);

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--view-x11") == 0) return executar_view_x11(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  // Headless by default, also when ctest lists the tests.
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (!qEnvironmentVariableIsSet("QT_QUICK_BACKEND")) qputenv("QT_QUICK_BACKEND", "software");
  QApplication aplicacao(argc, argv);
  return RUN_ALL_TESTS();
}
