/*
 * Exercises the shared QML components one at a time, then the image store and the system palette
 * without a window. Component tests follow one path: mount markup, set properties or send pointer
 * events, advance the animation clock, then read back properties, the `registro` text or grabbed
 * pixels. Handlers in the markup append to `registro`, so its exact text proves both what was
 * raised and how many times. Conditional parts are looked up by Loader name, where null means the
 * condition is off. Since montar already advances the clock by 10 ms, timed checks start slightly
 * into any animation that began at creation.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPalette>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>

#include "app/janela/carregar.h"
#include "app/janela/conversao.h"
#include "app/janela/globais.h"
#include "app/janela/imagem_direta.h"
#include "componente.h"

namespace {

using teste::Componente;

// The switch reports a click and leaves `ligado` to its owner. The first click finds it false and
// leaves it false; the second finds it true and leaves it true, yet both append "alternar;". A
// component that flipped itself would fight the value its owner sets.
TEST_F(Componente, ChaveSoAvisaNuncaSeAlterna) {
  montar("Chave { objectName: 'chave'; x: 10; y: 10; onAlternar: w.registro += 'alternar;' }");
  QQuickItem* chave = item("chave");
  ASSERT_NE(chave, nullptr);
  teste::clicar(*janela, {30, 21});
  EXPECT_EQ(registro(), "alternar;");
  EXPECT_FALSE(chave->property("ligado").toBool());
  chave->setProperty("ligado", true);
  teste::clicar(*janela, {30, 21});
  EXPECT_TRUE(chave->property("ligado").toBool());
  EXPECT_EQ(registro(), "alternar;alternar;");
  // Right button: nothing.
  teste::clicar(*janela, {30, 21}, Qt::RightButton);
  EXPECT_EQ(registro(), "alternar;alternar;");
}

TEST_F(Componente, ChaveAnimaBolinhaECamada) {
  montar("Chave { objectName: 'chave' }");
  QQuickItem* chave = item("chave");
  ASSERT_NE(chave, nullptr);
  // Children are reached by position: 0 is the layer that fades in, 1 the knob that slides.
  // Reordering the markup of Chave breaks these lookups.
  QQuickItem* bolinha = chave->childItems().at(1);
  QQuickItem* camada = chave->childItems().at(0);
  EXPECT_EQ(bolinha->x(), 4);
  EXPECT_GE(chave->property("espessura").toDouble(), 1.0);
  chave->setProperty("ligado", true);
  EXPECT_EQ(chave->property("espessura").toDouble(), 0);  // at once
  // At 80 ms both animations must be strictly between their ends: the knob between x 4 and 21, the
  // layer between opacity 0 and 1. The further 100 ms makes 180 in all, by which time both must
  // rest exactly on their final values.
  relogio.avancar(80);
  EXPECT_GT(bolinha->x(), 4);
  EXPECT_LT(bolinha->x(), 21);
  EXPECT_GT(camada->opacity(), 0);
  EXPECT_LT(camada->opacity(), 1);
  relogio.avancar(100);
  EXPECT_EQ(bolinha->x(), 21);
  EXPECT_EQ(camada->opacity(), 1);
  EXPECT_EQ(bolinha->property("color").value<QColor>(), QColor(Qt::white));
}

TEST_F(Componente, HaloDaChaveSoComBrilho) {
  // Records the arguments of each picture request, so the test can check what the markup asked for
  // as well as what it shows.
  std::vector<std::tuple<int, int, int, int, bool>> pedidos;
  globais.chamadas->registrar_cartao_arredondado([&](int l, int a, int r, int m, bool claro) {
    pedidos.emplace_back(l, a, r, m, claro);
    auto img = std::make_shared<ImagemRgba>();
    img->largura = img->altura = 2;
    // A 2 x 2 picture at four bytes per pixel needs 16 bytes; 255 in each makes it opaque white.
    // The content is irrelevant here, as the halo merely needs a picture to get a non-empty
    // source.
    img->pixels.assign(16, 255);
    return app::janela::Imagem(img);
  });
  montar("Chave { objectName: 'chave'; x: 20; y: 20; sob_ponteiro: true }");
  QQuickItem* chave = item("chave");
  EXPECT_EQ(parte(chave, "chave_parte"), nullptr);  // brilho off: never a halo
  chave->setProperty("brilho", true);
  QQuickItem* halo = parte(chave, "chave_parte");
  ASSERT_NE(halo, nullptr);
  EXPECT_EQ(halo->opacity(), 0);
  EXPECT_FALSE(halo->property("source").toUrl().isEmpty());
  // The halo exists as soon as its condition holds but starts at opacity 0, so the fade needs
  // clock time. By 170 ms it must be complete.
  relogio.avancar(170);
  EXPECT_EQ(halo->opacity(), 1);
  ASSERT_FALSE(pedidos.empty());
  // The last request is the one compared, so earlier ones with other arguments would not fail the
  // test. The third argument, 11, is half of the second, 22, which gives fully rounded ends.
  EXPECT_EQ(pedidos.back(), std::make_tuple(40, 22, 11, 8, false));
  // It goes at once, and a new one fades in again from 0.
  chave->setProperty("sob_ponteiro", false);
  EXPECT_EQ(parte(chave, "chave_parte"), nullptr);
  chave->setProperty("sob_ponteiro", true);
  QQuickItem* outro = parte(chave, "chave_parte");
  ASSERT_NE(outro, nullptr);
  EXPECT_EQ(outro->opacity(), 0);
}

// The halo is created before any function is registered, so its source begins empty. Registering
// one must make the existing binding run again by itself: no property of the switch changes
// between the two checks.
TEST_F(Componente, RegistrarFuncaoDeImagemReavaliaVinculos) {
  montar("Chave { objectName: 'chave'; brilho: true; sob_ponteiro: true }");
  QQuickItem* halo = parte(item("chave"), "chave_parte");
  ASSERT_NE(halo, nullptr);
  EXPECT_TRUE(halo->property("source").toUrl().isEmpty());  // no handler yet
  globais.chamadas->registrar_cartao_arredondado([](int, int, int, int, bool) {
    auto img = std::make_shared<ImagemRgba>();
    img->largura = img->altura = 1;
    img->pixels.assign(4, 255);
    return app::janela::Imagem(img);
  });
  EXPECT_FALSE(halo->property("source").toUrl().isEmpty());
}

TEST_F(Componente, GestosDoKnob) {
  // The MouseArea lies beneath the control (z -1) and writes "pagina;" for each wheel turn that
  // reaches it. That is how the test tells a turn the control took from one it let through.
  montar(
      "ControleVolume { objectName: 'cv'; x: 0; y: 0; width: 100; height: 100\n"
      "  onGirar: function (d) { w.registro += 'girar ' + d.x + ' ' + d.y + ';' }\n"
      "  onRolar: function (d) { w.registro += 'rolar ' + d + ';' } }\n"
      "MouseArea { anchors.fill: parent; z: -1; onWheel: w.registro += 'pagina;' }");
  teste::mouse(*janela, QEvent::MouseButtonPress, {50, 50});
  // `girar` carries the pointer's offset from the control's centre, here (50, 50), so a press
  // there reports 0 0.
  EXPECT_EQ(registro(), "girar 0 0;");
  limpar();
  // A drag is filtered by where it points. (51, 52) is 1 right and 2 down of the centre, too close
  // to give a direction, and (50, 90) is 40 straight down, in the bottom quarter. Neither is
  // reported, while (90, 50) further on gives "girar 40 0;".
  teste::mouse(*janela, QEvent::MouseMove, {51, 52}, Qt::LeftButton);  // dead centre
  teste::mouse(*janela, QEvent::MouseMove, {50, 90}, Qt::LeftButton);  // bottom quarter
  EXPECT_EQ(registro(), "");
  teste::mouse(*janela, QEvent::MouseMove, {90, 50}, Qt::LeftButton);
  EXPECT_EQ(registro(), "girar 40 0;");
  teste::mouse(*janela, QEvent::MouseButtonRelease, {90, 50});
  limpar();
  // A corner of the box lies outside 1.25 r.
  teste::clicar(*janela, {2, 2});
  EXPECT_EQ(registro(), "");
  // The wheel is always taken by the control.
  EXPECT_TRUE(teste::rolar(*janela, {50, 50}, -120));
  EXPECT_EQ(registro(), "rolar -120;");
  // This point lies outside the 100 x 100 control, so the turn goes to the area beneath. It also
  // proves that the area does record turns, which gives meaning to its silence in the check
  // before.
  teste::rolar(*janela, {300, 200}, 120);
  EXPECT_EQ(registro(), "rolar -120;pagina;");
}

TEST_F(Componente, PartesDoControleDeVolume) {
  montar("ControleVolume { objectName: 'cv'; width: 100; height: 100; tamanho_texto_botao: 17 }");
  QQuickItem* cv = item("cv");
  ASSERT_NE(cv, nullptr);
  // A negative `valor` means there is no value, so a dash replaces the number, while 0 still
  // counts as a value and shows one. The mute text depends on `mudo` alone and can appear with
  // either.
  struct {
    int valor;
    bool mudo;
    bool numero, traco, mudo_visivel;
  } casos[] = {{0, false, true, false, false},
               {-1, false, false, true, false},
               {-1, true, false, true, true},
               {55, true, true, false, true}};
  for (const auto& c : casos) {
    cv->setProperty("valor", c.valor);
    cv->setProperty("mudo", c.mudo);
    EXPECT_EQ(parte(cv, "controle_volume_valor") != nullptr, c.numero) << c.valor;
    EXPECT_EQ(parte(cv, "controle_volume_vazio") != nullptr, c.traco) << c.valor;
    EXPECT_EQ(parte(cv, "controle_volume_mudo") != nullptr, c.mudo_visivel) << c.valor;
  }
  // Muted with a value: the number is lifted by 0.26 S, "MUDO" sits 0.54 S - 12 below the centre.
  const double s = 17;
  // The loop ends on its last case, 55 and muted, and these positions depend on that state. With S
  // = 17 the number sits at 50 - 17 - 4.42 = 28.58 and the mute text at 50 + 9.18 - 12 = 47.18.
  EXPECT_NEAR(achar(cv, QLatin1String("controle_volume_valor"))->y(), 50 - s - 0.26 * s, 1e-9);
  EXPECT_NEAR(achar(cv, QLatin1String("controle_volume_mudo"))->y(), 50 + 0.54 * s - 12, 1e-9);
  cv->setProperty("valor", -1);
  // Still muted, but now without a value: the dash is lifted by 0.23 S instead of 0.26 S, so it
  // sits at 50 - 17 - 3.91 = 29.09.
  EXPECT_NEAR(achar(cv, QLatin1String("controle_volume_vazio"))->y(), 50 - s - 0.23 * s, 1e-9);
  EXPECT_NE(parte(cv, "controle_volume_botao_a"), nullptr);
  EXPECT_EQ(parte(cv, "controle_volume_deslizante_a"), nullptr);
}

// The number and "%" are placed as soon as the value changes, not when the
// next frame lays them out (which would ask for one more frame): centred as
// one block, one pixel apart.
TEST_F(Componente, NumeroDoControleDeVolumeSemEsperarQuadro) {
  montar("ControleVolume { objectName: 'cv'; width: 100; height: 100; valor: 5; tamanho_texto_botao: 17 }");
  QQuickItem* cv = item("cv");
  ASSERT_NE(cv, nullptr);
  QQuickItem* valor = parte(cv, "controle_volume_valor");
  ASSERT_TRUE(valor && valor->childItems().size() == 1);
  QQuickItem* bloco = valor->childItems()[0];
  ASSERT_EQ(bloco->childItems().size(), 2);
  QQuickItem* numero = bloco->childItems()[0];
  QQuickItem* simbolo = bloco->childItems()[1];
  // Each value in the loop has a different number of digits from the one before (5, 100, 7, 42),
  // so the width has to change each time. An unchanged width means the text was not measured
  // again.
  double largura_antes = numero->width();
  for (int v : {100, 7, 42}) {
    // The clock is not advanced between this write and the checks, so the layout must already be
    // right when setProperty returns.
    cv->setProperty("valor", v);
    ASSERT_EQ(numero->property("text").toString(), QString::number(v));
    EXPECT_NE(numero->width(), largura_antes) << v;
    largura_antes = numero->width();
    const double largura = numero->width() + 1 + simbolo->width();
    // The block is the number, a one pixel gap and the symbol. Centred in 100, its left edge is at
    // (100 - largura) / 2: a block 40 wide would start at 30. The tolerance allows for rounding to
    // a whole pixel.
    EXPECT_NEAR(bloco->x() + numero->x(), (100 - largura) / 2, 0.5) << v;
    EXPECT_DOUBLE_EQ(simbolo->x() - numero->x(), numero->width() + 1) << v;
  }
}

TEST_F(Componente, GestoDoDeslizante) {
  // The style is set before mounting, so the control is created as a slider and the knob parts
  // checked below must be absent from the start.
  globais.aparencia->definir_estilo_deslizante(true);
  montar(
      "ControleVolume { objectName: 'cv'; x: 0; y: 0; width: 240; height: 240\n"
      "  onDeslizar: function (f) { w.registro += 'deslizar ' + f.toFixed(3) + ';' }\n"
      "  onGirar: w.registro += 'girar;' }");
  QQuickItem* cv = item("cv");
  // The touch area follows the picture's size, so the 20 x 200 picture has to be set before the
  // geometry is read.
  cv->setProperty("imagem", imagem(20, 200));
  relogio.avancar(10);
  EXPECT_EQ(parte(cv, "controle_volume_botao_a"), nullptr);
  EXPECT_EQ(parte(cv, "controle_volume_botao_b"), nullptr);
  QQuickItem* toque = achar(cv, QLatin1String("controle_volume_deslizante_b"));
  ASSERT_NE(toque, nullptr);
  // Centred: the picture spans x 110..130, y 20..220; margin 0.065 * 200 + 1 = 14.
  EXPECT_EQ(toque->x(), 110);
  EXPECT_EQ(toque->y(), 20);
  EXPECT_EQ(toque->width(), 20);
  EXPECT_EQ(toque->height(), 200);
  teste::mouse(*janela, QEvent::MouseButtonPress, {120, 20 + 10});  // on the top margin
  teste::mouse(*janela, QEvent::MouseMove, {120, 20 + 100}, Qt::LeftButton);
  teste::mouse(*janela, QEvent::MouseMove, {120, 20 + 199}, Qt::LeftButton);
  teste::mouse(*janela, QEvent::MouseButtonRelease, {120, 20 + 199});
  // The fraction runs from 1 at the top to 0 at the bottom, between the two 14 pixel margins. The
  // press is 10 down, inside the margin, and gives 1. The middle is 100 down: 1 - (100 - 14) /
  // (200 - 28) = 0.5. The last move is 199 down, past 186, and gives 0. The release adds no entry.
  EXPECT_EQ(registro(), "deslizar 1.000;deslizar 0.500;deslizar 0.000;");
  limpar();
  teste::clicar(*janela, {20, 120});  // beside the picture: nothing
  EXPECT_EQ(registro(), "");
  // Back to the knob: the parts swap at once.
  globais.aparencia->definir_estilo_deslizante(false);
  EXPECT_NE(parte(cv, "controle_volume_botao_a"), nullptr);
  EXPECT_EQ(parte(cv, "controle_volume_deslizante_b"), nullptr);
}

TEST_F(Componente, RealcePressionadoAnima) {
  montar("RealcePressionado { objectName: 'r'; width: 50; height: 20 }");
  QQuickItem* r = item("r");
  const auto cor = [&] { return r->property("color").value<QColor>(); };
  // `border` is a grouped property, so its width is read through the QObject it exposes.
  const auto borda = [&] { return r->property("border").value<QObject*>()->property("width").toDouble(); };
  EXPECT_EQ(cor().alpha(), 0);
  EXPECT_EQ(borda(), 0);
  r->setProperty("pressionado", true);
  // Half of the 0x48 alpha is 0x24 and half of the border is 1. Being above both and still below
  // the ends at 55 ms shows the curve and that it has not finished. Another 60 ms must land
  // exactly on the final values.
  relogio.avancar(55);
  EXPECT_GT(cor().alpha(), 0x24);  // ease-out: past half way at half time
  EXPECT_LT(cor().alpha(), 0x48);
  EXPECT_GT(borda(), 1);
  EXPECT_LT(borda(), 2);
  relogio.avancar(60);
  EXPECT_EQ(cor(), QColor(0, 0, 0, 0x48));
  EXPECT_EQ(borda(), 2);
  r->setProperty("pressionado", false);
  relogio.avancar(120);
  EXPECT_EQ(cor().alpha(), 0);
  EXPECT_EQ(borda(), 0);
}

TEST_F(Componente, ImagemSurgindoEmCentoESessentaMs) {
  montar("ImagemSurgindo { objectName: 'i'; width: 10; height: 10 }");
  QQuickItem* i = item("i");
  // The fade starts at creation, so the 10 ms spent by montar may already count: 10 / 160 is about
  // 0.06, under the 0.1 limit. After 80 more it is at most 90 / 160 = 0.56, inside the tolerance
  // around 0.5.
  EXPECT_LT(i->opacity(), 0.1);
  relogio.avancar(80);
  EXPECT_NEAR(i->opacity(), 0.5, 0.1);  // linear
  relogio.avancar(90);
  EXPECT_EQ(i->opacity(), 1);
}

TEST_F(Componente, VariantesDaEtiqueta) {
  montar("Etiqueta { objectName: 'e'; width: 8; height: 8 }");
  QQuickItem* e = item("e");
  struct {
    int variante;
    QColor fundo;
    // Variant 2 is an outline: transparent fill with a 1.2 border. Variant 5 expects the same look
    // as 0, so a number past the named colours falls back to the neutral one.
    double borda;
  } casos[] = {{0, QColor(0x8b, 0x8d, 0xa6), 0}, {1, QColor(0x5c, 0xc9, 0x8a), 0}, {2, QColor(0, 0, 0, 0), 1.2},
               {3, QColor(0xe0, 0xa8, 0x4a), 0}, {4, QColor(0xff, 0x6b, 0x81), 0}, {5, QColor(0x8b, 0x8d, 0xa6), 0}};
  for (const auto& c : casos) {
    e->setProperty("variante", c.variante);
    EXPECT_EQ(e->property("color").value<QColor>().rgba(), c.fundo.rgba()) << c.variante;
    EXPECT_EQ(e->property("border").value<QObject*>()->property("width").toDouble(), c.borda) << c.variante;
  }
}

TEST_F(Componente, AreaCliqueSoBotaoEsquerdoEHabilitada) {
  montar("AreaClique { objectName: 'a'; width: 100; height: 100; onPressionado: w.registro += 'p;' }");
  teste::mouse(*janela, QEvent::MouseButtonPress, {50, 50});
  teste::mouse(*janela, QEvent::MouseButtonRelease, {50, 50});
  teste::clicar(*janela, {50, 50}, Qt::RightButton);
  // Two clicks leave one entry: the left press raised it and the right button did not.
  EXPECT_EQ(registro(), "p;");
  item("a")->setProperty("habilitado", false);
  teste::clicar(*janela, {50, 50});
  EXPECT_EQ(registro(), "p;");
}

TEST_F(Componente, ControlesDeMidia) {
  montar("ControlesMidia { objectName: 'm'; onAcionar: function (c) { w.registro += c + ';' } }");
  for (bool tocando : {false, true}) {
    item("m")->setProperty("tocando", tocando);
    limpar();
    // Seven clicks sweep the row from left to right but three actions are expected, so the other
    // points must raise nothing. The middle action is "tocar" in both states, which leaves it to
    // the receiver to decide between playing and pausing.
    for (double x : {1.0, 20.0, 40.0, 60.0, 83.0, 100.0, 122.0}) teste::clicar(*janela, {x, 21});
    EXPECT_EQ(registro(), "anterior;tocar;proxima;") << tocando;
  }
}

TEST_F(Componente, BotaoIconeAcendeSobOPonteiro) {
  montar(
      "BotaoIcone { objectName: 'b'; x: 100; y: 100; width: 46; height: 43; glifo: '\\ue8bb';"
      " cor_fundo_sobre: '#e8455b'; onClicado: w.registro += 'c;' }");
  QQuickItem* b = item("b");
  // The first child is the background, transparent at rest. Its colour is read straight after each
  // pointer move without advancing the clock, so the change must be immediate.
  QQuickItem* fundo = b->childItems().at(0);
  EXPECT_EQ(fundo->property("color").value<QColor>().alpha(), 0);
  teste::pairar(*janela, {120, 120});
  EXPECT_EQ(fundo->property("color").value<QColor>(), QColor(0xe8, 0x45, 0x5b));
  teste::clicar(*janela, {120, 120});
  EXPECT_EQ(registro(), "c;");
  teste::pairar(*janela, {300, 250});
  EXPECT_EQ(fundo->property("color").value<QColor>().alpha(), 0);
}

TEST_F(Componente, IconeAlvoSegueTemIcone) {
  montar("IconeAlvo { objectName: 'a'; linha: ({ tem_icone: false, glifo: '\\ue767' }) }");
  QQuickItem* a = item("a");
  EXPECT_NE(parte(a, "icone_alvo_letra"), nullptr);
  EXPECT_EQ(parte(a, "icone_alvo_imagem"), nullptr);
  // The whole `linha` map is replaced, as a row from the model would be; the two parts must swap
  // on that single change, with one of them present at a time.
  a->setProperty("linha", QVariantMap{{"tem_icone", true}, {"icone", imagem(24, 24)}});
  EXPECT_EQ(parte(a, "icone_alvo_letra"), nullptr);
  EXPECT_NE(parte(a, "icone_alvo_imagem"), nullptr);
}

TEST_F(Componente, FundoDePainelSegueOTema) {
  montar(
      "FundoPainel { objectName: 'f'; x: 700; y: 42; width: 300; height: 200; largura_janela: 1040;"
      " altura_janela: 684; x_na_janela: 700; y_na_janela: 42 }");
  QQuickItem* f = item("f");
  QQuickItem* arte = achar(f, QLatin1String("fundo_painel_arte"));
  ASSERT_NE(arte, nullptr);
  // The art is as wide as the window and shifted back by the panel's own position, 700 and 42, so
  // that its origin falls on the window's corner. Panels at different places thus show matching
  // pieces of one picture.
  EXPECT_EQ(arte->x(), -700);
  EXPECT_EQ(arte->y(), -42);
  EXPECT_EQ(arte->width(), 1040);
  EXPECT_NE(parte(f, "fundo_painel_arte"), nullptr);
  EXPECT_NE(parte(f, "fundo_painel_liso"), nullptr);
  // Leaving the default theme removes both layers at once, and the panel's own flat colour takes
  // over.
  globais.aparencia->definir_tema_padrao(false);
  EXPECT_EQ(parte(f, "fundo_painel_arte"), nullptr);
  EXPECT_EQ(parte(f, "fundo_painel_liso"), nullptr);
  EXPECT_EQ(f->property("color").value<QColor>(), QColor(0x1d, 0x1b, 0x44));
}

TEST_F(Componente, PosicaoPopupEscritaPelaMarcacao) {
  montar(
      "Item { Component.onCompleted: { PosicaoPopup.x = 12; PosicaoPopup.y = 34; PosicaoPopup.largura = 200;"
      " PosicaoPopup.altura = 34 } }");
  // The markup writes to PosicaoPopup and the values are read from the object in `globais`, which
  // proves that both sides share one instance.
  EXPECT_EQ(globais.posicao_popup->x(), 12);
  EXPECT_EQ(globais.posicao_popup->y(), 34);
  EXPECT_EQ(globais.posicao_popup->largura(), 200);
  EXPECT_EQ(globais.posicao_popup->altura(), 34);
}

TEST_F(Componente, CapturaDosComponentes) {
  montar(
      "Rectangle { anchors.fill: parent; color: Aparencia.cor_fundo_janela }\n"
      "Chave { x: 20; y: 20 }\n"
      "Chave { x: 80; y: 20; ligado: true }\n"
      "Etiqueta { x: 140; y: 27; width: 8; height: 8; variante: 1 }\n"
      "Etiqueta { x: 160; y: 27; width: 8; height: 8; variante: 3 }\n"
      "Etiqueta { x: 180; y: 24; width: 30; height: 14; variante: 2 }\n"
      "ControlesMidia { x: 230; y: 10 }\n"
      "ControleVolume { x: 20; y: 70; width: 100; height: 100; valor: 42; tamanho_texto_botao: 17 }\n"
      "ControleVolume { x: 140; y: 70; width: 100; height: 100; valor: -1; mudo: true; tamanho_texto_botao: 17 }\n"
      "ControleVolume { x: 260; y: 70; width: 100; height: 100; valor: 7; mudo: true; ativo: false; "
      "tamanho_texto_botao: 17 }\n"
      "IconeAlvo { x: 20; y: 200; linha: ({ tem_icone: false, glifo: '\\ue767' }) }\n"
      "IconeAlvo { x: 60; y: 200; tamanho: 22; linha: ({ tem_icone: false, glifo: '\\ue720' }) }\n"
      "BotaoIcone { x: 100; y: 195; width: 36; height: 34; glifo: '\\uea8f' }\n"
      "FundoPainel { x: 160; y: 190; width: 200; height: 90; largura_janela: 400; altura_janela: 300;"
      " x_na_janela: 160; y_na_janela: 190 }");
  // The switch transitions tested above need 180 ms at most, so 200 ms lets them settle before the
  // frame is taken.
  relogio.avancar(200);
  const QImage quadro = janela->grabWindow();
  ASSERT_FALSE(quadro.isNull());
  // The picture is there to be looked at; no check reads it back.
  quadro.save(QStringLiteral("/tmp/pravex_componentes.png"));
  // The switch that is on shows the gradient, the one that is off its plain track.
  const QColor ligado = quadro.pixelColor(80 + 8, 20 + 11);
  EXPECT_GT(ligado.blue(), 200);
  // The samples avoid the knobs. The off knob rests at the left, x 4, so its track is read at 34;
  // the on knob rests at 21, so its gradient is read at 8.
  const QColor desligado = quadro.pixelColor(20 + 34, 20 + 11);
  EXPECT_LT(desligado.blue(), 120);
}

// The live meters' item: what is on screen is the provider's picture, pixel
// for pixel at the item's place, and each new URL replaces it.
TEST_F(Componente, ImagemDiretaMostraAImagemDoArmazem) {
  montar(
      "Rectangle { anchors.fill: parent; color: 'black' }\n"
      "ImagemDireta { objectName: 'direta'; x: 10; y: 20 }\n"
      "ImagemDireta { objectName: 'esticada'; x: 100; y: 20; width: 12; height: 8 }");
  // Gives each pixel its own colour, so a shifted or flipped picture cannot match: blue grows by
  // 40 per column and green by 60 per row. With the first base, pixel (2, 1) has blue 16 + 80 = 96
  // and green 60. Blue peaks at 216, so no column spills into green.
  auto quadro = [](uint32_t base) {
    QImage q(6, 4, QImage::Format_RGBA8888);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 6; ++x) q.setPixelColor(x, y, QColor::fromRgb(base + 40 * x + 60 * y * 0x100));
    // Half covered: shows blended over what lies behind.
    q.setPixelColor(5, 3, QColor(255, 0, 0, 128));
    return q;
  };
  QQuickItem* direta = item("direta");
  QQuickItem* esticada = item("esticada");
  ASSERT_TRUE(direta && esticada);
  const QImage primeira = quadro(0xff000010);
  const QString url = globais.armazem->guardar(QStringLiteral("teste.direta"), primeira);
  direta->setProperty("fonte", url);
  esticada->setProperty("fonte", url);
  relogio.avancar(20);
  EXPECT_EQ(direta->implicitWidth(), 6);
  EXPECT_EQ(direta->implicitHeight(), 4);
  QImage tela = janela->grabWindow().convertToFormat(QImage::Format_RGB32);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(tela.pixel(10 + x, 20 + y), primeira.pixel(x, y)) << x << "," << y;
  // This is picture pixel (5, 3), left out by the loop above, which stops at column 4. Red at
  // alpha 128 over black gives about 128. The next check reads column 16, the first one past the 6
  // pixel width, and must find the background.
  EXPECT_NEAR(qRed(tela.pixel(15, 23)), 128, 1);
  EXPECT_EQ(tela.pixel(16, 20), qRgb(0, 0, 0));
  // Sized by the markup, the picture fills the item.
  EXPECT_NE(tela.pixel(110, 26), qRgb(0, 0, 0));
  // The stretched item covers x 100 to 111, so 112 is the first column outside it.
  EXPECT_EQ(tela.pixel(112, 20), qRgb(0, 0, 0));

  const QImage segunda = quadro(0xff803000);
  direta->setProperty("fonte", globais.armazem->guardar(QStringLiteral("teste.direta"), segunda));
  relogio.avancar(20);
  tela = janela->grabWindow().convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(tela.pixel(12, 21), segunda.pixel(2, 1));

  // No picture, or a URL no provider answers: nothing shows and nothing fails.
  for (const char* fonte : {"", "image://ninguem/x/1"}) {
    // The second picture is on screen when the empty URL is set, so black on that pass means the
    // old picture was dropped and not merely kept from being updated.
    direta->setProperty("fonte", QString::fromLatin1(fonte));
    relogio.avancar(20);
    tela = janela->grabWindow().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(tela.pixel(12, 21), qRgb(0, 0, 0)) << fonte;
  }
}

// A live picture changed in place under its one URL: the items showing
// that URL, and only they, show the new one once told.
TEST_F(Componente, ImagemDiretaRecarregaAImagemViva) {
  montar(
      "Rectangle { anchors.fill: parent; color: 'black' }\n"
      "ImagemDireta { objectName: 'viva'; x: 10; y: 20 }\n"
      "ImagemDireta { objectName: 'outra'; x: 40; y: 20 }");
  QQuickItem* viva = item("viva");
  QQuickItem* outra = item("outra");
  ASSERT_TRUE(viva && outra);
  auto lisa = [](uint8_t r, uint8_t g, uint8_t b) {
    // A solid 4 x 3 picture: 12 pixels of four bytes each, in red, green, blue, alpha order.
    ImagemRgba i{std::vector<uint8_t>(4 * 3 * 4), 4, 3};
    for (size_t k = 0; k < 12; ++k) {
      i.pixels[k * 4] = r;
      i.pixels[k * 4 + 1] = g;
      i.pixels[k * 4 + 2] = b;
      i.pixels[k * 4 + 3] = 255;
    }
    return std::make_shared<const ImagemRgba>(std::move(i));
  };
  const QString url = globais.armazem->guardar_vivo(QStringLiteral("teste.viva"), lisa(200, 0, 0));
  viva->setProperty("fonte", url);
  outra->setProperty("fonte", globais.armazem->guardar_vivo(QStringLiteral("teste.outra"), lisa(0, 0, 200)));
  relogio.avancar(20);
  QImage tela = janela->grabWindow().convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(tela.pixel(11, 21), qRgb(200, 0, 0));

  // Storing under the same live key returns the same URL. Setting `fonte` to it again would change
  // nothing, which is why the items need the explicit recarregar call below.
  EXPECT_EQ(globais.armazem->guardar_vivo(QStringLiteral("teste.viva"), lisa(0, 200, 0)), url);
  relogio.avancar(20);
  tela = janela->grabWindow().convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(tela.pixel(11, 21), qRgb(200, 0, 0));  // not told yet
  app::janela::ImagemDireta::recarregar(url);
  relogio.avancar(20);
  tela = janela->grabWindow().convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(tela.pixel(11, 21), qRgb(0, 200, 0));
  // The other item shows a different URL and must keep its own picture through the reload.
  EXPECT_EQ(tela.pixel(41, 21), qRgb(0, 0, 200));
}

// A picture stored again under its key (the same one, or one with the same
// pixels) keeps the key's URL, so the markup does not reload it; any other
// picture, or one given as a QImage, gets a new URL.
TEST(ArmazemImagens, MesmaImagemMesmaUrl) {
  app::janela::ArmazemImagens armazem(QStringLiteral("teste"));
  const auto lisa = [](uint8_t v) {
    return std::make_shared<const ImagemRgba>(ImagemRgba{std::vector<uint8_t>(2 * 2 * 4, v), 2, 2});
  };
  const auto servida = [&](const QString& url) {
    return armazem.requestImage(url.mid(QStringLiteral("image://teste/").size()), nullptr, {});
  };
  const app::janela::Imagem a = lisa(10);
  const QString url = armazem.guardar(QStringLiteral("k"), a);
  ASSERT_TRUE(url.startsWith(QStringLiteral("image://teste/k/")));
  EXPECT_EQ(armazem.guardar(QStringLiteral("k"), a), url);
  // A separate object with the same bytes, so this passes by comparing pixels, where the line
  // before could pass by comparing pointers.
  EXPECT_EQ(armazem.guardar(QStringLiteral("k"), lisa(10)), url) << "equal pixels";
  EXPECT_EQ(servida(url), app::janela::para_qimage(*a));
  EXPECT_NE(armazem.guardar(QStringLiteral("outra"), a), url) << "another key";

  const QString nova = armazem.guardar(QStringLiteral("k"), lisa(20));
  EXPECT_NE(nova, url);
  EXPECT_EQ(servida(nova).pixelColor(0, 0).red(), 20);
  // The first picture comes back after another took its place. It must differ from the URL of the
  // picture it replaces, or the markup would go on showing the old one.
  EXPECT_NE(armazem.guardar(QStringLiteral("k"), a), nova) << "back to the first picture";
  const QString qimagem = armazem.guardar(QStringLiteral("k"), app::janela::para_qimage(*a));
  // The pixels equal those of the QImage just stored, yet the URL must change: a QImage entry is
  // not matched against later pictures.
  EXPECT_NE(armazem.guardar(QStringLiteral("k"), a), qimagem);
  // Storing a null picture gives an empty URL, which the markup reads as no picture, and a request
  // for the key's first URL then yields a null image.
  EXPECT_EQ(armazem.guardar(QStringLiteral("k"), app::janela::Imagem{}), QString());
  EXPECT_TRUE(servida(url).isNull());
}

TEST(PaletaSistema, PrimeiroPlanoSegueOEsquema) {
  app::janela::PaletaSistema p(nullptr);
  p.definir_esquema_cores(1);
  EXPECT_EQ(p.cor_primeiro_plano(), QColor(255, 255, 255));
  p.definir_esquema_cores(2);
  EXPECT_EQ(p.cor_primeiro_plano(), QColor(0, 0, 0, 0xe6));
  p.definir_esquema_cores(0);
  // Scheme 0 follows the application's palette, where a window colour with lightness under 128
  // counts as dark. The expected colour is worked out from that same palette, so the test holds on
  // a light or a dark desktop.
  const bool escuro = QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
  EXPECT_EQ(p.cor_primeiro_plano(), escuro ? QColor(255, 255, 255) : QColor(0, 0, 0, 0xe6));
}

}  // namespace
