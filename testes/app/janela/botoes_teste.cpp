// The pill button and the mute button: their layers by style and pointer
// state, their clicks, and the tinted outline drawn by the program.
#include <gtest/gtest.h>

#include <QQuickItem>

#include "app/graficos/chamadas.h"
#include "componente.h"

namespace {

// Registers the drawing functions before a test mounts its markup, so outlines can ask for their
// picture from the start. Expected colours are read from the appearance global by name, which
// keeps the tables free of theme values.
class Botao : public teste::Componente {
 protected:
  void SetUp() override { graficos::conectar_chamadas(*globais.chamadas); }
  QColor cor(const char* nome) const { return globais.aparencia->value(QLatin1String(nome)).value<QColor>(); }
  static QColor cor_de(QQuickItem* i) { return i->property("color").value<QColor>(); }
};

// Walks one pill through style and pointer together, since the layers depend on both: a muted pill
// ignores the pointer, and an accent pill has no outline but still gets its halo.
TEST_F(Botao, PilulaCamadasPorEstiloEPonteiro) {
  montar(
      "BotaoPilula { objectName: 'b'; x: 100; y: 100; width: 180; height: 34; texto: 'Permitir acesso'\n"
      "  onClicado: w.registro += 'clicado;' }");
  QQuickItem* b = item("b");
  ASSERT_NE(b, nullptr);
  // `base` and `contorno` are names of appearance colours; `acento` and `halo` tell whether that
  // layer exists at all. The style "qualquer" shows that an unknown name behaves as "normal".
  struct {
    const char* estilo;
    bool sobre;
    const char* base;
    const char* contorno;  // nullptr: no outline
    bool acento, halo;
    QColor rotulo;
  } casos[] = {
      {"normal", false, "cor_botao_fundo", "cor_botao_borda", false, false, cor("cor_texto")},
      {"normal", true, "cor_botao_destaque_fundo", "cor_botao_destaque_borda", false, true, cor("cor_texto")},
      {"qualquer", true, "cor_botao_destaque_fundo", "cor_botao_destaque_borda", false, true, cor("cor_texto")},
      {"mudo", false, "cor_botao_mudo_fundo", "cor_botao_mudo_borda", false, false, cor("cor_texto")},
      {"mudo", true, "cor_botao_mudo_fundo", "cor_botao_mudo_borda", false, false, cor("cor_texto")},
      {"destaque", false, "cor_botao_fundo", nullptr, true, false, QColor::fromRgba(0xfffffffe)},
      {"destaque", true, "cor_botao_fundo", nullptr, true, true, QColor::fromRgba(0xfffffffe)},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(std::string(c.estilo) + (c.sobre ? " sob o ponteiro" : ""));
    // The pill covers x 100 to 280 and y 100 to 134, so (150, 110) is inside and (10, 10) outside.
    teste::pairar(*janela, c.sobre ? QPointF(150, 110) : QPointF(10, 10));
    b->setProperty("estilo", QString::fromLatin1(c.estilo));
    // Longer than the 180 ms tint change, so the colours compared below are final ones.
    relogio.avancar(200);
    EXPECT_EQ(cor_de(item("base")), cor(c.base));
    QQuickItem* contorno = parte(b, "botao_contorno");
    EXPECT_EQ(contorno != nullptr, c.contorno != nullptr);
    if (contorno && c.contorno) {
      EXPECT_EQ(b->property("tinta_contorno").value<QColor>(), cor(c.contorno));
      // The picture is asked for in physical pixels, in the tint it shows.
      const QString url = contorno->property("source").toUrl().toString();
      // Width, height and radius (34 / 2 = 17), then the tint as alpha, red, green, blue in
      // hexadecimal; mid(1) drops the leading "#".
      EXPECT_TRUE(url.contains(QStringLiteral("/180/34/17/") + cor(c.contorno).name(QColor::HexArgb).mid(1)))
          << url.toStdString();
      EXPECT_EQ(contorno->property("status").toInt(), 1) << "Image.Ready";
    }
    EXPECT_EQ(parte(b, "botao_acento") != nullptr, c.acento);
    EXPECT_EQ(parte(b, "botao_halo") != nullptr, c.halo);
    QQuickItem* rotulo = parte(b, "botao_rotulo");
    ASSERT_NE(rotulo, nullptr);
    // The label's colour sits on its first child, not on the loaded item itself.
    EXPECT_EQ(cor_de(rotulo->childItems().at(0)), c.rotulo);
  }
  // A new scale factor asks for the outline at the new physical size.
  b->setProperty("estilo", QStringLiteral("normal"));
  // At zoom 2 the sizes in the URL double: 180, 34 and 17 become 360, 68 and 34. The item itself
  // is not resized.
  globais.escala->definir_zoom(2);
  EXPECT_TRUE(
      parte(b, "botao_contorno")->property("source").toUrl().toString().contains(QStringLiteral("/360/68/34/")));
}

// The window's pills are created before the program registers its drawing
// functions: until then the outline asks for no picture (a URL would only
// fail and log "Failed to get image from provider").
class BotaoSemChamadas : public teste::Componente {};

// Uses the fixture that registers nothing in its set-up, so the pill is created first.
TEST_F(BotaoSemChamadas, ContornoSoDepoisDeRegistrado) {
  montar("BotaoPilula { objectName: 'b'; x: 100; y: 100; width: 150; height: 30; texto: 'Mutar' }");
  QQuickItem* contorno = parte(item("b"), "botao_contorno");
  ASSERT_NE(contorno, nullptr);
  EXPECT_TRUE(contorno->property("source").toUrl().isEmpty());
  EXPECT_NE(contorno->property("status").toInt(), 3) << "Image.Error";
  // Registering must be enough for the existing outline to ask for its picture; the pill is
  // neither rebuilt nor touched.
  graficos::conectar_chamadas(*globais.chamadas);
  EXPECT_TRUE(contorno->property("source").toUrl().toString().contains(QStringLiteral("/150/30/15/")));
  EXPECT_EQ(contorno->property("status").toInt(), 1) << "Image.Ready";
}

// The clock stands still between advances, so the halo can be caught right after it is created,
// while it is still almost transparent.
TEST_F(Botao, PilulaHaloSurgeACadaEntradaEContornoAnima) {
  montar("BotaoPilula { objectName: 'b'; x: 100; y: 100; width: 96; height: 30; margem_halo: 8 }");
  QQuickItem* b = item("b");
  teste::pairar(*janela, {120, 110});
  QQuickItem* halo = parte(b, "botao_halo");
  ASSERT_NE(halo, nullptr);
  // A margin of 8 puts the halo 8 to the left and makes it 16 larger in both directions: 112 x 46.
  EXPECT_EQ(achar(b, QLatin1String("botao_halo"))->x(), -8);
  EXPECT_EQ(halo->width(), 96 + 16);
  EXPECT_EQ(halo->height(), 30 + 16);
  EXPECT_LT(halo->opacity(), 0.1);
  // Half way through the 180 ms tint change the colour lies between both ends.
  relogio.avancar(90);
  const QColor meio = b->property("tinta_contorno").value<QColor>();
  EXPECT_NE(meio, cor("cor_botao_borda"));
  EXPECT_NE(meio, cor("cor_botao_destaque_borda"));
  // 190 ms in total, past the end of the change.
  relogio.avancar(100);
  EXPECT_EQ(halo->opacity(), 1);
  // No time passes here, so the halo must be removed at once and not faded out. The next entry has
  // to start a new fade from near zero.
  teste::pairar(*janela, {10, 10});
  EXPECT_EQ(parte(b, "botao_halo"), nullptr) << "gone at once";
  teste::pairar(*janela, {120, 110});
  QQuickItem* de_novo = parte(b, "botao_halo");
  ASSERT_NE(de_novo, nullptr);
  EXPECT_LT(de_novo->opacity(), 0.1);
}

TEST_F(Botao, PilulaCliqueEPressao) {
  montar(
      "BotaoPilula { objectName: 'b'; x: 100; y: 100; width: 180; height: 34\n"
      "  onClicado: w.registro += 'clicado;' }");
  QQuickItem* b = item("b");
  EXPECT_EQ(parte(b, "botao_rotulo"), nullptr) << "empty text: no label";
  // The centre of the pill: 100 + 180 / 2 and 100 + 34 / 2.
  teste::clicar(*janela, {190, 117});
  EXPECT_EQ(registro(), "clicado;");
  // Clears the record, so that the empty string expected further down proves that no click came.
  limpar();
  // Pressed: the shade darkens; released outside: no click, the shade fades.
  QQuickItem* sombra = item("sombra");
  teste::mouse(*janela, QEvent::MouseButtonPress, {190, 117});
  relogio.avancar(120);
  // The value is read as alpha, red, green, blue: black at alpha 0x48, with a border at 0x30.
  EXPECT_EQ(cor_de(sombra), QColor::fromRgba(0x48000000));
  EXPECT_EQ(sombra->property("border").value<QObject*>()->property("width").toDouble(), 2);
  EXPECT_EQ(sombra->property("border").value<QObject*>()->property("color").value<QColor>(),
            QColor::fromRgba(0x30000000));
  // The move carries the left button as held, which makes it a drag out of the pill and not a
  // plain hover.
  teste::mouse(*janela, QEvent::MouseMove, {390, 290}, Qt::LeftButton);
  teste::mouse(*janela, QEvent::MouseButtonRelease, {390, 290});
  relogio.avancar(120);
  EXPECT_EQ(registro(), "");
  EXPECT_EQ(cor_de(sombra).alpha(), 0);
  // The right button over the same point must not count as a click.
  teste::clicar(*janela, {190, 117}, Qt::RightButton);
  EXPECT_EQ(registro(), "");
}

// The mute button wraps a pill and adds its own glyph and label, so the layers are looked up under
// the inner pill.
TEST_F(Botao, MudoGlifoRotuloEClique) {
  montar(
      "BotaoMudo { objectName: 'm'; x: 100; y: 100; width: 150; height: 40; texto: 'Mutar'\n"
      "  onClicado: w.registro += 'clicado;' }");
  QQuickItem* m = item("m");
  QQuickItem* pilula = item("pilula");
  // The muted style changes the glyph and gives it a fixed colour in place of the theme's accent;
  // the accent style changes neither, but drops the outline.
  struct {
    const char* estilo;
    QString glifo;
    QColor cor_glifo;
    bool contorno;
  } casos[] = {
      {"normal", QStringLiteral("\ue767"), cor("cor_destaque"), true},
      {"mudo", QStringLiteral("\ue74f"), QColor::fromRgba(0xffff6b81), true},
      {"destaque", QStringLiteral("\ue767"), cor("cor_destaque"), false},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.estilo);
    m->setProperty("estilo", QString::fromLatin1(c.estilo));
    QQuickItem* glifo = item("glifo");
    EXPECT_EQ(glifo->property("glifo").toString(), c.glifo);
    EXPECT_EQ(glifo->property("cor").value<QColor>(), c.cor_glifo);
    EXPECT_EQ(glifo->x(), 16);
    EXPECT_EQ(parte(pilula, "botao_contorno") != nullptr, c.contorno);
    QQuickItem* rotulo = item("rotulo");
    EXPECT_EQ(rotulo->x(), 10);
    EXPECT_EQ(rotulo->width(), 150);
    EXPECT_EQ(cor_de(rotulo), cor("cor_texto")) << "the label never takes the accent's white";
    // The label's height depends on the font and may be fractional, hence the tolerance.
    EXPECT_NEAR(rotulo->y(), (40 - rotulo->height()) / 2, 1e-9);
  }
  // The pointer stays on the button while the style changes: "mudo" must hide the halo, and
  // "normal" must bring it back without a new pointer move.
  teste::pairar(*janela, {150, 120});
  m->setProperty("estilo", QStringLiteral("mudo"));
  EXPECT_EQ(parte(pilula, "botao_halo"), nullptr);
  m->setProperty("estilo", QStringLiteral("normal"));
  ASSERT_NE(parte(pilula, "botao_halo"), nullptr);
  EXPECT_EQ(achar(pilula, QLatin1String("botao_halo"))->x(), -13);
  teste::clicar(*janela, {150, 120});
  EXPECT_EQ(registro(), "clicado;");
}

TEST_F(Botao, CapturaDosBotoes) {
  montar(
      "Rectangle { anchors.fill: parent; color: Aparencia.cor_fundo_janela }\n"
      "BotaoPilula { x: 20; y: 20; width: 180; height: 34; estilo: 'destaque'; texto: 'Permitir acesso' }\n"
      "BotaoPilula { x: 220; y: 22; width: 96; height: 30; tamanho_texto: 12; margem_halo: 8; texto: 'Rock' }\n"
      "BotaoPilula { x: 20; y: 80; width: 170; height: 34; estilo: 'mudo'; texto: 'Mudo' }\n"
      "BotaoMudo { x: 20; y: 140; width: 150; height: 40; texto: 'Mutar' }\n"
      "BotaoMudo { x: 200; y: 140; width: 150; height: 40; estilo: 'mudo'; texto: 'Mudo' }\n"
      "BotaoMudo { x: 20; y: 210; width: 120; height: 34; texto: 'Mutar' }\n"
      "Simbolo { x: 220; y: 210; text: '▾ ↺ › ✓'; font.pixelSize: 18; color: Aparencia.cor_texto }");
  // The first wait lets the markup settle; the one after the hover lets the tint of the pill under
  // the pointer, the one labelled Rock, reach its end.
  relogio.avancar(200);
  teste::pairar(*janela, {260, 37});
  relogio.avancar(200);
  const QImage quadro = janela->grabWindow();
  // A null frame would make the pixel checks below meaningless, so the test stops here.
  ASSERT_FALSE(quadro.isNull());
  quadro.save(QStringLiteral("/tmp/pravex_botoes.png"));
  // The accent face runs from blue to violet; the outline of the normal pill
  // is drawn in its hover tint at its top edge.
  EXPECT_GT(quadro.pixelColor(24, 37).blue(), 200);
  // The middle of that pill's top edge: 220 + 96 / 2 = 268, at y 22. The violet tint shows as blue
  // well above green.
  const QColor borda = quadro.pixelColor(268, 22);
  EXPECT_GT(borda.blue(), borda.green() + 40);
}

}  // namespace
