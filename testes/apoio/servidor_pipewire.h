#pragma once
// A private PipeWire for tests: pipewire, wireplumber (the session manager
// that links and moves streams) and pipewire-pulse, in a runtime folder of
// their own with a private session bus, and one null sink "dispositivo" as
// the only device. The test process's own XDG_RUNTIME_DIR points there while
// the fixture lives, so libpipewire and libpulse clients made in it meet this
// server. Tones are played by `pacat` and the device heard through `parec`.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "nucleo/comum/ids.h"
#include "testes/apoio/barramento_sessao.h"
#include "testes/apoio/esperar.h"
#include "testes/apoio/lancar.h"

namespace apoio {

class ServidorPipewire {
 public:
  static constexpr int taxa = 48000;

  // Why the tests cannot run here, or empty.
  static std::string falta() {
    for (const char* p : {"/usr/bin/pipewire", "/usr/bin/wireplumber", "/usr/bin/pipewire-pulse", "/usr/bin/pw-dump",
                          "/usr/bin/pacat", "/usr/bin/parec", "/usr/bin/pactl", "/usr/bin/dbus-daemon"})
      if (::access(p, X_OK) != 0) return std::string("sem ") + p;
    return {};
  }

  ServidorPipewire() : pasta_(std::filesystem::temp_directory_path() / ("pravex-pw-" + ids::hex_aleatorio(6))) {
    // The Pulse side's folder made here: pipewire-pulse gives up when a
    // client (a pactl asking whether it is up yet) makes it between its own
    // check and its mkdir.
    std::filesystem::create_directories(pasta_ / "run" / "pulse");
    std::filesystem::permissions(pasta_ / "run", std::filesystem::perms::owner_all);
    std::filesystem::permissions(pasta_ / "run" / "pulse", std::filesystem::perms::owner_all);
    if (const char* v = std::getenv("XDG_RUNTIME_DIR")) antigo_ = v;
  }
  ~ServidorPipewire() {
    for (auto p : tocadores_) matar(p);
    for (auto it = servidores_.rbegin(); it != servidores_.rend(); ++it) matar(*it);
    if (antigo_)
      ::setenv("XDG_RUNTIME_DIR", antigo_->c_str(), 1);
    else
      ::unsetenv("XDG_RUNTIME_DIR");
    std::error_code ec;
    std::filesystem::remove_all(pasta_, ec);
  }
  ServidorPipewire(const ServidorPipewire&) = delete;
  ServidorPipewire& operator=(const ServidorPipewire&) = delete;

  // Starts the three servers and the device, and waits until the Pulse side
  // answers with the device as the default output.
  // A loaded machine (several of these at once under the sanitisers) can take
  // well over the usual 10 s to bring three servers up.
  bool iniciar() {
    constexpr auto limite = std::chrono::seconds(30);
    if (!barramento_.iniciar()) return false;
    ::setenv("XDG_RUNTIME_DIR", (pasta_ / "run").c_str(), 1);
    for (const char* p : {"/usr/bin/pipewire", "/usr/bin/wireplumber", "/usr/bin/pipewire-pulse"}) {
      const pid_t s = lancar({p}, ambiente());
      if (s <= 0) return false;
      servidores_.push_back(s);
      if (servidores_.size() == 1 &&
          !ate([&] { return std::filesystem::exists(pasta_ / "run" / "pipewire-0"); }, limite))
        return false;
    }
    if (!ate([&] { return !pactl("info").empty(); }, limite)) return false;
    pactl("load-module module-null-sink sink_name=dispositivo sink_properties=device.description=Dispositivo");
    // The user's choice, as a desktop keeps it: another sink that appears
    // (the equalizer's, a second device) never takes its place, as the only
    // sink's being the default would not hold. The module's answer can come
    // before the sink is known by name: asked again until it holds.
    return ate(
        [&] {
          pactl("set-default-sink dispositivo");
          return pactl("get-default-sink") == "dispositivo" &&
                 pw_dump().find("default.configured.audio.sink") != std::string::npos;
        },
        limite);
  }

  // A second null sink beside the device, as a virtual cable a recorder
  // listens to.
  bool criar_sink(const std::string& nome) {
    pactl("load-module module-null-sink sink_name=" + nome + " sink_properties=device.description=" + nome);
    return ate([&] { return pactl("list short sinks").find(nome) != std::string::npos; });
  }

  // A `pacat` playing for `segundos` into the default output, or into the
  // sink named by `sink` as the user chose it (`--device`), the sum of sines
  // of equal amplitude (each at a quarter of full scale).
  pid_t tocar(const std::vector<double>& frequencias, int segundos = 20, const std::string& sink = {}) {
    std::string nome = "tons";
    for (double f : frequencias) nome += "-" + std::to_string(static_cast<int>(f));
    const auto arquivo = pasta_ / (nome + ".raw");
    if (!std::filesystem::exists(arquivo)) {
      std::vector<float> a(static_cast<std::size_t>(taxa) * static_cast<std::size_t>(segundos));
      for (std::size_t i = 0; i < a.size(); ++i)
        for (double f : frequencias)
          a[i] += static_cast<float>(0.25 * std::sin(2 * std::numbers::pi * f * static_cast<double>(i) / taxa));
      std::ofstream o(arquivo, std::ios::binary);
      o.write(reinterpret_cast<const char*>(a.data()), static_cast<std::streamsize>(a.size() * sizeof(float)));
    }
    std::vector<std::string> args{"/usr/bin/pacat", "--playback",        "--raw", "--format=float32le", "--rate=48000",
                                  "--channels=1",   "--latency-msec=100"};
    if (!sink.empty()) args.push_back("--device=" + sink);
    args.push_back(arquivo.string());
    const pid_t p = lancar(args, ambiente());
    if (p > 0) tocadores_.push_back(p);
    return p;
  }

  void parar_tocador(pid_t p) {
    matar(p);
    std::erase(tocadores_, p);
  }

  // The servers killed, as a crash ends them, and the sockets they leave
  // removed; `iniciar` starts new ones in the same folder.
  void parar() {
    for (auto it = servidores_.rbegin(); it != servidores_.rend(); ++it) matar(*it);
    servidores_.clear();
    barramento_.parar();
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(pasta_ / "run", ec))
      if (e.path().filename().string().starts_with("pipewire-")) std::filesystem::remove(e.path(), ec);
  }

  // `segundos` of a sink's monitor (its left channel), after skipping
  // `pular` seconds of it.
  std::vector<float> capturar(double segundos, double pular = 0.3, const std::string& sink = "dispositivo") const {
    const std::string cmd = comando("/usr/bin/parec --device=" + sink +
                                    ".monitor --raw --format=float32le "
                                    "--rate=48000 --channels=2 --latency-msec=50");
    std::vector<float> r;
    FILE* f = ::popen(cmd.c_str(), "r");
    if (!f) return r;
    const auto n = static_cast<std::size_t>((segundos + pular) * taxa);
    std::vector<float> quadro(2);
    std::size_t lidos = 0;
    while (lidos < n && std::fread(quadro.data(), sizeof(float), 2, f) == 2) {
      if (lidos++ >= static_cast<std::size_t>(pular * taxa)) r.push_back(quadro[0]);
    }
    ::pclose(f);
    return r;
  }

  // Where a capture falls silent for 5 ms (the graph starved), or none.
  static std::optional<std::size_t> silencio(const std::vector<float>& x) {
    float pico = 0;
    for (float v : x) pico = std::max(pico, std::abs(v));
    const std::size_t janela = taxa / 200;
    for (std::size_t i = 0; i + janela <= x.size(); i += janela) {
      float m = 0;
      for (std::size_t k = i; k < i + janela; ++k) m = std::max(m, std::abs(x[k]));
      if (m <= pico * 0.25f) return i;
    }
    return std::nullopt;
  }

  // A capture with no silence in it: a busy machine may starve the graph
  // for a moment, which says nothing of what is measured. Up to five tries.
  std::vector<float> capturar_inteira(double segundos, const std::string& sink = "dispositivo") const {
    std::vector<float> x;
    for (int i = 0; i < 5; ++i) {
      x = capturar(segundos, 0.3, sink);
      if (!x.empty() && !silencio(x)) break;
    }
    return x;
  }

  // The level in dB (full-scale sine = 0 dB) of one frequency in a capture.
  static double nivel_db(const std::vector<float>& x, double frequencia) {
    std::complex<double> soma;
    const double w = 2 * std::numbers::pi * frequencia / taxa;
    for (std::size_t i = 0; i < x.size(); ++i) {
      // A Hann window keeps the other tones' leakage far below a decibel.
      const double h = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(i) / (x.size() - 1));
      soma += std::polar(h * x[i], -w * static_cast<double>(i));
    }
    const double amplitude = 2 * std::abs(soma) / (0.5 * static_cast<double>(x.size()));
    return 20 * std::log10(std::max(amplitude, 1e-12));
  }

  std::filesystem::path pasta_execucao() const { return pasta_ / "run"; }

  std::string pactl(const std::string& argumentos) const { return saida_de(comando("/usr/bin/pactl " + argumentos)); }
  std::string pw_dump() const { return saida_de(comando("/usr/bin/pw-dump")); }

  // The Pulse side's index of the stream of that node name (its serial), or
  // empty.
  std::string indice_pulse(const std::string& nome) const {
    return saida_de(
        comando("/usr/bin/pw-dump | /usr/bin/python3 -c \"import json,sys\n"
                "o=json.load(sys.stdin)\n"
                "print(' '.join(str(x['info']['props'].get('object.serial')) for x in o if "
                "x['type'].endswith('Node') and x['info']['props'].get('node.name')=='" +
                nome + "'))\""));
  }

  // What the device's sink plays: the names of the nodes linked into it.
  std::string entradas_de(const std::string& sink) const {
    return saida_de(
        comando("/usr/bin/pw-dump | /usr/bin/python3 -c \"import json,sys\n"
                "o=json.load(sys.stdin)\n"
                "n={x['id']:x['info']['props'].get('node.name','') for x in o if x['type'].endswith('Node')}\n"
                "s=sorted({n.get(x['info']['output-node-id'],'') for x in o if x['type'].endswith('Link') "
                "and n.get(x['info']['input-node-id'])=='" +
                sink + "'})\nprint(' '.join(s))\""));
  }

 private:
  std::vector<std::string> ambiente() const {
    return {"HOME=" + pasta_.string(), "XDG_RUNTIME_DIR=" + (pasta_ / "run").string(), "PATH=/usr/bin:/bin",
            "DBUS_SESSION_BUS_ADDRESS=" + barramento_.endereco(), "DISABLE_RTKIT=1"};
  }
  std::string comando(const std::string& c) const {
    return "HOME='" + pasta_.string() + "' XDG_RUNTIME_DIR='" + (pasta_ / "run").string() + "' " + c + " 2>/dev/null";
  }
  static void matar(pid_t p) {
    ::kill(p, SIGKILL);
    int st = 0;
    ::waitpid(p, &st, 0);
  }

  std::filesystem::path pasta_;
  std::optional<std::string> antigo_;
  BarramentoSessao barramento_;
  std::vector<pid_t> servidores_;
  std::vector<pid_t> tocadores_;
};

}  // namespace apoio
