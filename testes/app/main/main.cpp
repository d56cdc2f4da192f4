#include <gtest/gtest.h>

#include <QApplication>

#include "app/janela/supressoes_lsan.h"

extern "C" const char* __lsan_default_suppressions() { return app::janela::supressoes_lsan(); }

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (!qEnvironmentVariableIsSet("QT_QUICK_BACKEND")) qputenv("QT_QUICK_BACKEND", "software");
  // A test that re-runs this program as its own child on a real display
  // makes its own application there, on X.
  if (qEnvironmentVariableIsSet("PRAVEX_TESTE_FILHO")) return RUN_ALL_TESTS();
  QApplication aplicacao(argc, argv);
  return RUN_ALL_TESTS();
}
