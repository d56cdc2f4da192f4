#pragma once
// A window of the program alone in a child of the test program, on an X
// display the test started (Qt's xcb platform): commands go to its standard
// input one a line and each answer is one line back; the child's side of
// that exchange; and what a window holds, read back with GetImage.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "testes/apoio/lancar.h"

extern char** environ;

namespace apoio {

class FilhoX11 {
 public:
  // This program run with `modo` (the argument its main takes to run the
  // window alone) on display `tela`, with `ambiente` added to its
  // environment.
  FilhoX11(const std::string& tela, const std::string& modo, const std::vector<std::string>& ambiente = {}) {
    // Close-on-exec: the child keeps only the two ends it is given.
    int entrada[2], saida[2];
    if (::pipe2(entrada, O_CLOEXEC) != 0 || ::pipe2(saida, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
      if (!std::string_view(*e).starts_with("DISPLAY=") && !std::string_view(*e).starts_with("QT_") &&
          !std::string_view(*e).starts_with("ASAN_OPTIONS="))
        env.emplace_back(*e);
    env.push_back("DISPLAY=" + tela);
    env.emplace_back("QT_QPA_PLATFORM=xcb");
    // Strict string checks take xkbcommon's reading of the keyboard map
    // from the server for an overflow, and Qt's accessibility bus on xcb
    // leaves a buffer of libdbus behind at exit.
    env.emplace_back("ASAN_OPTIONS=abort_on_error=0:detect_stack_use_after_return=1:detect_leaks=0");
    env.insert(env.end(), ambiente.begin(), ambiente.end());
    pid_ = lancar({"/proc/self/exe", modo}, env, entrada[0], saida[1]);
    ::close(entrada[0]);
    ::close(saida[1]);
    escrita_ = entrada[1];
    leitura_ = saida[0];
    if (pid_ == 0) throw std::runtime_error("spawn");
    signal(SIGPIPE, SIG_IGN);
  }
  ~FilhoX11() {
    (void)comando("sair");
    ::close(escrita_);
    ::close(leitura_);
    int st = 0;
    for (int i = 0; i < 100 && ::waitpid(pid_, &st, WNOHANG) == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, &st, 0);
  }
  FilhoX11(const FilhoX11&) = delete;
  FilhoX11& operator=(const FilhoX11&) = delete;

  // Sends a command; its answer's line ("" when none came in 30 s). "sair"
  // has no answer.
  std::string comando(const std::string& c) {
    const std::string linha = c + "\n";
    if (::write(escrita_, linha.data(), linha.size()) != static_cast<ssize_t>(linha.size())) return "";
    if (c == "sair") return "";
    std::string r;
    char ch = 0;
    pollfd p{leitura_, POLLIN, 0};
    while (::poll(&p, 1, 30000) > 0 && ::read(leitura_, &ch, 1) == 1 && ch != '\n') r += ch;
    return r;
  }

 private:
  pid_t pid_ = -1;
  int escrita_ = -1, leitura_ = -1;
};

// The child's side: each line of its standard input handed to `tratar`, in
// order, until "sair" or the end of input ends the event loop.
class EntradaDoFilho {
 public:
  explicit EntradaDoFilho(std::function<void(const std::string&)> tratar)
      : leitor_(STDIN_FILENO, QSocketNotifier::Read), tratar_(std::move(tratar)) {
    QObject::connect(&leitor_, &QSocketNotifier::activated, [this] {
      char b[256];
      const ssize_t n = ::read(STDIN_FILENO, b, sizeof b);
      if (n <= 0) return QCoreApplication::quit();
      pendente_.append(b, static_cast<size_t>(n));
      for (size_t fim; (fim = pendente_.find('\n')) != std::string::npos;) {
        const std::string comando = pendente_.substr(0, fim);
        pendente_.erase(0, fim + 1);
        if (comando == "sair") return QCoreApplication::quit();
        tratar_(comando);
      }
    });
  }

 private:
  QSocketNotifier leitor_;
  std::function<void(const std::string&)> tratar_;
  std::string pendente_;
};

// The child's answer, "pronto <propria> <janela>", once the server has taken
// every request so far (a round trip on Qt's connection).
inline void responder_pronto(bool propria, uint64_t janela) {
  auto* x = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  std::free(xcb_get_input_focus_reply(x->connection(), xcb_get_input_focus(x->connection()), nullptr));
  std::printf("pronto %d %llu\n", propria ? 1 : 0, static_cast<unsigned long long>(janela));
  std::fflush(stdout);
}

// What the window holds, as GetImage reads it, one 32-bit word a pixel;
// empty when it cannot be read.
inline std::vector<uint32_t> ler_janela(xcb_connection_t* c, xcb_window_t w, int largura, int altura) {
  auto* r = xcb_get_image_reply(c,
                                xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, w, 0, 0, static_cast<uint16_t>(largura),
                                              static_cast<uint16_t>(altura), ~0u),
                                nullptr);
  std::vector<uint32_t> v;
  if (r && static_cast<size_t>(xcb_get_image_data_length(r)) == static_cast<size_t>(largura * altura) * 4) {
    v.resize(static_cast<size_t>(largura * altura));
    std::memcpy(v.data(), xcb_get_image_data(r), v.size() * 4);
  }
  std::free(r);
  return v;
}

}  // namespace apoio
