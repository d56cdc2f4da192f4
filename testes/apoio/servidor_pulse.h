#pragma once
// A private PulseAudio server for tests: its own runtime folder and socket,
// no autospawn, no default script, two null sinks ("saida_a" "Saída A",
// "saida_b" "Saída B") and a null source ("mic_a" "Microfone A"). It runs as
// whoever runs the tests, root included (it then warns and goes on). Tones
// are played into it by `pacat` processes, each with its own process id.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "nucleo/comum/ids.h"
#include "testes/apoio/lancar.h"

namespace apoio {

class ServidorPulse {
 public:
  // The binaries come from the pulseaudio and pulseaudio-utils packages.
  static bool existe() { return !programa("pulseaudio").empty() && !programa("pacat").empty(); }

  ServidorPulse() : pasta_(std::filesystem::temp_directory_path() / ("pravex-pulse-" + ids::hex_aleatorio(6))) {
    std::filesystem::create_directories(pasta_ / "run");
    std::ofstream cfg(pasta_ / "servidor.pa");
    cfg << "load-module module-native-protocol-unix socket=" << soquete() << " auth-anonymous=1\n"
        << "load-module module-null-sink sink_name=saida_a sink_properties='device.description=\"Saída A\"'\n"
        << "load-module module-null-sink sink_name=saida_b sink_properties='device.description=\"Saída B\"'\n"
        << "load-module module-null-source source_name=mic_a description='Microfone A'\n"
        << "set-default-sink saida_a\nset-default-source mic_a\n";
  }
  ~ServidorPulse() {
    for (auto p : tocadores_) matar_processo(p);
    parar();
    std::error_code ec;
    std::filesystem::remove_all(pasta_, ec);
  }
  ServidorPulse(const ServidorPulse&) = delete;
  ServidorPulse& operator=(const ServidorPulse&) = delete;

  // Starts the server and waits until its socket takes connections.
  bool iniciar() {
    const std::string p = programa("pulseaudio");
    const std::string cfg = (pasta_ / "servidor.pa").string();
    std::vector<std::string> args = {p,
                                     "-n",
                                     "-F",
                                     cfg,
                                     "--daemonize=no",
                                     "--exit-idle-time=-1",
                                     "--disallow-exit",
                                     "--use-pid-file=no",
                                     "--realtime=no",
                                     "--high-priority=no",
                                     "--log-target=file:" + (pasta_ / "servidor.log").string(),
                                     "--log-level=warning"};
    std::vector<std::string> env = {"HOME=" + pasta_.string(), "PULSE_RUNTIME_PATH=" + (pasta_ / "run").string(),
                                    "PULSE_STATE_PATH=" + (pasta_ / "run").string(),
                                    "XDG_RUNTIME_DIR=" + pasta_.string(), "PATH=/usr/bin:/bin"};
    std::filesystem::remove(soquete());
    servidor_ = lancar(args, env);
    if (servidor_ <= 0) return false;
    const auto fim = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < fim) {
      if (aceita()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  // The server is killed, as a crash would end it.
  void parar() {
    if (servidor_ > 0) matar_processo(servidor_);
    servidor_ = 0;
  }

  // A server that hangs: it keeps its socket and answers nothing.
  void congelar() { ::kill(servidor_, SIGSTOP); }
  void descongelar() { ::kill(servidor_, SIGCONT); }

  std::string endereco() const { return "unix:" + soquete(); }

  // A `pacat` playing a sine of `frequencia` Hz at half scale into `saida`
  // for `segundos`, with these stream properties ("application.name=Rádio");
  // its process id.
  pid_t tocar(const std::string& saida, double frequencia, int segundos = 30,
              const std::vector<std::string>& propriedades = {}) {
    std::vector<std::string> extra;
    for (const auto& p : propriedades) extra.push_back("--property=" + p);
    return tocar_amostras(saida, frequencia, 48000 * segundos, extra);
  }
  // The same as a system sound plays: a stream of the event role lasting
  // `milissegundos`.
  pid_t tocar_evento(const std::string& saida, double frequencia, int milissegundos) {
    return tocar_amostras(saida, frequencia, 48 * milissegundos, {"--property=media.role=event"});
  }

 private:
  pid_t tocar_amostras(const std::string& saida, double frequencia, int amostras,
                       const std::vector<std::string>& extra) {
    const auto arquivo =
        pasta_ / ("tom-" + std::to_string(static_cast<int>(frequencia)) + "-" + std::to_string(amostras) + ".raw");
    if (!std::filesystem::exists(arquivo)) {
      std::vector<int16_t> a(static_cast<std::size_t>(amostras));
      for (std::size_t i = 0; i < a.size(); ++i)
        a[i] = static_cast<int16_t>(
            std::lround(16384.0 * std::sin(2 * M_PI * frequencia * static_cast<double>(i) / 48000)));
      std::ofstream f(arquivo, std::ios::binary);
      f.write(reinterpret_cast<const char*>(a.data()), static_cast<std::streamsize>(a.size() * sizeof(int16_t)));
    }
    std::vector<std::string> args = {
        programa("pacat"), "--server=" + endereco(), "--playback",   "--device=" + saida, "--raw",
        "--format=s16le",  "--rate=48000",           "--channels=1", "--latency-msec=30"};
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back(arquivo.string());
    // A UTF-8 locale, as a desktop session has: pacat reads property values in it.
    auto p = lancar(args, {"HOME=" + pasta_.string(), "PATH=/usr/bin:/bin", "LC_ALL=C.UTF-8"});
    if (p > 0) tocadores_.push_back(p);
    return p;
  }

 public:
  void parar_tocador(pid_t p) {
    matar_processo(p);
    std::erase(tocadores_, p);
  }

  // `pactl` against this server; its standard output.
  std::string pactl(const std::string& argumentos) const {
    const std::string cmd = "PULSE_SERVER='" + endereco() + "' HOME='" + pasta_.string() + "' " + programa("pactl") +
                            " " + argumentos + " 2>/dev/null";
    return saida_de(cmd);
  }

 private:
  std::string soquete() const { return (pasta_ / "native").string(); }

  static std::string programa(const std::string& nome) {
    for (const char* d : {"/usr/bin/", "/bin/", "/usr/local/bin/"}) {
      const std::string p = std::string(d) + nome;
      if (::access(p.c_str(), X_OK) == 0) return p;
    }
    return {};
  }

  static void matar_processo(pid_t p) {
    ::kill(p, SIGKILL);
    int st = 0;
    ::waitpid(p, &st, 0);
  }

  bool aceita() const {
    const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (s < 0) return false;
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strncpy(a.sun_path, soquete().c_str(), sizeof a.sun_path - 1);
    const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(s);
    return ok;
  }

  std::filesystem::path pasta_;
  pid_t servidor_ = 0;
  std::vector<pid_t> tocadores_;
};

}  // namespace apoio
