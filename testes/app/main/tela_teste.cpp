// Whether start-up finds a display for Qt before Qt would abort without one.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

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
