/*
 * Checks which of three routes a media command takes, using simulated windows and a simulated
 * keyboard. With a session id the command is queued for the media thread; without one it goes as a
 * message to the player's window, and with no usable window as a media key. Each test also checks
 * that the other routes stayed silent, since a command sent twice could toggle playback back.
 */
#include <gtest/gtest.h>

#include "nucleo/midia/comandos.h"
#include "plataforma/simulada/janelas_simuladas.h"
#include "plataforma/simulada/teclado_simulado.h"

namespace {

using plataforma::EventoTecla;
using plataforma::simulada::DadosJanela;
using plataforma::simulada::MensagemJanela;

// The fakes are shared pointers, so each Sistema built by sistema() records into the same windows
// and keyboard that the test inspects.
struct Comandos : testing::Test {
  std::shared_ptr<plataforma::simulada::JanelasSimuladas> janelas =
      std::make_shared<plataforma::simulada::JanelasSimuladas>();
  std::shared_ptr<plataforma::simulada::TecladoSimulado> teclado =
      std::make_shared<plataforma::simulada::TecladoSimulado>();
  std::pair<midia::EmissorMidia, comum::Receptor<midia::ComandoMidia>> canal = comum::canal<midia::ComandoMidia>();
  plataforma::Sistema sistema() {
    plataforma::Sistema s;
    s.janelas = janelas;
    s.teclado = teclado;
    return s;
  }
  plataforma::Janela janela(const std::string& titulo, const std::string& exe, bool visivel = true) {
    DadosJanela d;
    d.titulo = titulo;
    d.exe = exe;
    d.visivel = visivel;
    return janelas->adicionar(d);
  }
};

TEST_F(Comandos, ComIdDeAppVaiPelaSessao) {
  midia::executar_comando(sistema(), canal.first, "proxima", "spotify.exe", std::string("spotify.exe"));
  auto c = canal.second.tentar_receber();
  ASSERT_TRUE(c);
  EXPECT_EQ(std::get<midia::ComandoPorNome>(*c).app, "spotify.exe");
  EXPECT_EQ(std::get<midia::ComandoPorNome>(*c).nome, "proxima");
  EXPECT_TRUE(janelas->mensagens().empty());
  EXPECT_TRUE(teclado->eventos().empty());
}

// The target is the first window that is visible, has a title and belongs to the player, with the
// executable compared without regard to case. The later "Segunda janela" also fits and gets
// nothing.
TEST_F(Comandos, SemSessaoMensagemParaAJanelaDoPlayer) {
  janela("", "C:\\Apps\\VLC\\vlc.exe");               // untitled
  janela("Oculta", "C:\\Apps\\VLC\\vlc.exe", false);  // hidden
  janela("Outro", "C:\\Apps\\Outro\\outro.exe");
  const auto alvo = janela("Filme - VLC", "C:\\Apps\\VLC\\VLC.EXE");
  janela("Segunda janela", "C:\\Apps\\VLC\\vlc.exe");
  struct Caso {
    const char* nome;
    int64_t codigo;
  };
  // An unknown name is sent as "proxima", code 11.
  for (const Caso& c : {Caso{"tocar", 14}, {"anterior", 12}, {"proxima", 11}, {"qualquer", 11}}) {
    janelas->esquecer_mensagens();
    midia::executar_comando(sistema(), canal.first, c.nome, "vlc.exe", std::nullopt);
    // The command code sits above the low 16 bits of the last parameter: 14 becomes 14 << 16,
    // which is 917504.
    EXPECT_EQ(janelas->mensagens(),
              (std::vector<MensagemJanela>{{alvo, plataforma::mensagem::comando_app, alvo, c.codigo << 16, false}}))
        << c.nome;
  }
  EXPECT_TRUE(teclado->eventos().empty());
  EXPECT_FALSE(canal.second.tentar_receber());
}

// Once a window is found the route is settled. A hung player gets its one message and no key is
// pressed as a second try.
TEST_F(Comandos, JanelaQueNaoRespondeNaoLevaATecla) {
  const auto j = janela("Player", "C:\\p\\player.exe");
  janelas->alterar(j, [](DadosJanela& d) { d.pendurada = true; });
  midia::comando_por_janela(sistema(), "player.exe", "tocar");
  EXPECT_EQ(janelas->mensagens().size(), 1u);
  EXPECT_TRUE(teclado->eventos().empty());
}

// A hidden window does not count as the player's, so the command falls through to the keyboard.
TEST_F(Comandos, SemJanelaTeclaDeMidia) {
  janela("Filme", "C:\\Apps\\VLC\\vlc.exe", false);
  struct Caso {
    const char* nome;
    uint16_t vk;
  };
  for (const Caso& c : {Caso{"tocar", 0xB3}, {"anterior", 0xB1}, {"proxima", 0xB0}}) {
    teclado->esquecer();
    midia::executar_comando(sistema(), canal.first, c.nome, "vlc.exe", std::nullopt);
    // One press followed by one release of the same key; without the release the key would stay
    // down.
    EXPECT_EQ(teclado->eventos(), (std::vector<EventoTecla>{{c.vk, false, true}, {c.vk, true, true}})) << c.nome;
  }
  EXPECT_TRUE(janelas->mensagens().empty());
}

}  // namespace
