#pragma once
// The main of a test program that needs a Qt application: included by that
// folder's main.cpp alone.
#include <gtest/gtest.h>

#include <QApplication>

#include "app/janela/supressoes_lsan.h"

extern "C" const char* __lsan_default_suppressions() { return app::janela::supressoes_lsan(); }

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Headless by default, also when ctest lists the tests.
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (!qEnvironmentVariableIsSet("QT_QUICK_BACKEND")) qputenv("QT_QUICK_BACKEND", "software");
  QApplication aplicacao(argc, argv);
  return RUN_ALL_TESTS();
}
