#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "app/janela/supressoes_lsan.h"
#include "app/main/principal.h"

extern "C" const char* __lsan_default_suppressions() { return app::janela::supressoes_lsan(); }

namespace {

// Whether the machine has a graphics device OpenGL could run on: a DRM node
// or NVIDIA's own device.
bool tem_placa_grafica() {
  std::error_code ec;
  if (std::filesystem::exists("/dev/nvidiactl", ec)) return true;
  for (const auto& e : std::filesystem::directory_iterator("/dev/dri", ec)) {
    const std::string nome = e.path().filename().string();
    if (std::string_view(nome).starts_with("card") || std::string_view(nome).starts_with("renderD")) return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  // Without a graphics device Qt's OpenGL scene graph runs on Mesa's software
  // rasteriser, whose LLVM and thread per core stay loaded (some 55 MB and
  // 30 threads) even while the window is hidden; Qt's own software renderer
  // draws the same pages without them. A machine with a device keeps OpenGL.
  if (!std::getenv("QT_QUICK_BACKEND") && !std::getenv("QSG_RHI_BACKEND") && !tem_placa_grafica())
    setenv("QT_QUICK_BACKEND", "software", 0);
  // Qt's X11 backing store waits for the server before painting over a
  // region of its shared memory, a round trip per meter frame; sending the
  // frames over the socket instead (QT_XCB_NO_MITSHM) saves that wait but
  // costs the View's and any large repaint far more, in the program and in
  // the X server, so shared memory stays.
  // Qt holds a window's update request for 5 ms to gather others; the
  // program's live pictures (the meters every 33 ms, the View's frames)
  // each come from one timer already, so the wait only gave every frame a
  // second wake-up. A value the user sets is kept.
  setenv("QT_QPA_UPDATE_IDLE_TIME", "0", 0);
  return app::main::principal(argc, argv);
}
