#include <gtest/gtest.h>

#include <QQmlProperty>

#include "nucleo/canais/alvo.h"
#include "nucleo/config/configuracao.h"
#include "nucleo/controlador/canais.h"
#include "nucleo/controlador/mudos.h"
#include "nucleo/json/escrita.h"
#include "paginas_apoio.h"

namespace {

using json::Valor;

// Four fixed channels (the output, the microphone, Spotify, none) and two
// extra ones, over the default machine; the window is 1040 x 684, so the
// strip's area starts at window (234, 152) and card i at x 252 + 192 i, y 160.
class Aplicativos : public teste::Paginas {
 protected:
  void SetUp() override {
    montar(Valor{{"canais", {"master", "mic", "app:spotify.exe", "nenhum"}},
                 {"extras", Valor::array({{{"alvo", "app:discord.exe"}}, {{"alvo", "nenhum"}}})}});
    abrir(1);
  }
  static QPointF cartao(int i, double dx, double dy) { return {252 + 192.0 * i + dx, 160 + dy}; }
  // The card's volume control: 140 x 140 at (19, 94) of the card.
  static QPointF volume(int i, double dx, double dy) { return cartao(i, 19 + 70 + dx, 94 + 70 + dy); }
  std::vector<QQuickItem*> cartoes() {
    std::vector<QQuickItem*> r;
    for (QQuickItem* i : todos("cartao_faixa"))
      if (i->x() > -1000 || QQmlProperty::read(i, "index").toInt() == raiz().canal_arrastado()) r.push_back(i);
    return r;
  }
  QQuickItem* flutuante() {
    auto* l = achar("cartao_arrastado");
    return l ? l->property("item").value<QQuickItem*>() : nullptr;
  }
  double deslocamento() { return QQmlProperty::read(achar("faixa_cartoes"), "x").toDouble(); }
  float volume_saida() {
    auto& audio = maquina().audio();
    return audio.dispositivo(*audio.padrao(plataforma::Fluxo::saida, plataforma::Papel::console))->escalar;
  }
  bool saida_muda() {
    auto& audio = maquina().audio();
    return audio.dispositivo(*audio.padrao(plataforma::Fluxo::saida, plataforma::Papel::console))->mudo;
  }
  void arrastar(QPointF de, QPointF para, int passos = 6) {
    teste::mouse(w(), QEvent::MouseButtonPress, de);
    for (int k = 1; k <= passos; ++k) teste::mouse(w(), QEvent::MouseMove, de + (para - de) * k / passos);
  }
};

TEST_F(Aplicativos, UmCartaoPorCanalEOCartaoDeAdicionar) {
  const auto lista = cartoes();
  ASSERT_EQ(lista.size(), 6u);
  EXPECT_EQ(lista[5]->x(), 5 * 192 + 18);
  EXPECT_EQ(QQmlProperty::read(achar("faixa_cartoes"), "width").toDouble(), 7 * 192 + 36);
  ASSERT_NE(achar("adicionar_canal"), nullptr);
  EXPECT_EQ(achar("adicionar_canal")->x(), 6 * 192 + 18);
  // Only the extra channels carry the remove glyph, 10 px from the corner.
  const auto remover = todos("botao_remover");
  int ativos = 0;
  for (QQuickItem* b : remover)
    if (b->property("active").toBool()) {
      ++ativos;
      EXPECT_EQ(b->x(), 178 - 34);
      EXPECT_EQ(b->y(), 10);
    }
  EXPECT_EQ(ativos, 2);
  // The strip (1380 px) is wider than its area (806): the scroll bar shows.
  EXPECT_NE(achar("barra_rolagem")->property("item").value<QQuickItem*>(), nullptr);
  const QString ajuda = achar("texto_ajuda")->property("text").toString();
  EXPECT_TRUE(ajuda.startsWith(QStringLiteral("Arraste o círculo para ajustar o volume"))) << ajuda.toStdString();
}

TEST_F(Aplicativos, BotaoMudoMutaOAlvoEOCartaoMostra) {
  // The mute button: 120 x 34 at (29, 415) of the card.
  const QPointF botao = cartao(0, 29 + 60, 415 + 17);
  QQuickItem* mudo = todos("botao_mudo")[0];
  EXPECT_EQ(mudo->property("texto").toString(), QStringLiteral("Mutar"));
  teste::clicar(w(), botao);
  vencer_tarefas();  // the output is muted once the mute sound has played
  EXPECT_TRUE(saida_muda());
  EXPECT_TRUE(controlador::canal_mudo(c(), 0));
  EXPECT_EQ(mudo->property("estilo").toString(), QStringLiteral("mudo"));
  EXPECT_EQ(mudo->property("texto").toString(), QStringLiteral("Mudo"));
  QQuickItem* volume = todos("volume")[0];
  EXPECT_TRUE(volume->property("mudo").toBool());
  EXPECT_FALSE(volume->property("ativo").toBool());
  // Muted, the button shows no halo under the pointer.
  teste::pairar(w(), botao);
  EXPECT_FALSE(achar(mudo, QLatin1String("botao_halo"))->property("active").toBool());
  teste::clicar(w(), botao);
  esperar(0);
  EXPECT_FALSE(saida_muda());
  EXPECT_EQ(mudo->property("texto").toString(), QStringLiteral("Mutar"));
  teste::pairar(w(), botao + QPointF(2, 0));
  EXPECT_TRUE(achar(mudo, QLatin1String("botao_halo"))->property("active").toBool());
}

TEST_F(Aplicativos, KnobDeslizanteERodaMudamOVolumeDoAlvo) {
  // The knob's top is the middle of its 270° scale.
  teste::clicar(w(), volume(0, 0, -50));
  esperar(0);
  EXPECT_EQ(c().pots[0].valor, 64);
  EXPECT_NEAR(volume_saida(), 64.0f / 127, 0.01);
  EXPECT_EQ(QQmlProperty::read(todos("volume")[0], "valor").toInt(), 50);

  // The wheel over the control steps the volume (3 on the 0..127 scale)
  // after the shell's 16 ms smoothing.
  teste::rolar(w(), volume(0, 0, 0), 120);
  esperar(300);
  EXPECT_EQ(c().pots[0].valor, 67);

  // Slider style: the same control takes a fraction of its track.
  c().config["estilo_volume"] = "deslizante";
  tique();
  esperar(0);
  EXPECT_TRUE(achar("texto_ajuda")->property("text").toString().startsWith(QStringLiteral("Arraste o deslizante")));
  QQuickItem* toque = nullptr;
  for (QQuickItem* i : todos("controle_volume_deslizante_b"))
    if (i->mapToScene(QPointF(0, 0)).x() < 430) toque = i;
  ASSERT_NE(toque, nullptr);
  ASSERT_GT(toque->height(), 20);
  const QPointF topo = toque->mapToScene(QPointF(toque->width() / 2, 1));
  teste::clicar(w(), topo);
  esperar(0);
  EXPECT_EQ(c().pots[0].valor, 127);
  EXPECT_NEAR(volume_saida(), 1.0f, 0.01);
}

// The help line in slider style keeps its natural width where the page
// has room and is cut at the page's right edge where it has not.
TEST_F(Aplicativos, AjudaFicaDentroDaPagina) {
  c().config["estilo_volume"] = "deslizante";
  tique();
  for (const int largura : {1040, 1400}) {
    w().resize(largura, 684);
    esperar(0);
    QQuickItem* ajuda = achar("texto_ajuda");
    const double natural = ajuda->property("implicitWidth").toDouble();
    EXPECT_LE(ajuda->mapToScene(QPointF(ajuda->width(), 0)).x(), largura) << largura;
    EXPECT_EQ(ajuda->width() < natural, ajuda->property("truncated").toBool()) << largura;
    if (largura == 1400) {
      EXPECT_DOUBLE_EQ(ajuda->width(), natural);
    }
  }
}

TEST_F(Aplicativos, RodaSobreOCartaoRolaAFaixa) {
  const auto valor = c().pots[0].valor;
  EXPECT_EQ(deslocamento(), 0);
  teste::rolar(w(), cartao(0, 89, 20), -120);
  EXPECT_EQ(deslocamento(), -120);
  teste::rolar(w(), cartao(0, 89, 20), -720);
  // The strip is 1380 wide in an 806 px area.
  EXPECT_EQ(deslocamento(), -(1380 - 806));
  esperar(100);
  EXPECT_EQ(c().pots[0].valor, valor);  // over the title the wheel is the strip's, not the volume's
  teste::rolar(w(), cartao(0, 89, 20), 2000);
  EXPECT_EQ(deslocamento(), 0);

  // The scroll bar's track (756 wide at window (252, 657)): the strip jumps
  // to the pointer's share of it, on the press and while dragging.
  teste::mouse(w(), QEvent::MouseButtonPress, QPointF(252 + 378, 662));
  EXPECT_EQ(deslocamento(), -(1380 - 806) / 2.0);
  teste::mouse(w(), QEvent::MouseMove, QPointF(252 + 900, 662));
  EXPECT_EQ(deslocamento(), -(1380 - 806));
  teste::mouse(w(), QEvent::MouseButtonRelease, QPointF(252 + 900, 662));
}

TEST_F(Aplicativos, CaixaDoAplicativoTrocaOAlvoEOConfig) {
  // The box is 158 x 42 at (10, 277) of the card.
  teste::clicar(w(), cartao(1, 10 + 79, 277 + 21));
  esperar(0);
  EXPECT_EQ(raiz().tipo_escolha(), 1);
  auto* popup = globais().posicao_popup;
  EXPECT_EQ(popup->x(), 252 + 192 + 10);
  EXPECT_EQ(popup->y(), 160 + 277);
  EXPECT_EQ(popup->largura(), 158);
  EXPECT_EQ(popup->altura(), 42);
  // The choice list opens at the box; a click on Spotify's entry chooses it.
  esperar(100);
  QQuickItem* moldura = p->item("moldura_escolha");
  ASSERT_NE(moldura, nullptr);
  QQuickItem* spotify = nullptr;
  std::function<void(QQuickItem*)> procurar = [&](QQuickItem* i) {
    if (auto* linha = i->property("model").value<QObject*>();
        linha && linha->property("valor").toString() == QStringLiteral("app:spotify.exe"))
      spotify = i;
    for (QQuickItem* f : i->childItems()) procurar(f);
  };
  procurar(moldura);
  ASSERT_NE(spotify, nullptr);
  teste::clicar(w(), centro(spotify));
  esperar(100);
  EXPECT_EQ(canais::texto_alvo(controlador::alvo_canal(c(), 1)), "app:spotify.exe");
  EXPECT_EQ(raiz().tipo_escolha(), -1);
  EXPECT_EQ(QQmlProperty::read(todos("nome_app")[1], "text").toString(), QStringLiteral("Spotify"));
  const auto salvo = json::ler(ler(apoio::arquivo_config));
  ASSERT_TRUE(salvo);
  EXPECT_EQ((*salvo)["canais"][1], "app:spotify.exe");
}

TEST_F(Aplicativos, CliqueSemArrastoAbreAEscolha) {
  // Nine pixels of travel are still a click: the card opens its choice.
  teste::mouse(w(), QEvent::MouseButtonPress, cartao(2, 89, 20));
  teste::mouse(w(), QEvent::MouseMove, cartao(2, 89 + 5, 20 + 4));
  EXPECT_FALSE(raiz().arrastando_canal());
  teste::mouse(w(), QEvent::MouseButtonRelease, cartao(2, 89 + 5, 20 + 4));
  esperar(0);
  EXPECT_EQ(raiz().tipo_escolha(), 2);
  EXPECT_EQ(raiz().canal_arrastado(), -1);
  EXPECT_EQ(globais().posicao_popup->x(), 234 + 2 * 192 + 28);
  EXPECT_EQ(globais().posicao_popup->y(), 152 + 285);
}

TEST_F(Aplicativos, ArrastarOCartao1ParaOSlot3TrocaOsCanais) {
  const std::string a0 = canais::texto_alvo(controlador::alvo_canal(c(), 0)),
                    a2 = canais::texto_alvo(controlador::alvo_canal(c(), 2));
  arrastar(cartao(0, 89, 20), cartao(2, 89, 20));
  ASSERT_TRUE(raiz().arrastando_canal());
  EXPECT_EQ(raiz().canal_arrastado(), 0);
  EXPECT_EQ(raiz().destino_canal(), 2);
  ASSERT_NE(flutuante(), nullptr);
  EXPECT_EQ(flutuante()->x(), 18 + 384);
  animar(200);
  // The target card slid into the dragged card's slot; the dragged one is out of view.
  EXPECT_EQ(todos("cartao_faixa")[2]->x(), 18);
  EXPECT_EQ(todos("cartao_faixa")[0]->x(), -4000);
  teste::mouse(w(), QEvent::MouseButtonRelease, cartao(2, 89, 20));
  EXPECT_TRUE(raiz().soltando_canal());
  esperar(250);
  EXPECT_EQ(canais::texto_alvo(controlador::alvo_canal(c(), 0)), a2);
  EXPECT_EQ(canais::texto_alvo(controlador::alvo_canal(c(), 2)), a0);
  EXPECT_FALSE(raiz().arrastando_canal());
  EXPECT_EQ(raiz().canal_arrastado(), -1);
  EXPECT_EQ(flutuante(), nullptr);
  EXPECT_EQ(todos("cartao_faixa")[0]->x(), 18);
}

TEST_F(Aplicativos, ArrastoCanceladoOuSoltoForaDeUmCartaoNaoMoveNada) {
  std::vector<std::string> antes;
  for (std::size_t i = 0; i < 4; ++i) antes.push_back(canais::texto_alvo(controlador::alvo_canal(c(), i)));
  const auto extras = config::canais_extras(c().config);
  enum Fim { soltar, grab_perdido, janela_desativada };
  struct Caso {
    const char* nome;
    Fim fim_arrasto;
    double rolagem;  // wheel over the strip first
    QPointF inicio, fim;
  };
  // Scrolled to its end (-574) the strip shows card 5 at window x 638 and
  // the add card at 830.
  const Caso casos[] = {
      {"grab perdido", grab_perdido, 0, cartao(0, 89, 20), cartao(1, 89, 20)},
      {"janela desativada", janela_desativada, 0, cartao(0, 89, 20), cartao(2, 89, 20)},
      {"solto no vão entre cartões", soltar, 0, cartao(0, 89, 20), cartao(1, 183, 20)},
      {"solto no cartão de adicionar", soltar, -2000, QPointF(638 + 89, 180), QPointF(920, 180)},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    teste::rolar(w(), cartao(0, 89, 20), caso.rolagem);
    arrastar(caso.inicio, caso.fim);
    ASSERT_TRUE(raiz().arrastando_canal());
    if (caso.fim_arrasto == grab_perdido) {
      QQuickItem* dono = w().mouseGrabberItem();
      ASSERT_NE(dono, nullptr);
      dono->ungrabMouse();
    } else if (caso.fim_arrasto == janela_desativada) {
      QEvent e(QEvent::WindowDeactivate);
      QCoreApplication::sendEvent(&w(), &e);
    } else {
      EXPECT_EQ(raiz().destino_canal(), -1);
      teste::mouse(w(), QEvent::MouseButtonRelease, caso.fim);
    }
    esperar(250);
    EXPECT_FALSE(raiz().arrastando_canal());
    EXPECT_FALSE(raiz().soltando_canal());
    EXPECT_EQ(raiz().canal_arrastado(), -1);
    EXPECT_EQ(flutuante(), nullptr);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(canais::texto_alvo(controlador::alvo_canal(c(), i)), antes[i]) << i;
    EXPECT_EQ(config::canais_extras(c().config), extras);
    teste::rolar(w(), cartao(0, 89, 20), 2000);
  }
  // The next drag starts clean.
  arrastar(cartao(0, 89, 20), cartao(1, 89, 20));
  EXPECT_EQ(raiz().destino_canal(), 1);
  teste::mouse(w(), QEvent::MouseButtonRelease, cartao(1, 89, 20));
  esperar(250);
  EXPECT_EQ(canais::texto_alvo(controlador::alvo_canal(c(), 0)), antes[1]);
}

TEST_F(Aplicativos, SairDaPaginaNoMeioDoArrastoNaoDeixaCartaoFlutuando) {
  arrastar(cartao(0, 89, 20), cartao(2, 89, 20));
  ASSERT_TRUE(raiz().arrastando_canal());
  raiz().navegar(3);
  esperar(0);
  EXPECT_FALSE(raiz().arrastando_canal());
  EXPECT_EQ(raiz().canal_arrastado(), -1);
  abrir(1);
  EXPECT_EQ(flutuante(), nullptr);
  EXPECT_EQ(todos("cartao_faixa")[0]->x(), 18);
}

TEST_F(Aplicativos, AdicionarERemoverCanalExtra) {
  teste::rolar(w(), cartao(0, 89, 20), -2000);
  QQuickItem* adicionar = achar("adicionar_canal");
  ASSERT_NE(adicionar, nullptr);
  teste::clicar(w(), centro(adicionar));
  esperar(0);
  EXPECT_EQ(controlador::numero_extras(c()), 3u);
  ASSERT_EQ(cartoes().size(), 7u);
  EXPECT_EQ(QQmlProperty::read(todos("titulo").back(), "text").toString(), QStringLiteral("EXTRA 3"));

  // The second extra channel's remove glyph.
  teste::rolar(w(), cartao(0, 89, 20), -2000);
  QQuickItem* remover = nullptr;
  for (QQuickItem* b : todos("botao_remover"))
    if (b->property("active").toBool() && b->parentItem()->parentItem()->property("indice").toInt() == 5) remover = b;
  ASSERT_NE(remover, nullptr);
  teste::clicar(w(), centro(remover));
  esperar(0);
  EXPECT_EQ(controlador::numero_extras(c()), 2u);
  EXPECT_EQ(config::canais_extras(c().config)[0].first, "app:discord.exe");
  EXPECT_EQ(cartoes().size(), 6u);
}

// Pictures to look at: four fixed and two extra channels, knob and slider
// style, one card under the pointer.
TEST_F(Aplicativos, Capturas) {
  teste::pairar(w(), cartao(1, 89, 300));
  esperar(0);
  salvar("pravex_aplicativos_knob.png");
  teste::clicar(w(), cartao(2, 89, 298));
  esperar(100);
  salvar("pravex_aplicativos_escolha.png");
  raiz().fechar_escolha();
  esperar(50);
  c().config["estilo_volume"] = "deslizante";
  tique();
  teste::rolar(w(), cartao(1, 89, 20), -2000);
  esperar(0);
  salvar("pravex_aplicativos_deslizante.png");
  arrastar(QPointF(500, 180), QPointF(700, 200));
  animar(200);
  EXPECT_TRUE(raiz().arrastando_canal());
  EXPECT_EQ(raiz().destino_canal(), 5);
  salvar("pravex_aplicativos_arrasto.png");
  teste::mouse(w(), QEvent::MouseButtonRelease, QPointF(700, 200));
  esperar(250);
}

}  // namespace
