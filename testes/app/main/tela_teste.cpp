// Whether start-up finds a display for Qt before Qt would abort without one.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

#include "app/main/tela.h"
#include "nucleo/comum/ids.h"
#include "plataforma/simulada/ambiente_simulado.h"

namespace {

using Lista = std::vector<std::string>;

std::unique_ptr<plataforma::simulada::AmbienteSimulado> ambiente(
    const std::vector<std::pair<std::string, std::string>>& variaveis) {
  auto a = std::make_unique<plataforma::simulada::AmbienteSimulado>();
  for (const auto& [nome, valor] : variaveis) a->definir(nome, valor);
  return a;
}

TEST(TelaGrafica, PlataformasNaOrdemDoQt) {
  const struct {
    std::vector<std::pair<std::string, std::string>> variaveis;
    Lista args, esperadas;
  } casos[] = {
      {{}, {"pravex"}, {"xcb"}},
      {{{"XDG_SESSION_TYPE", "wayland"}}, {"pravex"}, {"wayland", "xcb"}},
      {{{"QT_QPA_PLATFORM", "wayland;xcb"}, {"XDG_SESSION_TYPE", "x11"}}, {"pravex"}, {"wayland", "xcb"}},
      // The argument wins over the variable; the last one counts.
      {{{"QT_QPA_PLATFORM", "xcb"}}, {"pravex", "-platform", "vnc", "--platform", "offscreen"}, {"offscreen"}},
      {{{"QT_QPA_PLATFORM", ""}}, {"pravex", "-platform"}, {"xcb"}},
  };
  for (const auto& caso : casos) {
    const auto a = ambiente(caso.variaveis);
    EXPECT_EQ(app::main::plataformas_pedidas(*a, caso.args), caso.esperadas) << ::testing::PrintToString(caso.args);
  }
}

TEST(TelaGrafica, XWaylandPorPadraoNumaSessaoWayland) {
  const struct {
    std::vector<std::pair<std::string, std::string>> variaveis;
    Lista args;
    std::optional<std::string> esperada;
  } casos[] = {
      {{{"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":1"}}, {"pravex"}, "xcb"},
      {{{"XDG_SESSION_TYPE", "wayland"}, {"DISPLAY", ":0"}}, {"pravex", "--widget"}, "xcb"},
      {{{"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":1"}, {"QT_QPA_PLATFORM", ""}}, {"pravex"}, "xcb"},
      // What the user asked for is obeyed.
      {{{"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":1"}, {"QT_QPA_PLATFORM", "wayland"}}, {"pravex"}, {}},
      {{{"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":1"}}, {"pravex", "-platform", "wayland"}, {}},
      // No XWayland: Wayland it is.
      {{{"WAYLAND_DISPLAY", "wayland-0"}}, {"pravex"}, {}},
      {{{"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ""}}, {"pravex"}, {}},
      // An X11 session needs nothing.
      {{{"DISPLAY", ":0"}, {"XDG_SESSION_TYPE", "x11"}}, {"pravex"}, {}},
      {{{"DISPLAY", ":0"}, {"WAYLAND_DISPLAY", ""}}, {"pravex"}, {}},
  };
  for (const auto& caso : casos) {
    const auto a = ambiente(caso.variaveis);
    EXPECT_EQ(app::main::plataforma_padrao(*a, caso.args), caso.esperada)
        << ::testing::PrintToString(caso.variaveis) << ::testing::PrintToString(caso.args);
  }
}

// Records what it was asked to start.
class FilhosAnotados final : public plataforma::ProcessosFilhos {
 public:
  std::optional<std::string> executavel_proprio() override { return "/usr/bin/pravex"; }
  std::optional<plataforma::FilhoIniciado> iniciar(const std::string&, const std::vector<std::string>& argumentos,
                                                   const std::string&) override {
    pedidos.push_back(argumentos);
    return std::nullopt;
  }
  std::vector<Lista> pedidos;
};

// The xcb choice made for a Wayland session is this process's and the
// widget's: the programs the shell starts get the environment as the user
// had it, and the widget gets the platform by argument.
TEST(TelaGrafica, PlataformaEscolhidaSoParaOsProprios) {
  const struct {
    std::optional<std::string> antes;  // QT_QPA_PLATFORM when the application object exists
    std::optional<std::string> escolhida;
    std::optional<std::string> depois;
    Lista argumentos_widget;
  } casos[] = {
      {"xcb", "xcb", {}, {"--widget", "-platform", "xcb"}},
      // The user's own value: kept, and the widget inherits it.
      {"xcb", {}, "xcb", {"--widget"}},
      {"wayland", {}, "wayland", {"--widget"}},
      {{}, {}, {}, {"--widget"}},
      // Changed since start-up: no longer ours to take.
      {"offscreen", "xcb", "offscreen", {"--widget", "-platform", "xcb"}},
  };
  const char* anterior = std::getenv("QT_QPA_PLATFORM");
  const std::optional<std::string> guardada = anterior ? std::optional<std::string>(anterior) : std::nullopt;
  for (const auto& caso : casos) {
    if (caso.antes)
      setenv("QT_QPA_PLATFORM", caso.antes->c_str(), 1);
    else
      unsetenv("QT_QPA_PLATFORM");
    app::main::soltar_plataforma(caso.escolhida);
    const char* agora = std::getenv("QT_QPA_PLATFORM");
    EXPECT_EQ(agora ? std::optional<std::string>(agora) : std::nullopt, caso.depois) << caso.antes.value_or("-");

    auto anotados = std::make_shared<FilhosAnotados>();
    const auto filhos = app::main::filhos_na_plataforma(anotados, caso.escolhida);
    EXPECT_EQ(filhos->executavel_proprio(), "/usr/bin/pravex");
    (void)filhos->iniciar("/usr/bin/pravex", {"--widget"}, "/tmp/log");
    EXPECT_EQ(anotados->pedidos, std::vector<Lista>{caso.argumentos_widget}) << caso.escolhida.value_or("-");
  }
  if (guardada)
    setenv("QT_QPA_PLATFORM", guardada->c_str(), 1);
  else
    unsetenv("QT_QPA_PLATFORM");
}

// Qt's MIT-SHM goes off for the application object alone: afterwards the
// environment is the user's again, and a user's own switch is kept.
TEST(TelaGrafica, MitShmDoQtDesligadoSoParaAConexaoDoQt) {
  const char* anterior = std::getenv("QT_XCB_NO_MITSHM");
  const std::optional<std::string> guardada = anterior ? std::optional<std::string>(anterior) : std::nullopt;
  for (const bool do_usuario : {false, true}) {
    SCOPED_TRACE(do_usuario ? "do usuário" : "sem valor");
    if (do_usuario)
      setenv("QT_XCB_NO_MITSHM", "1", 1);
    else
      unsetenv("QT_XCB_NO_MITSHM");
    const bool desligado = app::main::desligar_mitshm_do_qt();
    EXPECT_EQ(desligado, !do_usuario);
    EXPECT_NE(std::getenv("QT_XCB_NO_MITSHM"), nullptr);
    app::main::soltar_mitshm_do_qt(desligado);
    EXPECT_EQ(std::getenv("QT_XCB_NO_MITSHM") != nullptr, do_usuario);
  }
  if (guardada)
    setenv("QT_XCB_NO_MITSHM", guardada->c_str(), 1);
  else
    unsetenv("QT_XCB_NO_MITSHM");
}

TEST(TelaGrafica, SoUmServidorQueRespondeContaComoTela) {
  // A compositor's socket on a path of this test's own.
  const auto caminho = std::filesystem::temp_directory_path() / ("pravex-wl-" + ids::hex_aleatorio(6));
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un endereco{};
  endereco.sun_family = AF_UNIX;
  std::strncpy(endereco.sun_path, caminho.c_str(), sizeof endereco.sun_path - 1);
  ASSERT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&endereco), sizeof endereco), 0);
  ASSERT_EQ(listen(fd, 4), 0);
  const std::string morto = caminho.string() + "-nenhum";

  const struct {
    std::vector<std::pair<std::string, std::string>> variaveis;
    bool tela;
  } casos[] = {
      {{}, false},
      {{{"DISPLAY", ""}}, false},
      {{{"DISPLAY", ":4093"}}, false},  // no X server there
      {{{"QT_QPA_PLATFORM", "offscreen"}}, true},
      {{{"QT_QPA_PLATFORM", "xcb;minimal"}}, true},
      {{{"QT_QPA_PLATFORM", "wayland"}, {"WAYLAND_DISPLAY", caminho.string()}}, true},
      {{{"QT_QPA_PLATFORM", "wayland"}, {"WAYLAND_DISPLAY", morto}}, false},
      {{{"XDG_SESSION_TYPE", "wayland"},
        {"WAYLAND_DISPLAY", caminho.filename().string()},
        {"XDG_RUNTIME_DIR", caminho.parent_path().string()}},
       true},
      {{{"XDG_SESSION_TYPE", "wayland"}, {"WAYLAND_DISPLAY", caminho.filename().string()}}, false},
  };
  for (const auto& caso : casos) {
    const auto a = ambiente(caso.variaveis);
    EXPECT_EQ(app::main::tela_disponivel(*a, {"pravex"}), caso.tela) << ::testing::PrintToString(caso.variaveis);
  }
  close(fd);
  std::filesystem::remove(caminho);
}

}  // namespace
