// Applications named and drawn as the desktop does, from what their streams
// on a private sound server say (pacat with stream properties) and from
// desktop entries and a PNG icon theme in private XDG folders.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "nucleo/apps/escolha.h"
#include "nucleo/apps/icones.h"
#include "nucleo/audio/motor.h"
#include "nucleo/imagem/redimensionar.h"
#include "plataforma/linux/nativo.h"
#include "plataforma/linux/processos_linux.h"
#include "plataforma/linux/pulse.h"
#include "plataforma/linux/recursos_linux.h"
#include "testes/apoio/dados_xdg.h"
#include "testes/apoio/esperar.h"
#include "testes/apoio/imagens.h"
#include "testes/apoio/servidor_pulse.h"

namespace {

using namespace std::chrono_literals;

class NomesDosApps : public testing::Test {
 protected:
  void SetUp() override {
    if (!apoio::ServidorPulse::existe())
      GTEST_SKIP() << "sem pulseaudio e pacat (pacotes pulseaudio, pulseaudio-utils)";
    ASSERT_TRUE(servidor.iniciar());
    plataforma::nativo::OpcoesPulse o;
    o.servidor = servidor.endereco();
    o.prazo_chamada = 2000ms;
    o.nomes = nomes;
    servicos = plataforma::nativo::criar_servicos_pulse(o);
    ASSERT_TRUE(servicos);
    sistema.audio = servicos->audio;
    sistema.processos = std::make_shared<plataforma::nativo::ProcessosLinux>(nullptr, true);
    sistema.arquivos = std::make_shared<plataforma::nativo::ArquivosNativos>();
    sistema.recursos_exe = recursos;
    motor = audio::MotorAudio(sistema);
  }

  bool sessoes(std::size_t n) {
    return apoio::ate([&] {
      audio::atualizar_sessoes(motor);
      return motor.sessoes.size() == n;
    });
  }

  // The chooser's labels of an application, with a fresh cache of
  // descriptions as a new run has.
  std::vector<std::string> rotulos_pacat(const std::string& app = "pacat") {
    apps::CacheDescricoes cache;
    json::Valor config = json::Valor::object();
    std::vector<std::string> r;
    for (const auto& e : apps::listar_alvos_canal(sistema, motor, config["nomes"], config["caminhos"],
                                                  {"master", "mic", "foco", "nenhum"}, cache)
                             .entradas)
      if (e.valor == "app:" + app) r.push_back(e.rotulo);
    return r;
  }

  // The colour (0xRRGGBB) at the middle of the program's icon at n pixels.
  std::optional<uint32_t> cor_do_icone(uint32_t n, const std::string& caminho = "/usr/bin/pacat") {
    auto im = apps::icone_exe(sistema, caminho, n, imagem::redimensionar);
    if (!im) return std::nullopt;
    const auto* p = &im->pixels[(static_cast<std::size_t>(n / 2) * n + n / 2) * 4];
    return (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
  }

  apoio::DadosXdg xdg;
  apoio::ServidorPulse servidor;
  std::shared_ptr<plataforma::nativo::NomesApps> nomes = std::make_shared<plataforma::nativo::NomesApps>();
  std::shared_ptr<plataforma::nativo::RecursosExeLinux> recursos =
      std::make_shared<plataforma::nativo::RecursosExeLinux>(nomes);
  std::optional<plataforma::nativo::ServicosPulse> servicos;
  plataforma::Sistema sistema;
  audio::MotorAudio motor;
};

// Two streams of one executable that name no program of their own stay one
// application, named by the executable whichever stream came or plays (what
// a stream calls itself differs from stream to stream); the icon the playing
// stream names comes from the theme's directory nearest the size asked.
TEST_F(NomesDosApps, DoisFluxosDeUmExecutavelUmAppComONomeDoExecutavel) {
  xdg.icone("pravex-radio", 16, 0x0000FF);
  xdg.icone("pravex-radio", 48, 0xFF0000);
  servidor.tocar("saida_a", 440, 30, {"application.name=Rádio Web", "application.icon_name=pravex-radio"});
  ASSERT_TRUE(sessoes(1));
  const pid_t jogo = servidor.tocar("saida_a", 660, 30, {"application.name=Jogo de Corrida"});
  ASSERT_TRUE(sessoes(2));
  EXPECT_EQ(rotulos_pacat(), std::vector<std::string>{"Pacat   \u266A"});
  EXPECT_EQ(cor_do_icone(32), std::nullopt) << "the playing stream names no icon: a letter tile";

  servidor.parar_tocador(jogo);
  ASSERT_TRUE(sessoes(1));
  EXPECT_EQ(rotulos_pacat(), std::vector<std::string>{"Pacat   \u266A"});
  EXPECT_EQ(cor_do_icone(32), 0xFF0000u);
  const auto pequeno = recursos->arquivo_icone("/usr/bin/pacat", 16);
  ASSERT_TRUE(pequeno);
  EXPECT_TRUE(pequeno->ends_with("hicolor/16x16/apps/pravex-radio.png")) << *pequeno;
}

// A desktop entry the stream names by application.id, not its executable's,
// makes it an application of its own, named by the entry before the
// stream's own application.name, and drawn with the entry's Icon.
TEST_F(NomesDosApps, EntradaDeDesktopDoFluxoVemAntesDoNome) {
  xdg.entrada("pravex-corrida",
              "Type=Application\nName=Corrida Deluxe\nName[pt_BR]=Corrida de Luxo\n"
              "Icon=pravex-corrida\nExec=corrida --rapido %U\n");
  xdg.icone("pravex-corrida", 48, 0x00FF00);
  const char* lang = std::getenv("LC_ALL");
  const std::string antes = lang ? lang : "";
  ::setenv("LC_ALL", "pt_BR.UTF-8", 1);
  servidor.tocar("saida_a", 440, 30, {"application.name=Jogo de Corrida", "application.id=pravex-corrida"});
  ASSERT_TRUE(sessoes(1));
  EXPECT_EQ(rotulos_pacat("pacat/pravex-corrida"), std::vector<std::string>{"Corrida de Luxo   \u266A"});
  EXPECT_EQ(cor_do_icone(48, motor.caminhos.at("pacat/pravex-corrida")), 0x00FF00u);
  if (lang)
    ::setenv("LC_ALL", antes.c_str(), 1);
  else
    ::unsetenv("LC_ALL");
}

namespace {

void gravar(const std::filesystem::path& arquivo, const apoio::Bytes& b) {
  std::ofstream(arquivo, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

// The process's resident memory in KiB: its peak ("VmHWM", reset by writing
// 5 to clear_refs) or now ("VmRSS").
std::optional<long> memoria_kib(const std::string& campo) {
  std::ifstream f("/proc/self/status");
  for (std::string linha; std::getline(f, linha);)
    if (linha.starts_with(campo + ":")) return std::stol(linha.substr(campo.size() + 1));
  return std::nullopt;
}

}  // namespace

// A stream naming a 16384 x 8192 PNG by its path as its icon: the icon is
// refused from the file's header, at once and without its pixels, every
// time it is asked; a picture of ordinary size named the same way is drawn.
TEST_F(NomesDosApps, IconeEnormeDoFluxoEhRecusadoSemCusto) {
  const auto enorme = xdg.raiz() / "enorme.png";
  gravar(enorme, apoio::png_grande(16384, 8192));
  servidor.tocar("saida_a", 440, 30, {"application.name=Rádio", "application.icon_name=" + enorme.string()});
  ASSERT_TRUE(sessoes(1));
  ASSERT_EQ(recursos->arquivo_icone("/usr/bin/pacat", 32), enorme.string());
  for (int vez = 0; vez < 3; ++vez) {
    const bool medir = static_cast<bool>(std::ofstream("/proc/self/clear_refs") << "5");
    const auto antes = memoria_kib("VmRSS");
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(cor_do_icone(32), std::nullopt);
    const auto gasto = std::chrono::steady_clock::now() - t0;
    EXPECT_LT(gasto, 100ms) << vez;
    const auto pico = memoria_kib("VmHWM");
    if (medir && antes && pico) {
      EXPECT_LT(*pico - *antes, 16 * 1024) << "KiB for a refused icon";
    }
    std::printf("ícone enorme, vez %d: %lld ms\n", vez,
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(gasto).count()));
  }
  const auto comum = xdg.raiz() / "comum.png";
  gravar(comum, apoio::png(apoio::lisa(64, 64, 0, 255, 0)));
  servidor.tocar("saida_a", 660, 30, {"application.name=Rádio", "application.icon_name=" + comum.string()});
  ASSERT_TRUE(sessoes(2));
  EXPECT_EQ(cor_do_icone(32), 0x00FF00u);
}

}  // namespace

namespace {

// A drawn icon is kept for its file as it was: asked again, the file is
// not decoded again; once the file changes, the new picture is drawn.
TEST(IconesDoTema, DesenhoGuardadoAteOArquivoMudar) {
  apoio::DadosXdg xdg;
  const auto arquivo = xdg.raiz() / "cor.png";
  const auto vermelho = apoio::png(apoio::lisa(48, 48, 255, 0, 0)), azul = apoio::png(apoio::lisa(48, 48, 0, 0, 255));
  ASSERT_EQ(vermelho.size(), azul.size()) << "the fixture needs files of one size";
  gravar(arquivo, vermelho);
  auto nomes = std::make_shared<plataforma::nativo::NomesApps>();
  nomes->anotar(7, {{"/opt/pravex/cor", {"Cor", arquivo.string(), {}, true, 1}}});
  plataforma::nativo::RecursosExeLinux recursos(nomes);
  const auto cor = [&]() -> std::optional<uint32_t> {
    const auto icone = recursos.extrair_icone("/opt/pravex/cor", 48);
    if (!icone) return std::nullopt;
    const auto bgra = recursos.desenhar_icone(*icone, 48, std::nullopt);
    if (!bgra) return std::nullopt;
    const auto* p = &(*bgra)[(24u * 48u + 24u) * 4u];
    return uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
  };
  ASSERT_EQ(cor(), 0xFF0000u);
  const auto quando = std::filesystem::last_write_time(arquivo);
  gravar(arquivo, azul);
  std::filesystem::last_write_time(arquivo, quando);
  EXPECT_EQ(cor(), 0xFF0000u) << "the same file, drawn once";
  std::filesystem::last_write_time(arquivo, quando + std::chrono::seconds(1));
  EXPECT_EQ(cor(), 0x0000FFu);
}

// An SVG of the theme is drawn at the size asked; a half-transparent one
// keeps its colour and alpha apart, and the dark background goes under it
// only when asked.
TEST(IconesDoTema, SvgDesenhadoNoTamanhoPedido) {
  apoio::DadosXdg xdg;
  xdg.icone("pravex-base", 48, 0x000000);  // makes the theme's index
  const auto pasta = xdg.raiz() / "dados/icons/hicolor";
  std::filesystem::create_directories(pasta / "scalable/apps");
  std::ofstream(pasta / "scalable/apps/pravex-vetor.svg")
      << "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'>"
         "<rect width='10' height='5' fill='#ff0000'/><rect y='5' width='10' height='5' fill='#0000ff' "
         "fill-opacity='0.5'/></svg>";
  std::string indice;
  {
    std::ifstream f(pasta / "index.theme");
    indice.assign(std::istreambuf_iterator<char>(f), {});
  }
  indice.replace(indice.find("Directories=") + 12, 0, "scalable/apps,");
  indice += "\n[scalable/apps]\nSize=48\nMinSize=8\nMaxSize=512\nType=Scalable\n";
  std::ofstream(pasta / "index.theme") << indice;

  auto nomes = std::make_shared<plataforma::nativo::NomesApps>();
  nomes->anotar(7, {{"/opt/pravex/vetor", {"Vetor", "pravex-vetor", {}, true, 1}}});
  plataforma::nativo::RecursosExeLinux recursos(nomes);
  // Its stream names the icon, not the executable (which has no entry).
  EXPECT_FALSE(recursos.nome("/opt/pravex/vetor"));
  const auto icone = recursos.extrair_icone("/opt/pravex/vetor", 64);
  ASSERT_TRUE(icone);
  const auto bgra = recursos.desenhar_icone(*icone, 64, std::nullopt);
  ASSERT_TRUE(bgra);
  ASSERT_EQ(bgra->size(), 64u * 64u * 4u);
  const auto pixel = [&](const std::vector<uint8_t>& b, int x, int y) {
    const auto* p = &b[(static_cast<std::size_t>(y) * 64 + static_cast<std::size_t>(x)) * 4];
    return std::array<int, 4>{p[2], p[1], p[0], p[3]};  // RGBA
  };
  EXPECT_EQ(pixel(*bgra, 32, 10), (std::array<int, 4>{255, 0, 0, 255}));
  const auto meio = pixel(*bgra, 32, 54);
  EXPECT_EQ(meio[0], 0);
  EXPECT_EQ(meio[2], 255) << "straight alpha, not premultiplied";
  EXPECT_NEAR(meio[3], 128, 1);
  // Over the dark background (COLORREF 0x331D1C is RGB 28, 29, 51).
  const auto fundo = recursos.desenhar_icone(*icone, 64, 0x331D1Cu);
  ASSERT_TRUE(fundo);
  const auto sob = pixel(*fundo, 32, 54);
  EXPECT_EQ(sob[3], 255);
  EXPECT_NEAR(sob[0], 14, 1);
  EXPECT_NEAR(sob[2], 153, 1);
}

// An XPM of the pixmaps folder is drawn with its colour table: named and
// hexadecimal colours, and "None" transparent.
TEST(IconesDoTema, XpmDosPixmapsDesenhado) {
  apoio::DadosXdg xdg;
  xdg.entrada("pravex-antigo", "Type=Application\nName=Antigo\nIcon=pravex-antigo\nExec=pravex-antigo\n");
  std::filesystem::create_directories(xdg.raiz() / "dados/pixmaps");
  std::ofstream(xdg.raiz() / "dados/pixmaps/pravex-antigo.xpm") << "/* XPM */\nstatic char * x[] = {\n"
                                                                   "\"2 2 3 1\",\n"
                                                                   "\"  c None\",\n"
                                                                   "\". c #FF0000\",\n"
                                                                   "\"+ c blue\",\n"
                                                                   "\".+\",\n"
                                                                   "\"+ \"};\n";
  plataforma::nativo::RecursosExeLinux recursos(nullptr);
  const auto icone = recursos.extrair_icone("/opt/pravex/pravex-antigo", 2);
  ASSERT_TRUE(icone);
  const auto bgra = recursos.desenhar_icone(*icone, 2, std::nullopt);
  ASSERT_TRUE(bgra);
  const auto rgba = [&](int i) {
    const auto* p = &(*bgra)[static_cast<std::size_t>(i) * 4];
    return std::array<int, 4>{p[2], p[1], p[0], p[3]};
  };
  EXPECT_EQ(rgba(0), (std::array<int, 4>{255, 0, 0, 255}));
  EXPECT_EQ(rgba(1), (std::array<int, 4>{0, 0, 255, 255}));
  EXPECT_EQ(rgba(2), (std::array<int, 4>{0, 0, 255, 255}));
  EXPECT_EQ(rgba(3)[3], 0);
}

}  // namespace
