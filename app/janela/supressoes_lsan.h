#pragma once
// What LeakSanitizer (the test build) is told to ignore in programs that
// draw windows: the software scene graph keeps the textures of pictures it
// has drawn (the background art) past the window's end; Qt's own frames
// carry no frame pointers, so these stacks end inside Qt and name only these
// allocators. fontconfig's initialisation keeps a block of its own that only
// FcFini frees, which no program may call while Qt can still use fontconfig.
// Each program returns this from __lsan_default_suppressions.
namespace app::janela {

inline const char* supressoes_lsan() {
  return "leak:QSGTexture::QSGTexture\n"
         "leak:QImageData::create\n"
         "leak:QPixmap::fromImage\n"
         "leak:ExternalRefCountData::getAndRef\n"
         "leak:libQt6Quick.so\n"
         "leak:libfontconfig.so\n";
}

}  // namespace app::janela
