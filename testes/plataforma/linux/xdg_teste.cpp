// Desktop entries and the icon theme read from private XDG folders.
#include <gtest/gtest.h>

#include <fstream>

#include "plataforma/linux/xdg.h"
#include "testes/apoio/dados_xdg.h"

namespace {

namespace xdg = plataforma::nativo::xdg;

// Quotes group words and are then dropped, even in the middle of an argument: --x="a b" gives the
// single argument --x=a b. Field codes for files or addresses vanish, since none are passed, and
// %% gives a plain percent sign. %i becomes two arguments, --icon and the icon's name, while %c
// stays one argument although the name put in its place has a space. A quote left open makes the
// whole line give no arguments.
TEST(Xdg, ArgumentosDoExecComoODesktopInicia) {
  struct Caso {
    const char* exec;
    std::vector<std::string> esperado;
  } casos[] = {
      {"firefox-esr %u", {"firefox-esr"}},
      {"\"/opt/Meu App/app\" --x=\"a b\" %F", {"/opt/Meu App/app", "--x=a b"}},
      {"app \"aspas \\\"dentro\\\" e \\\\barra\"", {"app", "aspas \"dentro\" e \\barra"}},
      {"app 100%% %i %c", {"app", "100%", "--icon", "icone-app", "Meu App"}},
      {"app   dois  espaços", {"app", "dois", "espaços"}},
      {"app \"sem fim", {}},
  };
  for (const auto& caso : casos) {
    xdg::EntradaDesktop e;
    // The entry is filled in by hand, with no file behind it; the name and icon are there for %c
    // and %i.
    e.exec = caso.exec;
    e.nome = "Meu App";
    e.icone = "icone-app";
    EXPECT_EQ(xdg::argumentos_exec(e), caso.esperado) << caso.exec;
  }
}

TEST(Xdg, EntradaPeloIdOuPeloExecutavel) {
  apoio::DadosXdg dados;
  // The id, the displayed name and the executable all differ here, so finding it by radio-bin has
  // to go through Exec, without its folder and arguments.
  dados.entrada("org.exemplo.Radio", "Type=Application\nName=Rádio\nExec=/usr/lib/radio/radio-bin --tocar %U\n");
  dados.entrada("oculto", "Type=Application\nName=Oculto\nHidden=true\nExec=oculto\n");
  dados.entrada("link", "Type=Link\nName=Página\nURL=https://exemplo\n");
  // Exec starts a shell, so only TryExec names the real program.
  dados.entrada("tentar", "Type=Application\nName=Tentativa\nTryExec=tentar-bin\nExec=sh -c tentar\n");
  EXPECT_EQ(xdg::entrada_por_id("org.exemplo.Radio.desktop")->nome, "Rádio");
  EXPECT_EQ(xdg::entrada_por_executavel("radio-bin")->id, "org.exemplo.Radio");
  EXPECT_EQ(xdg::entrada_por_executavel("tentar-bin")->id, "tentar");
  EXPECT_FALSE(xdg::entrada_por_id("oculto"));
  EXPECT_FALSE(xdg::entrada_por_id("link"));
  EXPECT_FALSE(xdg::entrada_por_id("../fora"));
  EXPECT_FALSE(xdg::entrada_por_executavel("sh")) << "a launcher's interpreter is not its program";
  // An entry the desktop does not show is still read by its id, but stands
  // for no executable, neither by its file id nor by its Exec.
  dados.entrada("portal-bin", "Type=Application\nName=Portal\nNoDisplay=true\nExec=portal-bin\n");
  // Here the file id differs from the executable's name, so only Exec could match portal2-bin; the
  // entry before it has the same name in both.
  dados.entrada("portal2", "Type=Application\nName=Portal 2\nNoDisplay=true\nExec=/usr/libexec/portal2-bin\n");
  ASSERT_TRUE(xdg::entrada_por_id("portal-bin"));
  EXPECT_TRUE(xdg::entrada_por_id("portal-bin")->oculta);
  EXPECT_FALSE(xdg::entrada_por_executavel("portal-bin"));
  EXPECT_FALSE(xdg::entrada_por_executavel("portal2-bin"));
}

// With no theme named by the desktop, Adwaita (GTK's default) comes before
// hicolor; what no theme has comes from the pixmaps folder, XPM included.
TEST(Xdg, IconeDoAdwaitaEDosPixmaps) {
  apoio::DadosXdg dados;
  dados.icone("pravex-volume", 48, 0xFF0000);  // hicolor
  const auto base = dados.raiz() / "dados";
  std::filesystem::create_directories(base / "icons/Adwaita/48x48/legacy");
  std::ofstream(base / "icons/Adwaita/index.theme")
      << "[Icon Theme]\nName=Adwaita\nInherits=hicolor\nDirectories=48x48/legacy\n\n[48x48/legacy]\nSize=48\n"
         "Type=Fixed\n";
  // The same picture lies in both themes, so only the path returned tells which one answered.
  std::filesystem::copy_file(base / "icons/hicolor/48x48/apps/pravex-volume.png",
                             base / "icons/Adwaita/48x48/legacy/pravex-volume.png");
  std::filesystem::create_directories(base / "pixmaps");
  // A bare header is enough, as only the file's path is checked.
  std::ofstream(base / "pixmaps/pravex-antigo.xpm") << "/* XPM */\n";
  // Paths are compared relative to the private folder, and a missing icon becomes a readable word
  // instead of an empty optional being read.
  const auto rel = [&](std::optional<std::filesystem::path> p) {
    return p ? std::filesystem::relative(*p, base).string() : std::string("(nada)");
  };
  EXPECT_EQ(rel(xdg::arquivo_icone("pravex-volume", 48)), "icons/Adwaita/48x48/legacy/pravex-volume.png");
  EXPECT_EQ(rel(xdg::arquivo_icone("pravex-antigo", 48)), "pixmaps/pravex-antigo.xpm");
}

TEST(Xdg, IconeDaPastaDeTamanhoMaisProximo) {
  apoio::DadosXdg dados;
  dados.icone("pravex", 16, 0x0000FF);
  dados.icone("pravex", 48, 0xFF0000);
  const auto pasta = dados.raiz() / "dados/icons/hicolor";
  std::filesystem::create_directories(pasta / "scalable/apps");
  std::ofstream(pasta / "scalable/apps/vetor.svg") << "<svg xmlns='http://www.w3.org/2000/svg'/>";
  std::ofstream(pasta / "index.theme", std::ios::app)
      << "\n[scalable/apps]\nSize=48\nMinSize=8\nMaxSize=512\nType=Scalable\n";
  // The index's directory list is rewritten with each PNG; add the SVG's.
  std::string indice;
  {
    // The inner block closes the reader before the same file is opened for writing.
    std::ifstream f(pasta / "index.theme");
    indice.assign(std::istreambuf_iterator<char>(f), {});
  }
  // "Directories=" is 12 characters long, so the new folder goes right after the equals sign, and
  // its comma parts it from the list already there.
  indice.replace(indice.find("Directories=") + 12, 0, "scalable/apps,");
  std::ofstream(pasta / "index.theme") << indice;
  const auto rel = [&](std::optional<std::filesystem::path> p) {
    return p ? std::filesystem::relative(*p, pasta).string() : std::string("(nada)");
  };
  EXPECT_EQ(rel(xdg::arquivo_icone("pravex", 16)), "16x16/apps/pravex.png");
  // Size 20 is 4 away from 16 and 28 away from 48.
  EXPECT_EQ(rel(xdg::arquivo_icone("pravex", 20)), "16x16/apps/pravex.png");
  EXPECT_EQ(rel(xdg::arquivo_icone("pravex", 256)), "48x48/apps/pravex.png");
  // 256 lies within the folder's MinSize 8 to MaxSize 512, though its nominal size is 48.
  EXPECT_EQ(rel(xdg::arquivo_icone("vetor", 256)), "scalable/apps/vetor.svg");
  EXPECT_EQ(rel(xdg::arquivo_icone("nenhum", 48)), "(nada)");
  // An absolute path comes back as it is: the size asked for does not swap it for the 16x16 file.
  EXPECT_EQ(xdg::arquivo_icone((pasta / "48x48/apps/pravex.png").string(), 16), pasta / "48x48/apps/pravex.png");
}

}  // namespace
