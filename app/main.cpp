#include "app/main/principal.h"

// Read only by LeakSanitizer (the test build): the software scene graph keeps
// the textures of pictures it has drawn past the window's end, inside Qt.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:QSGTexture::QSGTexture\n"
         "leak:QImageData::create\n"
         "leak:QPixmap::fromImage\n"
         "leak:ExternalRefCountData::getAndRef\n"
         "leak:libQt6Quick.so\n";
}

int main(int argc, char** argv) { return app::main::principal(argc, argv); }
