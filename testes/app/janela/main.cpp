#include <QApplication>
#include <gtest/gtest.h>

// The software scene graph keeps the textures of pictures it has drawn (the
// background art) past the window's end; Qt's own frames carry no frame
// pointers, so these stacks end inside Qt and name only these allocators.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:QSGTexture::QSGTexture\n"
         "leak:QImageData::create\n"
         "leak:QPixmap::fromImage\n"
         "leak:ExternalRefCountData::getAndRef\n"
         "leak:libQt6Quick.so\n";
}

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Headless by default, also when ctest lists the tests.
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (!qEnvironmentVariableIsSet("QT_QUICK_BACKEND")) qputenv("QT_QUICK_BACKEND", "software");
  QApplication aplicacao(argc, argv);
  return RUN_ALL_TESTS();
}
