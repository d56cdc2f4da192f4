/*
 * Renders frames against a simulated window and clock, and checks the returned delay together with
 * how often each layer was published. Most tests open a session on a canned playing track, change
 * one field of that test state and render again, so a publication count that moves or stays shows
 * what the change caused. Others replace the canned state with a live controller or feed lyric
 * answers through a channel. Time passes only when a test advances it, which makes fades and
 * deadlines exact.
 */
#include <gtest/gtest.h>

#include "apoio_view.h"
#include "nucleo/controlador/estado.h"
#include "nucleo/modo_view/entrada.h"
#include "nucleo/modo_view/ganchos.h"
#include "nucleo/modo_view/renderizar.h"
#include "testes/apoio/maquina_temporaria.h"

namespace {

struct Renderizar : ::testing::Test {
  apoio_view::Sessao s;
  modo_view::EstadoModoView& e() { return s.e(); }
  // Moves the clock before rendering, so the frame sees the given seconds as elapsed. The result
  // is the wait in milliseconds until the next frame.
  uint32_t quadro(double depois = 0.016) {
    s.avancar(depois);
    return modo_view::renderizar(e());
  }
  static modo_view::EstadoTeste tocando() {
    modo_view::EstadoTeste t;
    t.titulo = "Aurora";
    t.artista = "Banda";
    t.app = "Player";
    t.tocando = true;
    t.pos = 12;
    t.dur = 200;
    t.barras = std::vector<double>(60, 0.4);
    t.grave = 0.3;
    t.capa_id = 7;
    // A real encoded picture is needed because a cover id without bytes counts as no cover.
    t.capa = std::make_shared<const std::vector<uint8_t>>(apoio::png(apoio::padrao(64, 48)));
    t.linhas = {{10, "Primeira linha da letra"}, {15, "Segunda"}};
    return t;
  }
};

TEST_F(Renderizar, MinimizadaDevolve500SemTocarNoEstado) {
  s.abrir(tocando());
  s.janela->minimizada_ = true;
  EXPECT_EQ(quadro(), 500u);
  // Still unset, so a minimised frame returns before it even follows the media, unlike the frame
  // of a too small window in the next test.
  EXPECT_FALSE(e().faixa);
  EXPECT_EQ(s.janela->publicacoes[1], 0);
  s.janela->minimizada_ = false;
  quadro();
  EXPECT_EQ(s.janela->publicacoes[1], 1);
}

TEST_F(Renderizar, JanelaMenorQue100NaoDesenha) {
  s.abrir(tocando());
  s.janela->altura = 99;
  EXPECT_EQ(quadro(), 80u);
  EXPECT_EQ(s.janela->publicacoes[1], 0);
  EXPECT_TRUE(e().faixa);  // the media state keeps being followed
  s.janela->altura = 100;
  // 100 is the first height that draws.
  quadro();
  EXPECT_EQ(s.janela->publicacoes[1], 1);
}

TEST_F(Renderizar, AtrasosDoQuadro) {
  s.abrir(tocando());
  EXPECT_EQ(quadro(), 16u);  // the lyric line fades in after the first layout
  // 30 frames of 0.02 s make 0.6 s, enough to finish the lyric fade; the playing rate then settles
  // at 22 ms.
  for (int i = 0; i < 30; ++i) quadro(0.02);
  EXPECT_EQ(quadro(), 22u);
  // Paused: the glyph changes (relayout) and, once the ring has faded, 80.
  e().teste->tocando = false;
  // The bass level must drop as well, or the ring would keep the visual moving and the idle delay
  // would not be reached.
  e().teste->grave = 0;
  const int fundos = s.janela->publicacoes[1];
  quadro();
  EXPECT_EQ(s.janela->publicacoes[1], fundos + 1);
  uint32_t atraso = 0;
  for (int i = 0; i < 40; ++i) atraso = quadro(0.05);
  EXPECT_EQ(atraso, 80u);
}

TEST_F(Renderizar, OciosoDesenhaUmaUltimaVezEDepoisNada) {
  auto t = tocando();
  t.tocando = false;
  t.grave = 0;
  s.abrir(t);
  quadro();
  const int antes = s.janela->publicacoes[2];
  EXPECT_EQ(antes, 1);
  // Nothing moves any more, so the visual layer keeps its last picture and is not published again.
  quadro();
  EXPECT_EQ(s.janela->publicacoes[2], 1);
  // A rebuild draws the visual again once on the new background.
  e().relayout = true;
  quadro();
  EXPECT_EQ(s.janela->publicacoes[2], 2);
}

TEST_F(Renderizar, FaixaNovaEsvaziaLetraERespostaVelhaEDescartada) {
  auto t = tocando();
  s.abrir(t);
  quadro();
  EXPECT_EQ(e().linhas.size(), 2u);
  e().teste->titulo = "Outra";
  // The canned lines must go too, otherwise the new track would be given them again.
  e().teste->linhas.clear();
  quadro();
  EXPECT_TRUE(e().linhas.empty());
  // Answers of the live worker: one for the old track, one for the current.
  auto [emissor, receptor] = comum::canal<modo_view::RespostaLetra>();
  e().letra_pendente = std::move(receptor);
  // An answer carries title, artist and duration. "Aurora" no longer matches the current "Outra",
  // so its line is thrown away, yet the pending receiver is still released.
  emissor.enviar({"Aurora", "Banda", 200, {{0, "velha"}}});
  quadro();
  EXPECT_TRUE(e().linhas.empty());
  EXPECT_FALSE(e().letra_pendente);
  auto [emissor2, receptor2] = comum::canal<modo_view::RespostaLetra>();
  e().letra_pendente = std::move(receptor2);
  quadro();
  EXPECT_TRUE(e().letra_pendente);  // nothing yet: still pending
  emissor2.enviar({"Outra", "Banda", 200, {{0, "nova"}}});
  // Taken before the answer is consumed, so the rise below can only come from the frame that
  // received it.
  const int letras = s.janela->publicacoes[3];
  quadro();
  ASSERT_EQ(e().linhas.size(), 1u);
  EXPECT_EQ(e().linhas[0].texto, "nova");
  EXPECT_GT(s.janela->publicacoes[3], letras);
}

TEST_F(Renderizar, LetraDesligadaNaoPedeELigarPedeUmaVez) {
  s.documentos.guardados["modo-view.json"]["letra"] = false;
  s.abrir(tocando());
  quadro();
  EXPECT_TRUE(e().linhas.empty());
  // With lyrics off the track is not even marked as asked for, which lets the request go out once
  // they are turned on.
  EXPECT_FALSE(e().ultima_pedida);
  s.documentos.guardados["modo-view.json"]["letra"] = true;
  modo_view::recarregar_config(e());
  quadro();
  EXPECT_EQ(e().linhas.size(), 2u);
  // Emptying the lines by hand does not trigger another request, because this track has already
  // been asked for.
  e().linhas.clear();
  quadro();
  EXPECT_TRUE(e().linhas.empty());
}

TEST_F(Renderizar, RealceDoControleSobOPonteiro) {
  s.abrir(tocando());
  quadro();
  // Copies rather than references, so the coordinates stay valid whatever happens to the list
  // afterwards.
  const auto fechar = e().alvos[0], tocar = e().alvos[4], barra = e().alvos[11];
  modo_view::evento_ponteiro(*s.celula, 0, static_cast<float>(fechar.x0 + 5), 5);
  EXPECT_TRUE(s.janela->realce.visivel);
  EXPECT_TRUE(s.janela->realce.fechar);
  EXPECT_EQ(s.janela->realce.cor, (std::array<uint8_t, 4>{232, 69, 91, 255}));
  EXPECT_EQ(s.janela->realce.raio, 0);
  EXPECT_EQ(s.janela->realce.largura, 46);
  modo_view::evento_ponteiro(*s.celula, 0, static_cast<float>((tocar.x0 + tocar.x1) / 2),
                             static_cast<float>((tocar.y0 + tocar.y1) / 2));
  // Ordinary buttons get a faint black veil instead of the close button's solid colour. The
  // progress bar below gets no highlight at all, only the hand cursor.
  EXPECT_EQ(s.janela->realce.cor, (std::array<uint8_t, 4>{0, 0, 0, 38}));
  EXPECT_TRUE(s.janela->cursor_mao);
  modo_view::evento_ponteiro(*s.celula, 0, static_cast<float>((barra.x0 + barra.x1) / 2),
                             static_cast<float>((barra.y0 + barra.y1) / 2));
  EXPECT_FALSE(s.janela->realce.visivel);
  EXPECT_TRUE(s.janela->cursor_mao);
  // Kind 3 is the pointer leaving the window.
  modo_view::evento_ponteiro(*s.celula, 3, 0, 0);
  EXPECT_FALSE(s.janela->cursor_mao);
}

TEST_F(Renderizar, MidiaAoVivoNomeDoAppECapaSemBytes) {
  apoio::MaquinaTemporaria m;
  auto controlador = std::make_shared<modo_view::CelulaControlador>(
      std::move(controlador::montar(m.sistema(), config::Configuracao::object(), [] {}).controlador));
  s.abrir(std::nullopt);
  e().controlador = controlador;
  // The borrow lasts only for this statement. Holding it longer would make every frame below
  // return early, as the end of the test shows.
  auto& midia = *controlador->emprestar_mut()->midia.midia;
  const struct {
    const char* app;
    const char* nome;
  } casos[] = {
      {"Contoso.Player_8wekyb3d8bbwe!App", "Contoso.Player_8wekyb3d8bbwe"},
      {"semexclamacao", "semexclamacao"},
      {"c:\\programas\\toca.exe", "Toca"},
  };
  for (const auto& c : casos) {
    {
      // The inner block drops the lock before the frame code runs.
      std::lock_guard trava(midia.trava);
      midia.app = c.app;
      midia.titulo = "T";
      midia.capa_id = 9;  // an id without bytes counts as no cover
    }
    std::shared_ptr<const std::vector<uint8_t>> bytes;
    const auto r = modo_view::midia_ao_vivo(e(), bytes);
    ASSERT_TRUE(r);
    // The part from "!" on is cut off. A path loses its folders and extension and gets a capital:
    // "toca.exe" becomes "Toca".
    EXPECT_EQ(r->app, c.nome) << c.app;
    quadro();
    EXPECT_EQ(e().midia.capa_id, 0u);
  }
  // While the controller is borrowed for writing the frame waits.
  auto trava = controlador->emprestar_mut();
  EXPECT_EQ(quadro(), 16u);
}

TEST_F(Renderizar, CapturaDeTesteDepoisDoPrazo) {
  auto t = tocando();
  t.captura = "C:\\t\\quadro.png";
  // Text that is not a number gives 2500 ms, so the frame at 2.4 s must not capture and the one at
  // 2.6 s must.
  t.depois_ms = modo_view::ler_depois("abc");
  s.abrir(t);
  (void)s.pasta.arquivos->criar_pastas("C:\\t");
  std::optional<int> saida;
  e().sair = [&](int c) { saida = c; };
  quadro(2.4);
  EXPECT_FALSE(saida);
  quadro(0.2);
  // The exit code 0 is reported through the callback, and the picture is already on disk by then.
  ASSERT_EQ(saida, 0);
  const auto png = s.pasta.arquivos->ler("C:\\t\\quadro.png");
  ASSERT_TRUE(png);
  // A PNG file starts with one non-text byte followed by these three letters, hence the offset of
  // 1.
  EXPECT_EQ(png->substr(1, 3), "PNG");
}

TEST_F(Renderizar, CamadasSoRedesenhamQuandoAChaveMuda) {
  auto t = tocando();
  t.linhas = {{10, "Uma duas"}, {20, "Tres"}};
  t.pos = 14;  // the words have risen: the line is still
  t.tocando = false;
  s.abrir(t);
  // 25 steps of 0.02 s are 0.5 s. During the fade the line would be redrawn and spoil the counts
  // taken next.
  for (int i = 0; i < 25; ++i) quadro(0.02);  // past the fade-in
  const int letras = s.janela->publicacoes[3], barras = s.janela->publicacoes[4];
  e().teste->pos = 14.3;  // same second, same pixel of a 2 px-per-second bar
  quadro();
  quadro();
  EXPECT_EQ(s.janela->publicacoes[3], letras);
  EXPECT_EQ(s.janela->publicacoes[4], barras);
  // Crossing into a new second changes the bar layer once; the lyric layer must stay as it was,
  // since the final count allows for only two more drawings.
  e().teste->pos = 15.1;
  quadro();
  EXPECT_EQ(s.janela->publicacoes[4], barras + 1);
  // The last quarter second before the next line (advanced 0.1 s): every frame.
  e().teste->pos = 19.7;
  quadro();
  e().teste->pos = 19.71;
  quadro();
  // The next line at 20 s is brought forward to 19.9, so the moving stretch begins at 19.65. Both
  // 19.7 and 19.71 lie inside it and each costs one drawing.
  EXPECT_EQ(s.janela->publicacoes[3], letras + 2);
}

TEST_F(Renderizar, QuadrosParaOlhar) {
  // Written only when PRAVEX_PNG_VIEW names a folder; drawing them checks
  // that every layer of each look is published.
  const struct {
    const char* nome;
    bool capa, letra;
    const char* pos;
    uint32_t w, h;
    int painel;          // -1 closed
    bool vazio = false;  // nothing playing, no cover
  } casos[] = {
      {"nada_tocando", false, true, "esq", 902, 692, -1, true}, {"disco_abaixo", false, true, "centro", 902, 692, -1},
      {"disco_lado", false, true, "dir", 1600, 900, -1},        {"capa_lado", true, true, "esq", 1600, 900, -1},
      {"painel_tela", false, true, "centro", 902, 692, 0},      {"painel_widget", false, true, "centro", 902, 692, 1},
      {"painel_letra", false, true, "centro", 902, 692, 2},
  };
  for (const auto& c : casos) {
    apoio_view::Sessao sessao;
    // Settings and window size go in before opening, so the first layout already has them and no
    // glide is started.
    sessao.documentos.guardados["modo-view.json"] = {{"capa", c.capa}, {"letra", c.letra}, {"pos", c.pos}};
    sessao.janela->largura = c.w;
    sessao.janela->altura = c.h;
    sessao.abrir(c.vazio ? modo_view::EstadoTeste{} : tocando());
    auto& est = sessao.e();
    if (c.painel >= 0) {
      est.painel_aberto = true;
      est.aba = static_cast<uint8_t>(c.painel);
    }
    // Falls inside the first lyric line, which runs from 10 to 15 s.
    if (!c.vazio) est.teste->pos = 10.8;
    for (int i = 0; i < 40; ++i) {
      sessao.avancar(0.02);
      (void)modo_view::renderizar(est);
    }
    // Layers 1 to 4 must be visible even with nothing playing; layer 5 belongs to the panel and
    // follows it.
    for (int k = 1; k <= 4; ++k) EXPECT_TRUE(sessao.janela->camadas[static_cast<size_t>(k)].visivel) << c.nome << k;
    if (c.vazio) {
      EXPECT_EQ(est.midia.capa_id, 0u);
    }
    EXPECT_EQ(sessao.janela->camadas[5].visivel, c.painel >= 0) << c.nome;
    apoio_view::gravar_png(c.nome, sessao.janela->quadro());
  }
}

}  // namespace
