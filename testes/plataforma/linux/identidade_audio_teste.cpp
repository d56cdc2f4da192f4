// Which application a stream belongs to, on both sound servers the program
// meets: a private PulseAudio and a private PipeWire with pipewire-pulse,
// with players started as the user starts them (pacat with stream
// properties, pw-play as a native PipeWire client).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "nucleo/apps/escolha.h"
#include "nucleo/audio/motor.h"
#include "plataforma/linux/nativo.h"
#include "plataforma/linux/processos_linux.h"
#include "plataforma/linux/pulse.h"
#include "plataforma/linux/pulse_conexao.h"
#include "plataforma/linux/recursos_linux.h"
#include "testes/apoio/dados_xdg.h"
#include "testes/apoio/esperar.h"
#include "testes/apoio/lancar.h"
#include "testes/apoio/servidor_pipewire.h"
#include "testes/apoio/servidor_pulse.h"

namespace {

using namespace std::chrono_literals;

// One of the two servers, as these tests use it.
class Servidor {
 public:
  virtual ~Servidor() = default;
  virtual std::string falta() = 0;
  virtual bool iniciar() = 0;
  virtual std::optional<std::string> endereco() = 0;
  // A pacat playing a tone for half a minute with these stream properties.
  virtual pid_t tocar(const std::vector<std::string>& propriedades) = 0;
  virtual std::string pactl(const std::string& argumentos) = 0;
};

class ComPulse final : public Servidor {
 public:
  std::string falta() override { return apoio::ServidorPulse::existe() ? "" : "sem pulseaudio e pacat"; }
  bool iniciar() override { return s_.iniciar(); }
  std::optional<std::string> endereco() override { return s_.endereco(); }
  pid_t tocar(const std::vector<std::string>& p) override { return s_.tocar("saida_a", 440, 30, p); }
  std::string pactl(const std::string& a) override { return s_.pactl(a); }

 private:
  apoio::ServidorPulse s_;
};

class ComPipewire final : public Servidor {
 public:
  ~ComPipewire() override {
    for (pid_t p : filhos_) {
      ::kill(p, SIGKILL);
      int st = 0;
      ::waitpid(p, &st, 0);
    }
  }
  std::string falta() override {
    if (auto f = apoio::ServidorPipewire::falta(); !f.empty()) return f;
    return ::access("/usr/bin/pw-play", X_OK) == 0 ? "" : "sem /usr/bin/pw-play";
  }
  bool iniciar() override { return s_.iniciar(); }
  // The fixture points this process's XDG_RUNTIME_DIR at it.
  std::optional<std::string> endereco() override { return std::nullopt; }
  pid_t tocar(const std::vector<std::string>& p) override {
    const auto tom = arquivo_tom(".raw");
    std::vector<std::string> args{"/usr/bin/pacat", "--playback",   "--raw",
                                  "--format=s16le", "--rate=48000", "--channels=1"};
    for (const auto& x : p) args.push_back("--property=" + x);
    args.push_back(tom.string());
    return lancar(args);
  }
  // pw-play: a native PipeWire client, whose stream carries no process id.
  pid_t tocar_nativo() { return lancar({"/usr/bin/pw-play", arquivo_tom(".wav").string()}); }
  std::string pactl(const std::string& a) override { return s_.pactl(a); }

 private:
  pid_t lancar(const std::vector<std::string>& args) {
    const auto pasta = s_.pasta_execucao();
    const pid_t p = apoio::lancar(
        args, {"HOME=" + pasta.parent_path().string(), "XDG_RUNTIME_DIR=" + pasta.string(), "PATH=/usr/bin:/bin"});
    if (p > 0) filhos_.push_back(p);
    return p;
  }
  // Half a minute of a quiet 440 Hz tone, raw or as a WAV file.
  std::filesystem::path arquivo_tom(const std::string& ext) {
    const auto f = s_.pasta_execucao().parent_path() / ("tom" + ext);
    if (std::filesystem::exists(f)) return f;
    const uint32_t n = 48000 * 30, bytes = n * 2;
    std::ofstream o(f, std::ios::binary);
    const auto u32 = [&](uint32_t v) { o.write(reinterpret_cast<const char*>(&v), 4); };
    const auto u16 = [&](uint16_t v) { o.write(reinterpret_cast<const char*>(&v), 2); };
    if (ext == ".wav") {
      o.write("RIFF", 4);
      u32(36 + bytes);
      o.write("WAVEfmt ", 8);
      u32(16);
      u16(1);
      u16(1);
      u32(48000);
      u32(96000);
      u16(2);
      u16(16);
      o.write("data", 4);
      u32(bytes);
    }
    for (uint32_t i = 0; i < n; ++i)
      u16(static_cast<uint16_t>(std::lround(4000 * std::sin(i * 2 * M_PI * 440 / 48000))));
    return f;
  }

  apoio::ServidorPipewire s_;
  std::vector<pid_t> filhos_;
};

nlohmann::json lista(Servidor& s, const std::string& tipo) {
  auto j = nlohmann::json::parse(s.pactl("-f json list " + tipo), nullptr, false);
  return j.is_array() ? j : nlohmann::json::array();
}

// The sink input of a process as pactl shows it: by its own process id,
// else by its client's.
nlohmann::json fluxo_de(Servidor& s, pid_t p) {
  // pactl writes some indexes as numbers and others as texts.
  const auto texto = [](const nlohmann::json& v) { return v.is_string() ? v.get<std::string>() : v.dump(); };
  const auto pid = std::to_string(p);
  std::set<std::string> clientes;
  for (const auto& c : lista(s, "clients"))
    if (c["properties"].value("application.process.id", "") == pid) clientes.insert(texto(c["index"]));
  for (const auto& f : lista(s, "sink-inputs"))
    if (f["properties"].value("application.process.id", "") == pid || clientes.contains(texto(f["client"]))) return f;
  return nlohmann::json::object();
}
int64_t volume_bruto(const nlohmann::json& f) {
  return f.contains("volume") ? f["volume"].begin()->at("value").get<int64_t>() : -1;
}

class IdentidadeDosFluxos : public testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    if (std::string(GetParam()) == "pipewire")
      servidor = std::make_unique<ComPipewire>();
    else
      servidor = std::make_unique<ComPulse>();
    if (auto f = servidor->falta(); !f.empty()) GTEST_SKIP() << f;
    ASSERT_TRUE(servidor->iniciar());
    plataforma::nativo::OpcoesPulse o;
    o.servidor = servidor->endereco();
    o.prazo_chamada = 3000ms;
    o.nomes = nomes;
    servicos = plataforma::nativo::criar_servicos_pulse(o);
    ASSERT_TRUE(servicos);
    sistema.audio = servicos->audio;
    sistema.processos = std::make_shared<plataforma::nativo::ProcessosLinux>(nullptr, true);
    sistema.arquivos = std::make_shared<plataforma::nativo::ArquivosNativos>();
    sistema.recursos_exe = std::make_shared<plataforma::nativo::RecursosExeLinux>(nomes);
    motor = audio::MotorAudio(sistema);
  }

  // The session of that process once the engine's rescan lists it.
  std::optional<audio::SessaoApp> sessao_de(pid_t p) {
    std::optional<audio::SessaoApp> r;
    apoio::ate([&] {
      audio::atualizar_sessoes(motor);
      for (const auto& s : motor.sessoes)
        if (s.pid == static_cast<uint32_t>(p)) r = s;
      return r.has_value();
    });
    return r;
  }

  // The chooser's labels by value, with a fresh cache as a new run has.
  std::map<std::string, std::string> rotulos() {
    apps::CacheDescricoes cache;
    json::Valor config = json::Valor::object();
    std::map<std::string, std::string> r;
    for (const auto& e : apps::listar_alvos_canal(sistema, motor, config["nomes"], config["caminhos"],
                                                  {"master", "mic", "foco", "nenhum"}, cache)
                             .entradas)
      if (e.valor && e.valor->starts_with("app:pacat")) r[*e.valor] = e.rotulo;
    return r;
  }

  apoio::DadosXdg xdg;
  std::unique_ptr<Servidor> servidor;
  std::shared_ptr<plataforma::nativo::NomesApps> nomes = std::make_shared<plataforma::nativo::NomesApps>();
  std::optional<plataforma::nativo::ServicosPulse> servicos;
  plataforma::Sistema sistema;
  audio::MotorAudio motor;
};

// Streams of one executable that name programs of their own (by a desktop
// entry, or only by an id) are applications of their own, each with its own
// name; a stream that names none stays its executable's, named by it
// whichever stream came first. A volume for one reaches its stream only.
TEST_P(IdentidadeDosFluxos, ProgramasDeUmExecutavelSaoAppsProprios) {
  xdg.entrada("pravex-radiola", "Type=Application\nName=Radiola Fantasma\nExec=radiola\n");
  const pid_t radiola = servidor->tocar({"application.id=pravex-radiola", "application.name=paplay-no-xterm"});
  const pid_t vitrola = servidor->tocar({"application.id=vitrola-azul", "application.name=Vitrola Azul"});
  const pid_t simples = servidor->tocar({"application.name=outro-nome"});
  const auto r = sessao_de(radiola), v = sessao_de(vitrola), s = sessao_de(simples);
  ASSERT_TRUE(r && v && s);
  EXPECT_EQ(r->nome, "pacat/pravex-radiola");
  EXPECT_EQ(v->nome, "pacat/vitrola-azul");
  EXPECT_EQ(s->nome, "pacat");
  EXPECT_EQ(rotulos(), (std::map<std::string, std::string>{{"app:pacat", "Pacat   \u266A"},
                                                           {"app:pacat/pravex-radiola", "Radiola Fantasma   \u266A"},
                                                           {"app:pacat/vitrola-azul", "Vitrola Azul   \u266A"}}));

  const auto antes = volume_bruto(fluxo_de(*servidor, simples));
  audio::definir_volume_alvo(motor, audio::alvo_sessao("pacat/vitrola-azul"), 0.5f, true);
  EXPECT_TRUE(apoio::ate(
      [&] { return volume_bruto(fluxo_de(*servidor, vitrola)) == plataforma::nativo::pulse::volume_de(0.5f); }));
  EXPECT_EQ(volume_bruto(fluxo_de(*servidor, simples)), antes);
  EXPECT_EQ(volume_bruto(fluxo_de(*servidor, radiola)), antes);
}

INSTANTIATE_TEST_SUITE_P(Servidores, IdentidadeDosFluxos, testing::Values("pulseaudio", "pipewire"));

// A native PipeWire client's stream is its application's session: the
// process is its client's, and the wheel's volume and the mute reach it.
TEST(FluxoNativoPipewire, ESessaoDoSeuAppEObedeceAoVolumeEAoMudo) {
  auto servidor = std::make_unique<ComPipewire>();
  if (auto f = servidor->falta(); !f.empty()) GTEST_SKIP() << f;
  ASSERT_TRUE(servidor->iniciar());
  auto servicos = plataforma::nativo::criar_servicos_pulse();
  ASSERT_TRUE(servicos);
  plataforma::Sistema sistema;
  sistema.audio = servicos->audio;
  sistema.processos = std::make_shared<plataforma::nativo::ProcessosLinux>(nullptr, true);
  audio::MotorAudio motor(sistema);
  const pid_t p = servidor->tocar_nativo();
  std::optional<audio::SessaoApp> sessao;
  ASSERT_TRUE(apoio::ate([&] {
    audio::atualizar_sessoes(motor);
    for (const auto& s : motor.sessoes)
      if (s.pid == static_cast<uint32_t>(p)) sessao = s;
    return sessao.has_value();
  })) << "the stream of pw-play is nobody's session";
  EXPECT_EQ(sessao->nome.substr(0, sessao->nome.find('/')), "pw-cat");  // pw-play is a link to it
  const auto f = fluxo_de(*servidor, p);
  ASSERT_FALSE(f.empty());
  EXPECT_FALSE(f["properties"].contains("application.process.id")) << "the process is on the client only";

  const auto alvo = audio::alvo_sessao(sessao->nome);
  const auto no_servidor = [&] {
    const auto f = fluxo_de(*servidor, p);
    return std::pair(volume_bruto(f), f.value("mute", false));
  };
  audio::definir_volume_alvo(motor, alvo, 0.25f, true);
  EXPECT_TRUE(apoio::ate([&] { return no_servidor().first == plataforma::nativo::pulse::volume_de(0.25f); }));
  EXPECT_EQ(audio::ler_volume_alvo(motor, alvo), audio::escalar_para_127(0.25f));
  audio::definir_mudo_alvo(motor, alvo, true);
  EXPECT_TRUE(apoio::ate([&] { return no_servidor().second; }));
  EXPECT_EQ(audio::ler_mudo_alvo(motor, alvo), audio::Mudo::sim);
}

// Only the user's own processes are looked at: another user's (as root sees
// them) give no executable, no owner and no place in the process list, so
// they are never listed in the background nor named by a lookup.
TEST(ProcessosDoUsuario, OsDeOutroUsuarioNaoContam) {
  if (::geteuid() != 0) GTEST_SKIP() << "só root começa um processo de outro usuário";
  const auto dormir = [](bool outro) {
    const pid_t p = ::fork();
    if (p == 0) {
      if (outro && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(1);
      ::execl("/bin/sleep", "sleep", "30", static_cast<char*>(nullptr));
      ::_exit(1);
    }
    return p;
  };
  const pid_t meu = dormir(false), alheio = dormir(true);
  ASSERT_GT(meu, 0);
  ASSERT_GT(alheio, 0);
  plataforma::nativo::ProcessosLinux p(nullptr, true);
  ASSERT_TRUE(apoio::ate([&] { return p.caminho_imagem(static_cast<uint32_t>(meu)) == "/usr/bin/sleep"; }));
  // The other one runs sleep too, once its exec is done.
  ASSERT_TRUE(apoio::ate([&] {
    std::error_code ec;
    return std::filesystem::read_symlink("/proc/" + std::to_string(alheio) + "/exe", ec) == "/usr/bin/sleep";
  }));
  EXPECT_EQ(p.caminho_imagem(static_cast<uint32_t>(alheio)), std::nullopt);
  EXPECT_EQ(p.sid_dono(static_cast<uint32_t>(alheio)), std::nullopt);
  EXPECT_EQ(p.linha_comando(static_cast<uint32_t>(alheio)), std::nullopt);
  EXPECT_EQ(p.processo_pai(static_cast<uint32_t>(alheio)), std::nullopt);
  const auto lista = p.instantaneo();
  ASSERT_TRUE(lista);
  const auto tem = [&](pid_t x) {
    return std::any_of(lista->begin(), lista->end(),
                       [&](const plataforma::EntradaProcesso& e) { return e.pid == static_cast<uint32_t>(x); });
  };
  EXPECT_TRUE(tem(meu));
  EXPECT_FALSE(tem(alheio));
  for (pid_t x : {meu, alheio}) {
    ::kill(x, SIGKILL);
    int st = 0;
    ::waitpid(x, &st, 0);
  }
}

}  // namespace
