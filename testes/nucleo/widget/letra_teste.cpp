/*
 * Checks how a lyric line is timed, requested as an asset and drawn as a layer. Word delays are
 * tested alone; the other tests share a fixture with two lines, at 1 s and 3 s. A frame drawn for
 * a position queues requests in r.pendentes, the fixture answers them with solid blocks, and a
 * second frame at a chosen time shows the animation, the resting picture or the fade-out. Without
 * the first frame there would be no request to answer.
 */
#include <gtest/gtest.h>

#include "apoio_render.h"

namespace {

TEST(QuebrarPalavras, ProporcionalAoComprimentoOuUniforme) {
  // The words have 1, 2, 3 and 4 characters, 10 in all, and share 0.32 x 4 = 1.28 s. Each starts
  // after the share of the characters before it: 0, 0.128, 0.384 and 0.768 s. Runs of blanks and
  // tabs count as one gap.
  const auto d = widget::motor::quebrar_palavras("a bb  ccc\tdddd", 4, 0.32);
  ASSERT_EQ(d.size(), 4u);
  EXPECT_DOUBLE_EQ(d[0], 0);
  EXPECT_DOUBLE_EQ(d[1], 0.32 * 4 * 1 / 10);
  EXPECT_DOUBLE_EQ(d[2], 0.32 * 4 * 3 / 10);
  EXPECT_DOUBLE_EQ(d[3], 0.32 * 4 * 6 / 10);
  // Characters, not bytes; a no-break space separates words too.
  EXPECT_DOUBLE_EQ(widget::motor::quebrar_palavras("ção\u00a0a", 2, 1)[1], 2 * 3.0 / 4);
  // The count of 3 does not match the two words in the text, so the delays are evenly spaced by
  // the given step.
  EXPECT_EQ(widget::motor::quebrar_palavras("a b", 3, 0.2), (std::vector<double>{0, 0.2, 0.4}));
  EXPECT_TRUE(widget::motor::quebrar_palavras("", 0, 0.2).empty());
}

// Holds the render state and the inputs of camada_letra, so that a test can alter one of them
// between frames and keep the rest.
struct Letra : ::testing::Test {
  widget::motor::EstadoRender r = widget::perf::novo_estado_render();
  widget::modelo::ConfigWidget c = widget::modelo::padrao_config_widget();
  widget::modelo::EstiloLetra e = widget::modelo::padrao_estilo_letra();
  widget::motor::EstadoWidget est;
  widget::janela::LayoutWidget l;

  void SetUp() override {
    c.letra = true;
    c.capa = false;
    l = widget::janela::calcular_layout(c, 1.0);
    // With no lead time, the positions passed to quadro compare directly with the start times of
    // the lines.
    e.adiantar = 0;
    r.linhas = {{1.0, "um dois"}, {3.0, "tres"}};
  }
  std::optional<widget::motor::CamadaWidget> quadro(double pos) {
    est.pos = pos;
    return widget::motor::camada_letra(r, c, e, l, est);
  }
  // Answers every queued lyric request with one 10 x 10 block per word.
  void responder(bool junta = false) {
    for (const auto& p : r.pendentes) {
      if (p.tipo != "letra") continue;
      const auto texto = p.dados["texto"].get<std::string>();
      const auto n = static_cast<size_t>(std::count(texto.begin(), texto.end(), ' ') + 1);
      json::Valor pal = json::Valor::array();
      for (size_t k = 0; k < n; ++k) pal.push_back({{"w", 10}, {"h", 10}, {"x", 41 + 30 * k}, {"y", 50}});
      // Every word's block is 10 x 10 with one byte of coverage per pixel, so the payload needs
      // 100 bytes a word; 0xff makes the blocks fully opaque. Neighbouring blocks start 30 pixels
      // apart.
      ASSERT_TRUE(widget::motor::receber_asset(r, p.chave, "letra", json::Valor{{"pal", pal}, {"junta", junta}},
                                               std::string(100 * n, '\xff'))
                      .has_value());
    }
    // Emptied so that later checks on the queue see just the requests made after this answer.
    r.pendentes.clear();
  }
};

TEST_F(Letra, AntesDaPrimeiraLinhaNadaMasPedeAProxima) {
  EXPECT_FALSE(quadro(0.5));
  ASSERT_EQ(r.pendentes.size(), 1u);
  EXPECT_EQ(r.pendentes[0].dados["texto"], "um dois");
  EXPECT_EQ(r.pendentes[0].dados["tam"], 32);
  EXPECT_EQ(r.pendentes[0].dados["alinhar"], "dir");
}

TEST_F(Letra, AlinhamentoPelaPosicao) {
  for (auto [pos, alinhar] : {std::pair{"esq", "dir"}, {"dir", "esq"}, {"centro", "centro"}, {"x", "esq"}}) {
    // A fresh state makes each position ask again, instead of finding the line already requested.
    r = widget::perf::novo_estado_render();
    r.linhas = {{0.0, "a"}};
    c.pos = pos;
    l = widget::janela::calcular_layout(c, 1.0);
    quadro(0.5);
    ASSERT_FALSE(r.pendentes.empty());
    EXPECT_EQ(r.pendentes[0].dados["alinhar"], alinhar) << pos;
  }
}

TEST_F(Letra, EsperaOAssetDepoisDesenhaEReusaParada) {
  EXPECT_FALSE(quadro(1.1));
  EXPECT_FALSE(r.chave_letra);        // left unchanged until the asset arrives
  ASSERT_EQ(r.pendentes.size(), 2u);  // the current line and the next
  EXPECT_EQ(r.pendentes[1].dados["texto"], "tres");
  responder();
  // 0.1 s into the line the words are still moving; at 2.2 the movement is over.
  const auto animando = quadro(1.1);
  ASSERT_TRUE(animando);
  EXPECT_EQ(animando->nome, "letra");
  // While moving, the layer's offset from the lyric block stays on a grid of 4 pixels.
  EXPECT_EQ((animando->x - l.letra_x) % 4, 0);
  EXPECT_EQ((animando->y - l.letra_y) % 4, 0);
  const auto parada = quadro(2.2);
  ASSERT_TRUE(parada);
  EXPECT_NE(parada->id, animando->id);
  const auto mesma = quadro(2.3);
  ASSERT_TRUE(mesma);
  // A line at rest is not drawn again: the later frame returns the same id and the same picture.
  EXPECT_EQ(mesma->id, parada->id);
  EXPECT_EQ(mesma->imagem, parada->imagem);
  EXPECT_TRUE(r.pendentes.empty());
  // A new lyric style changes the key and asks again.
  e.v = 1;
  quadro(2.3);
  EXPECT_FALSE(r.pendentes.empty());
}

// Largest alpha of the text colour and of the shadow colour in a picture.
std::pair<int, int> alfas(const ImagemPil& img) {
  int texto = 0, sombra = 0;
  for (size_t i = 0; i < img.bytes.size(); i += 4) {
    // Shadow pixels are recognised by their exact colour; every other pixel counts as text.
    const bool eh_sombra = img.bytes[i] == 10 && img.bytes[i + 1] == 6 && img.bytes[i + 2] == 16;
    (eh_sombra ? sombra : texto) = std::max(eh_sombra ? sombra : texto, int{img.bytes[i + 3]});
  }
  return {texto, sombra};
}

TEST_F(Letra, SombraLimitada) {
  quadro(2.2);
  responder();
  for (auto [s, teto] : {std::pair{0.0, 0}, {50.0, 150}, {100.0, 255}}) {
    e.sombra = s;
    // The style changes without a new e.v, so the text state is dropped by hand to have the
    // picture drawn with the new shadow.
    widget::motor::invalidar_texto(r);
    const auto camada = quadro(2.2);
    ASSERT_TRUE(camada);
    const auto [texto, sombra] = alfas(*camada->imagem);
    EXPECT_EQ(texto, 255) << s;
    if (teto == 0) {
      EXPECT_EQ(sombra, 0);
    } else {
      EXPECT_GT(sombra, 0) << s;
      EXPECT_LE(sombra, teto) << s;
    }
  }
}

TEST_F(Letra, PalavrasEntramEmSequenciaOuJuntas) {
  e.sombra = 0;
  quadro(2.2);
  responder();
  // 0.1 s in: the first word has started, the second (delay 0.32 x 2 x 2/7) not yet.
  auto camada = quadro(1.1);
  ASSERT_TRUE(camada);
  // The second word's block lies 30 pixels to the right, so a picture narrower than this bound
  // holds the first word alone.
  EXPECT_LT(camada->imagem->largura, 30u + 2 * 26);
  // Starts over so that the line is requested again and can be answered with junta set, which
  // makes both words start together.
  r = widget::perf::novo_estado_render();
  r.linhas = {{1.0, "um dois"}, {3.0, "tres"}};
  quadro(1.1);
  responder(true);
  camada = quadro(1.1);
  ASSERT_TRUE(camada);
  EXPECT_GE(camada->imagem->largura, 30u + 2 * 26);
}

TEST_F(Letra, UltimaLinhaSomeNoFim) {
  e.sombra = 0;
  quadro(3.5);
  responder();
  const auto cheia = quadro(5.0);
  // The last line has no successor and ends 4 s after its start, at 7.0. With 0.1 s left its
  // opacity is 0.4, while at 5.0 it is still full.
  const auto sumindo = quadro(3.0 + 4 - 0.1);
  ASSERT_TRUE(cheia && sumindo);
  EXPECT_EQ(alfas(*cheia->imagem).first, 255);
  EXPECT_NEAR(alfas(*sumindo->imagem).first, 102, 1);  // 255 x 0.4
  EXPECT_FALSE(quadro(7.5));                           // faded out completely
}

}  // namespace
