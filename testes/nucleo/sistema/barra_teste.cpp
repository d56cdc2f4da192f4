/*
 * Checks the taskbar's thumbnail buttons: their state, when they are sent, what a click does and
 * how their icons are drawn. A simulated taskbar stands in for the shell and can be told to lack a
 * window or button, or to fail an update. State goes in through atualizar(), which installs the
 * buttons when it can and then sends only changes; clicks come back as events on a channel, along
 * with a wake-up call. The icon tests read single pixels of the drawn images.
 */
#include <gtest/gtest.h>

#include "nucleo/sistema/barra.h"
#include "plataforma/simulada/barra_tarefas_simulada.h"
#include "plataforma/simulada/registro_simulado.h"

namespace {

using plataforma::simulada::BarraTarefasSimulada;

TEST(BarraTarefas, Botoes) {
  // The last argument is the microphone's state: 0 is live, 1 is muted and 2 leaves its button
  // disabled. The buttons come in the order previous, play or pause, next, microphone.
  const auto sem_midia = sistema::montar_botoes(false, false, 2);
  EXPECT_TRUE(sem_midia[0].desativado && sem_midia[1].desativado && sem_midia[2].desativado && sem_midia[3].desativado);
  EXPECT_EQ(sem_midia[1].dica, "Tocar");
  EXPECT_EQ(sem_midia[3].icone, "mic");
  EXPECT_EQ(sem_midia[3].dica, "Mutar microfone");
  const auto tocando = sistema::montar_botoes(true, true, 1);
  EXPECT_FALSE(tocando[0].desativado || tocando[1].desativado || tocando[3].desativado);
  EXPECT_EQ(tocando[1].icone, "pausar");
  EXPECT_EQ(tocando[1].dica, "Pausar");
  EXPECT_EQ(tocando[2].dica, "Próxima");
  EXPECT_EQ(tocando[3].icone, "mic_mudo");
  EXPECT_EQ(tocando[3].dica, "Reativar microfone");
  EXPECT_EQ(tocando[3].id, 7403u);
}

TEST(BarraTarefas, InstalaAdicionaEAtualizaSoQuandoMuda) {
  BarraTarefasSimulada b;
  auto [tx, rx] = comum::canal<mensagens::EventoControlador>();
  // Declared before barra because the wake-up function holds a reference to it and has to be able
  // to use it as long as barra exists.
  int acordadas = 0;
  mensagens::Notificador n{tx, std::make_shared<const std::function<void()>>([&] { ++acordadas; })};
  sistema::BarraMiniaturas barra(n);
  b.definir_janela_existe(false);
  EXPECT_FALSE(barra.atualizar(b, true, false, 0));  // no window yet: tried again later
  b.definir_janela_existe(true);
  b.definir_botao_existe(false);
  EXPECT_FALSE(barra.atualizar(b, true, false, 0));  // installed; the taskbar button comes later
  b.definir_botao_existe(true);
  EXPECT_TRUE(barra.atualizar(b, true, false, 0));
  EXPECT_EQ(b.mostrados(), sistema::montar_botoes(true, false, 0));
  EXPECT_EQ(b.envios(), 1);
  barra.atualizar(b, true, false, 0);
  EXPECT_EQ(b.envios(), 1);  // nothing changed, nothing sent
  b.falhar_atualizacao(true);
  barra.atualizar(b, true, true, 0);
  // The failed update isn't counted, and it must not be remembered as sent either, or the next
  // call with the same state would find nothing to change.
  EXPECT_EQ(b.envios(), 1);
  b.falhar_atualizacao(false);
  barra.atualizar(b, true, true, 0);  // the failed update is tried again
  EXPECT_EQ(b.envios(), 2);
  EXPECT_EQ(b.mostrados(), sistema::montar_botoes(true, true, 0));
  b.recriar();  // the shell restarted: the buttons come back
  EXPECT_TRUE(barra.atualizar(b, true, true, 0));
  EXPECT_EQ(b.mostrados(), sistema::montar_botoes(true, true, 0));

  // Ids 7401 and 7403 belong to play and microphone. The id in between is dropped without an event
  // or a wake-up, which is why two wake-ups are expected for three clicks.
  b.clicar(7401);
  b.clicar(7404);  // not ours
  b.clicar(7403);
  std::vector<std::string> nomes;
  while (auto e = rx.tentar_receber()) nomes.push_back(std::get<mensagens::evento::BotaoBarra>(*e).texto);
  EXPECT_EQ(nomes, (std::vector<std::string>{"tocar", "microfone"}));
  EXPECT_EQ(acordadas, 2);
}

}  // namespace

namespace {

// Pixels lie row by row with four bytes each, alpha last. In a 32-pixel-wide icon, (16, 16) is at
// (16 * 32 + 16) * 4 + 3 = 2115. There is no bounds check.
uint8_t alfa(const ImagemRgba& img, uint32_t x, uint32_t y) { return img.pixels[(y * img.largura + x) * 4 + 3]; }
// Returns the three bytes by value, so it can be called on an icon that exists only within the
// same expression.
std::array<uint8_t, 3> cor(const ImagemRgba& img, uint32_t x, uint32_t y) {
  const uint8_t* p = &img.pixels[(y * img.largura + x) * 4];
  return {p[0], p[1], p[2]};
}

TEST(IconesBarra, FormasCoresEBordasSuavizadas) {
  // Neighbouring points pin the outlines down: the microphone is opaque at (8, 14) but clear at
  // (8, 13), and the pause icon is clear at 15 between its bars at 11 and 20. At (26, 26) only the
  // muted microphone is painted.
  struct Caso {
    std::string_view nome;
    uint32_t x, y;
    uint8_t alfa;
  };
  // Pixels fully inside, fully outside and on an anti-aliased edge of each shape.
  const Caso casos[] = {
      {"tocar", 16, 16, 255},    {"tocar", 9, 16, 0},      {"tocar", 2, 2, 0},       {"pausar", 11, 16, 255},
      {"pausar", 15, 16, 0},     {"pausar", 20, 16, 255},  {"anterior", 9, 16, 255}, {"anterior", 20, 16, 255},
      {"anterior", 5, 16, 0},    {"proxima", 22, 16, 255}, {"proxima", 12, 16, 255}, {"proxima", 26, 16, 0},
      {"mic", 16, 10, 255},      {"mic", 8, 14, 255},      {"mic", 8, 13, 0},        {"mic", 26, 26, 0},
      {"mic_mudo", 26, 26, 255}, {"mic_mudo", 3, 3, 0},
  };
  for (const auto& c : casos) {
    const ImagemRgba img = sistema::desenhar_icone(c.nome, 255);
    ASSERT_EQ(img.largura, 32u);
    ASSERT_EQ(img.pixels.size(), 32u * 32u * 4u);
    EXPECT_EQ(alfa(img, c.x, c.y), c.alfa) << c.nome << " " << c.x << "," << c.y;
  }
  // The pause bars' rounded corner at (9, 7): partly covered, neither 0 nor 255.
  const uint8_t canto = alfa(sistema::desenhar_icone("pausar", 255), 9, 7);
  EXPECT_GT(canto, 0);
  EXPECT_LT(canto, 255);

  // An unknown name isn't an error; it is drawn as the previous-track icon.
  EXPECT_EQ(sistema::desenhar_icone("xyz", 255), sistema::desenhar_icone("anterior", 255));
  EXPECT_EQ(cor(sistema::desenhar_icone("mic", 0), 16, 10), (std::array<uint8_t, 3>{0, 0, 0}));
  EXPECT_EQ(cor(sistema::desenhar_icone("tocar", 255), 16, 16), (std::array<uint8_t, 3>{255, 255, 255}));
  // The muted microphone is red on either taskbar.
  EXPECT_EQ(cor(sistema::desenhar_icone("mic_mudo", 0), 16, 10), (std::array<uint8_t, 3>{255, 70, 104}));
}

TEST(IconesBarra, DesenhadosNaInstalacaoPeloTemaDaBarra) {
  const std::string chave = "Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
  // Builds a bar under the given theme value and returns its icons, which don't exist until the
  // first atualizar(). The DWORD is stored low byte first, and only that byte is filled in, so
  // values must stay below 256. The icons are returned as a copy because barra is gone when the
  // lambda ends.
  const auto com_tema = [&](std::optional<uint32_t> valor) {
    plataforma::simulada::RegistroSimulado reg;
    if (valor)
      reg.definir(plataforma::RaizRegistro::usuario_atual, chave,
                  {"SystemUsesLightTheme", plataforma::reg_dword, {static_cast<uint8_t>(*valor), 0, 0, 0}});
    BarraTarefasSimulada b;
    auto [tx, rx] = comum::canal<mensagens::EventoControlador>();
    mensagens::Notificador n{tx, std::make_shared<const std::function<void()>>([] {})};
    sistema::BarraMiniaturas barra(n, &reg);
    EXPECT_TRUE(barra.icones().empty());
    barra.atualizar(b, false, false, 2);
    return barra.icones();
  };
  const auto claro = com_tema(1);
  // Six images for four buttons, since play and microphone have two looks each.
  ASSERT_EQ(claro.size(), 6u);
  EXPECT_EQ(cor(claro[4], 16, 10), (std::array<uint8_t, 3>{0, 0, 0}));       // mic: black
  EXPECT_EQ(cor(claro[5], 16, 10), (std::array<uint8_t, 3>{255, 70, 104}));  // mic_mudo: red
  EXPECT_EQ(claro[1], sistema::desenhar_icone("tocar", 0));
  // Only the value 1 means a light taskbar with black icons. With 0, 2 or no value at all they are
  // white, read here inside the previous-track icon.
  for (std::optional<uint32_t> outro :
       {std::optional<uint32_t>{0}, std::optional<uint32_t>{2}, std::optional<uint32_t>{}})
    EXPECT_EQ(cor(com_tema(outro)[0], 9, 16), (std::array<uint8_t, 3>{255, 255, 255}));
}

}  // namespace
