// The Microfone page, the choice list and the notifications panel in the
// real window, over the simulated machine and the program's own handlers.
#include <gtest/gtest.h>

#include <QKeyEvent>

#include "nucleo/audio/motor.h"
#include "nucleo/controlador/alertas.h"
#include "nucleo/controlador/tempo.h"
#include "nucleo/controlador/vista.h"
#include "programa.h"

namespace {

using apoio::Programa;
using apoio::rodar_eventos;
using json::Valor;
using plataforma::Fluxo;

// Windows endpoint ids: 0.0.1 marks an input, 0.0.0 an output as in the test without a microphone.
// The first must match the simulated machine's default microphone, because mic() looks it up by
// this id.
constexpr const char* mic_padrao = "{0.0.1.00000000}.{5b7c9d1e-2f3a-4b5c-9d6e-7f8091a2b3c4}";
constexpr const char* mic_usb = "{0.0.1.00000000}.{0e1f2a3b-4c5d-4e6f-8a9b-0c1d2e3f4a5b}";

// A missing item gives an empty string, so the comparison fails with a readable message instead of
// a crash.
QString texto(QQuickItem* i) { return i ? i->property("text").toString() : QString(); }

// sendEvent returns after the handler has run. What the handler does at once can be checked right
// away; what it queues needs avancar first.
void tecla(QQuickWindow& w, Qt::Key k, const QString& t) {
  QKeyEvent e(QEvent::KeyPress, k, Qt::NoModifier, t);
  QCoreApplication::sendEvent(&w, &e);
}

struct Microfone : Programa {
  // Without a description the simulated machine keeps its usual devices. The short advance after
  // navigating gives the page time to appear before items are looked up.
  explicit Microfone(const Valor* d = nullptr) : Programa(d) {
    raiz().navegar(2);
    avancar(50);
  }
  // Gives the simulated device itself, so a test can tell a change that reached the audio side
  // from one that only shows on the page.
  plataforma::simulada::DispositivoSimulado* mic(const char* id = mic_padrao) {
    return m.maquina().audio().dispositivo(id);
  }
  QString estado() { return texto(item("texto_estado")); }
  int ponto() { return item("ponto_estado")->property("variante").toInt(); }
  QQuickItem* botao() { return item("botao_mudo"); }
};

// ---- the Microfone page

TEST(PaginaMicrofone, MutarPeloBotaoEEstados) {
  Microfone p;
  ASSERT_NE(p.instancia("pagina_microfone"), nullptr);
  EXPECT_EQ(texto(p.item("nome_microfone")), QStringLiteral("Microfone (HyperX Cloud II)"));
  EXPECT_EQ(p.estado(), QStringLiteral("Microfone ativo"));
  EXPECT_EQ(p.ponto(), 1) << "green";
  EXPECT_EQ(p.botao()->property("texto").toString(), QStringLiteral("Mutar"));
  EXPECT_EQ(p.botao()->property("estilo").toString(), QStringLiteral("normal"));
  QQuickItem* volume = p.item("volume_microfone");
  EXPECT_EQ(volume->property("valor").toInt(), 75);
  EXPECT_TRUE(volume->property("ativo").toBool());
  // The right column is centred on c / 2 + 208 of the card: 586 at 1040 px.
  EXPECT_EQ(volume->x(), 756 / 2 + 88);
  // The knob's place. The slider style, tested further down, puts the same item at y 8.
  EXPECT_EQ(volume->y(), 40);
  p.capturar("pravex_microfone_ativo.png");

  // No time is advanced after the click: muting the device and refreshing the page both finish
  // inside it.
  teste::clicar(p.w(), p.centro(p.botao()));
  EXPECT_TRUE(p.mic()->mudo) << "the simulated microphone is muted";
  EXPECT_EQ(p.estado(), QStringLiteral("Microfone mudo"));
  EXPECT_EQ(p.ponto(), 0) << "grey";
  EXPECT_EQ(p.botao()->property("texto").toString(), QStringLiteral("Mudo"));
  EXPECT_EQ(p.botao()->property("estilo").toString(), QStringLiteral("mudo"));
  // mudo and ativo are separate properties. They are opposites here, but both are false when there
  // is no microphone.
  EXPECT_TRUE(volume->property("mudo").toBool());
  EXPECT_FALSE(volume->property("ativo").toBool());
  p.capturar("pravex_microfone_mudo.png");

  teste::clicar(p.w(), p.centro(p.botao()));
  EXPECT_FALSE(p.mic()->mudo);
  EXPECT_EQ(p.estado(), QStringLiteral("Microfone ativo"));

  // The listen switch only reports; the refresh turns it on.
  QQuickItem* chave = p.item("chave_ouvir");
  EXPECT_FALSE(chave->property("ligado").toBool());
  teste::clicar(p.w(), p.centro(chave));
  EXPECT_TRUE(p.mic()->ouvir);
  EXPECT_TRUE(chave->property("ligado").toBool());
}

TEST(PaginaMicrofone, KnobERodaMudamACaptacao) {
  Microfone p;
  QQuickItem* volume = p.item("volume_microfone");
  const QPointF centro = p.centro(volume);
  // Pressed straight left of the knob's centre: 21 of 127.
  teste::mouse(p.w(), QEvent::MouseButtonPress, centro + QPointF(-100, 0));
  teste::mouse(p.w(), QEvent::MouseButtonRelease, centro + QPointF(-100, 0));
  // The values fit a 270 degree sweep that starts at the lower left. Straight left is 45 / 270 of
  // 127, about 21.2, so 21; the top is 135 / 270, 63.5, so 64.
  EXPECT_NEAR(p.mic()->escalar, 21 / 127.0, 1e-4);
  // The label is a rounded percentage: 21 / 127 is 16.5 %, shown as 17.
  EXPECT_EQ(volume->property("valor").toInt(), 17);
  // Dragged up to the top: half way.
  teste::mouse(p.w(), QEvent::MouseButtonPress, centro + QPointF(-100, 0));
  // The left button is passed as held, since a move without it would be hovering and not a drag.
  teste::mouse(p.w(), QEvent::MouseMove, centro + QPointF(0, -100), Qt::LeftButton);
  teste::mouse(p.w(), QEvent::MouseButtonRelease, centro + QPointF(0, -100));
  EXPECT_NEAR(p.mic()->escalar, 64 / 127.0, 1e-4);
  // One wheel notch up raises it; the shell's smoothing walks the value.
  const float antes = p.mic()->escalar;
  EXPECT_TRUE(teste::rolar(p.w(), centro, 120));
  // The smoothing needs the event loop to run, and how far it gets is left open: the check only
  // asks that the value went up.
  rodar_eventos(400);
  EXPECT_GT(p.mic()->escalar, antes);
}

TEST(PaginaMicrofone, LinhaDoDispositivoAbreAListaETrocaOPadrao) {
  Microfone p;
  // Added after the window was built, so the list must read the devices when it opens.
  p.m.maquina().audio().adicionar(Fluxo::entrada, mic_usb, "Microfone USB");
  QQuickItem* linha = p.item("linha_dispositivo");
  teste::clicar(p.w(), p.centro(linha));
  // 101 is the kind set by this row; -1 means that no list is open.
  EXPECT_EQ(p.raiz().tipo_escolha(), 101);
  auto& pos = *p.janela->globais().posicao_popup;
  const QRectF r = p.caixa(linha);
  EXPECT_EQ(pos.x(), r.x());
  EXPECT_EQ(pos.y(), r.y());
  EXPECT_EQ(pos.largura(), 350);
  EXPECT_EQ(pos.altura(), 48);
  // Lets the opening slide finish; before that the frame would still be above its final y.
  p.avancar(150);
  QQuickItem* moldura = p.item("moldura_escolha");
  ASSERT_NE(moldura, nullptr);
  EXPECT_EQ(moldura->x(), r.x());
  EXPECT_EQ(moldura->y(), r.y() + 48 + 4) << "4 px under the row";
  EXPECT_EQ(moldura->width(), 350);
  EXPECT_EQ(moldura->height(), 26 + 28 + 28 + 10) << "the header and two microphones";
  p.capturar("pravex_microfone_lista.png");

  // The second entry: the USB microphone becomes the default input.
  const int passos = p.passos;
  teste::clicar(p.w(), moldura->mapToScene(QPointF(100, 1 + 4 + 26 + 28 + 14)));
  EXPECT_EQ(p.passos, passos + 1) << "one choice, one refresh";
  EXPECT_EQ(p.m.maquina().audio().padrao(Fluxo::entrada, plataforma::Papel::console), mic_usb);
  // The list closes after the click has been handled, so the event loop has to run before its
  // absence is checked.
  p.avancar(20);
  EXPECT_EQ(p.raiz().tipo_escolha(), -1);
  EXPECT_EQ(p.item("moldura_escolha"), nullptr);
  p.atualizar();
  EXPECT_EQ(texto(p.item("nome_microfone")), QStringLiteral("Microfone USB"));
}

TEST(PaginaMicrofone, SemMicrofoneEEstiloDeslizante) {
  // An output is kept and the input list is empty, so just the microphone is absent and not the
  // whole audio side.
  const Valor sem_mic{
      {"audio",
       {{"saida", Valor::array({{{"id", "{0.0.0.00000000}.{s}"}, {"nome", "Caixas"}, {"padrao", true}}})},
        {"entrada", Valor::array()}}}};
  Microfone p(&sem_mic);
  EXPECT_EQ(texto(p.item("nome_microfone")), QStringLiteral("Nenhum microfone encontrado"));
  EXPECT_EQ(p.estado(), QStringLiteral("Sem microfone"));
  EXPECT_EQ(p.ponto(), 0);
  QQuickItem* volume = p.item("volume_microfone");
  EXPECT_EQ(volume->property("valor").toInt(), -1) << "the control's dash";
  EXPECT_FALSE(volume->property("ativo").toBool());
  EXPECT_FALSE(volume->property("mudo").toBool());
  // Nothing is captured: the button reads muted.
  EXPECT_EQ(p.botao()->property("estilo").toString(), QStringLiteral("mudo"));
  EXPECT_EQ(p.botao()->property("texto").toString(), QStringLiteral("Mudo"));
  EXPECT_EQ(texto(p.item("texto_dica")), QStringLiteral("Arraste o círculo ou use a roda do mouse"));
  p.capturar("pravex_microfone_ausente.png");

  // Writing to the configuration does not notify the page; the refresh on the next line carries
  // the new style to it.
  p.c().config["estilo_volume"] = "deslizante";
  p.atualizar();
  EXPECT_EQ(volume->y(), 8);
  EXPECT_EQ(texto(p.item("texto_dica")), QStringLiteral("Arraste o deslizante ou use a roda do mouse"));
}

// ---- the choice list

struct Escolha : Programa {
  // `n` entries under one header, the second one chosen; the anchor and kind given.
  void abrir(int tipo, QRectF ancora, int n) {
    // An entry without a value is a header. The selectable ones get the values v0, v1 and so on,
    // so "v1" below marks the second.
    std::vector<app::vinculo::EntradaEscolha> e{{std::nullopt, "GRUPO"}};
    for (int i = 0; i < n; ++i) e.push_back({"v" + std::to_string(i), "Entrada " + std::to_string(i)});
    {
      // Both borrows end with this block, before the kind is set, because opening the list may
      // need the same state.
      auto c = ctx.estado->emprestar_mut();
      auto t = ctx.tela->emprestar_mut();
      app::vinculo::preencher_seletor(*t, controlador::configuracao(*c), controlador::motor(*c), std::move(e), "v1",
                                      false);
    }
    // The anchor has to be in place before the kind is set: setting the kind opens the list, which
    // is placed from the anchor.
    janela->globais().posicao_popup->definir(ancora.x(), ancora.y(), ancora.width(), ancora.height());
    raiz().definir_tipo_escolha(tipo);
    // Longer than the opening slide, so callers measure the frame at rest.
    avancar(150);
  }
  QQuickItem* moldura() { return item("moldura_escolha"); }
  QRectF caixa_moldura() { return caixa(moldura()); }
};

TEST(PainelEscolha, LugarPelaAncoraETipo) {
  // The frame goes 4 px under the anchor: 100 + 34 + 4 = 138. Kinds 1 and 3 are 250 px wide; kind
  // 3 lines up on the right, 300 + 160 - 250 = 210. The other kinds here take the anchor's width.
  // Near an edge the frame is pushed back to leave 4 px: 1040 - 420 - 4 = 616 across, 684 - 120 -
  // 4 = 560 down. A long list stops at 402, which is 400 visible plus the border.
  struct Caso {
    const char* nome;
    int tipo;
    QRectF ancora;
    int n;
    QRectF esperado;
  };
  // 1040 x 684; rows: 26 + 28 n.
  const Caso casos[] = {
      {"canal 2: 250, esquerda", 1, {300, 100, 160, 34}, 3, {300, 138, 250, 26 + 84 + 10}},
      {"canal 4: 250, direita", 3, {300, 100, 160, 34}, 3, {210, 138, 250, 120}},
      {"fontes: a largura da âncora", 102, {300, 100, 160, 34}, 3, {300, 138, 160, 120}},
      {"perto da borda direita", 100, {900, 100, 420, 46}, 3, {616, 150, 420, 120}},
      {"perto do fundo", 101, {252, 600, 350, 48}, 3, {252, 684 - 120 - 4, 350, 120}},
      {"lista longa", 101, {252, 60, 350, 48}, 40, {252, 112, 350, 402}},
  };
  // A new window for each case, so no scroll position or animation carries over.
  for (const auto& c : casos) {
    Escolha p;
    p.abrir(c.tipo, c.ancora, c.n);
    ASSERT_NE(p.moldura(), nullptr) << c.nome;
    EXPECT_EQ(p.caixa_moldura(), c.esperado) << c.nome;
  }
}

TEST(PainelEscolha, DesceOitoPixelsAoAbrir) {
  Escolha p;
  // Opens the list without the helper, which would wait until the slide was over. It starts 8 px
  // above its final place.
  p.janela->globais().posicao_popup->definir(300, 100, 160, 34);
  p.raiz().definir_tipo_escolha(1);
  EXPECT_EQ(p.moldura()->y(), 138 - 8);
  p.avancar(65);
  EXPECT_GT(p.moldura()->y(), 138 - 4) << "ease-out: past half way at half time";
  // With the 65 ms before, 145 ms in all, past the end of the slide.
  p.avancar(80);
  EXPECT_EQ(p.moldura()->y(), 138);
}

TEST(PainelEscolha, TeclasForaCabecalhoEEntrada) {
  Escolha p;
  // Counted before the first opening: neither opening, closing nor the ignored clicks may cause a
  // refresh.
  const int passos = p.passos;
  p.abrir(101, {252, 228, 350, 48}, 3);
  // Enter and Tab do nothing; Escape closes once its handler has returned.
  tecla(p.w(), Qt::Key_Return, QStringLiteral("\r"));
  tecla(p.w(), Qt::Key_Tab, QStringLiteral("\t"));
  p.avancar(20);
  EXPECT_EQ(p.raiz().tipo_escolha(), 101);
  tecla(p.w(), Qt::Key_Escape, QStringLiteral("\x1b"));
  // Still open right after the key, since the closing is queued; it happens during the advance
  // that follows.
  EXPECT_EQ(p.raiz().tipo_escolha(), 101);
  p.avancar(20);
  EXPECT_EQ(p.raiz().tipo_escolha(), -1);
  EXPECT_EQ(p.moldura(), nullptr);

  // Clicks on the header, on the border and below the last row stay inside.
  p.abrir(101, {252, 228, 350, 48}, 3);
  const QRectF m = p.caixa_moldura();
  // The points are the middle of the header, half a pixel into the left border, and the padding 3
  // px above the bottom edge. None is an entry, so nothing is chosen, and none is outside, so
  // nothing closes.
  for (QPointF dentro :
       {m.topLeft() + QPointF(60, 1 + 4 + 13), m.topLeft() + QPointF(0.5, 60), m.bottomLeft() + QPointF(60, -3)}) {
    teste::clicar(p.w(), dentro);
    p.avancar(20);
    EXPECT_EQ(p.raiz().tipo_escolha(), 101) << dentro.x() << "," << dentro.y();
  }
  EXPECT_EQ(p.passos, passos);
  // Outside: closed.
  teste::clicar(p.w(), {900, 600});
  p.avancar(20);
  EXPECT_EQ(p.raiz().tipo_escolha(), -1);
  EXPECT_EQ(p.passos, passos);
}

TEST(PainelEscolha, EntradasMarcadasERealce) {
  Escolha p;
  p.abrir(102, {252, 228, 350, 48}, 3);
  QQuickItem* conteudo = p.item("conteudo_escolha");
  ASSERT_NE(conteudo, nullptr);
  std::vector<QQuickItem*> linhas;
  // Rows are recognised by having a "selecionado" property; other children, such as the item that
  // creates the rows, lack it. The header has it too, which gives four rows for three entries.
  for (QQuickItem* f : conteudo->childItems())
    if (f->property("selecionado").isValid()) linhas.push_back(f);
  ASSERT_EQ(linhas.size(), 4u);
  // 4 px of padding come first, then the 26 px header, which puts the first entry at 30.
  EXPECT_EQ(linhas[0]->y(), 4);
  EXPECT_EQ(linhas[0]->height(), 26);
  EXPECT_EQ(linhas[1]->y(), 30);
  EXPECT_FALSE(linhas[0]->property("selecionado").toBool()) << "a header is never chosen";
  EXPECT_FALSE(linhas[1]->property("selecionado").toBool());
  EXPECT_TRUE(linhas[2]->property("selecionado").toBool()) << "v1";
  // The frame's width less 1 px of border on each side.
  EXPECT_EQ(linhas[2]->width(), 350 - 2);
  p.capturar("pravex_escolha.png");
}

TEST(PainelEscolha, RodaEAlcaNumaListaLonga) {
  Escolha p;
  p.abrir(101, {252, 60, 350, 48}, 40);  // 26 + 1120 px of rows: content 1154, visible 400
  QQuickItem* conteudo = p.item("conteudo_escolha");
  QQuickItem* alca = p.instancia("barra_rolagem_escolha");
  ASSERT_NE(alca, nullptr);
  // The thumb takes the same share of the track as the visible part of the content: 400 / 1154 of
  // 400 px, about 138.6.
  EXPECT_NEAR(alca->height(), 400.0 / 1154 * 400, 1e-9);
  const QPointF meio = p.caixa_moldura().center();
  EXPECT_TRUE(teste::rolar(p.w(), meio, -120));
  // One notch moves the list by one 28 px entry. Of the two notches back, the first reaches 0 and
  // the second must change nothing.
  EXPECT_EQ(conteudo->y(), -28);
  EXPECT_TRUE(teste::rolar(p.w(), meio, 120));
  EXPECT_TRUE(teste::rolar(p.w(), meio, 120));
  EXPECT_EQ(conteudo->y(), 0) << "never above the top";
  // Dragging the thumb 10 px moves the list 10 x content / visible.
  const QPointF pega = p.centro(alca);
  teste::mouse(p.w(), QEvent::MouseButtonPress, pega);
  teste::mouse(p.w(), QEvent::MouseMove, pega + QPointF(0, 10), Qt::LeftButton);
  teste::mouse(p.w(), QEvent::MouseButtonRelease, pega + QPointF(0, 10));
  // 10 px of thumb travel is 28.85 px of content. The position is not rounded to whole entries,
  // unlike with the wheel.
  EXPECT_NEAR(conteudo->y(), -10 * 1154.0 / 400, 1e-9);
  // Releasing the thumb counts neither as choosing an entry nor as a click outside.
  EXPECT_EQ(p.raiz().tipo_escolha(), 101);
  p.capturar("pravex_escolha_longa.png");
  // Entries leave room for the thumb; without the product theme there is none.
  QQuickItem* entrada = nullptr;
  // Keeps the last row, which is an entry; the first one would be the header.
  for (QQuickItem* f : conteudo->childItems())
    if (f->property("selecionado").isValid()) entrada = f;
  ASSERT_NE(entrada, nullptr);
  EXPECT_EQ(entrada->width(), 350 - 2 - 12);
  // Switched while the list is open: the thumb has to go and the same entry has to widen by 12 px
  // without being reopened.
  p.janela->global_aparencia().definir_tema_padrao(false);
  EXPECT_EQ(p.instancia("barra_rolagem_escolha"), nullptr);
  EXPECT_EQ(entrada->width(), 350 - 2);
}

// ---- the notifications panel

struct Notificacoes : Programa {
  // Puts the alert straight into the agenda, at the front, so the last one added is shown first.
  // The title doubles as the id and should therefore differ between the alerts of a test.
  void alerta(const char* tipo, const char* titulo, const char* texto, std::optional<std::string> acao = {}) {
    controlador::Alerta a;
    a.id = titulo;
    a.tipo = tipo;
    a.titulo = titulo;
    a.texto = texto;
    a.acao = std::move(acao);
    a.hora = controlador::agora_relogio(*c().sistema.relogio);
    c().agenda.alertas.insert(c().agenda.alertas.begin(), std::move(a));
  }
  void abrir() {
    // This handler also closes a panel that is open, so the helper should be called only while it
    // is closed.
    raiz().abrir_notificacoes();
    avancar(150);
  }
  QQuickItem* painel() { return instancia("painel_notificacoes"); }
  // Entries are the children with a "total" property. With the panel closed there is no content
  // item and the result is empty, not an error.
  std::vector<QQuickItem*> entradas() {
    std::vector<QQuickItem*> r;
    if (QQuickItem* c = item("conteudo_notificacoes"))
      for (QQuickItem* f : c->childItems())
        if (f->property("total").isValid()) r.push_back(f);
    return r;
  }
};

TEST(PainelNotificacoes, VazioFechaNoEscape) {
  Notificacoes p;
  p.abrir();
  ASSERT_NE(p.painel(), nullptr);
  // The empty layout is 138 px high and the border adds 1 px above and below.
  EXPECT_EQ(p.painel()->height(), 140);
  EXPECT_EQ(p.painel()->x(), 1040 - 624);
  EXPECT_EQ(p.painel()->y(), 42);
  EXPECT_NE(p.instancia("notificacoes_vazio"), nullptr);
  EXPECT_EQ(p.instancia("limpar_tudo"), nullptr);
  p.capturar("pravex_notificacoes_vazio.png");
  // A click inside does nothing; Enter neither; Escape closes.
  teste::clicar(p.w(), p.centro(p.painel()));
  tecla(p.w(), Qt::Key_Return, QStringLiteral("\r"));
  p.avancar(20);
  EXPECT_TRUE(p.raiz().notificacoes_abertas());
  tecla(p.w(), Qt::Key_Escape, QStringLiteral("\x1b"));
  p.avancar(20);
  EXPECT_FALSE(p.raiz().notificacoes_abertas());
  // Closing removes the panel from the window instead of just hiding it.
  EXPECT_EQ(p.painel(), nullptr);
}

TEST(PainelNotificacoes, UmaEntradaComAcaoENenhumaDivisoria) {
  Notificacoes p;
  p.alerta("sucesso", "Equalizador pronto", "Tudo certo.", "eq");
  p.abrir();
  const auto e = p.entradas();
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0]->y(), 60);
  // The entry ends at 157, so it is 97 px high: 18 px less than the layout with two message lines,
  // which ends at 175.
  EXPECT_EQ(e[0]->height(), 131 - 60 + 26) << "one title line, one message line, an action";
  EXPECT_EQ(p.instancia("notificacoes_vazio"), nullptr);
  EXPECT_NE(p.instancia("limpar_tudo"), nullptr);
  // The divider is reached through the "item" property of its holder; null there means it was
  // never created, not that it is invisible.
  EXPECT_EQ(Programa::por_id(e[0], QLatin1String("entrada_divisoria"))->property("item").value<QQuickItem*>(), nullptr)
      << "a single entry has no divider";
  EXPECT_EQ(Programa::por_nome(e[0], QLatin1String("ponto"))->property("color").value<QColor>(),
            p.janela->globais().aparencia->value(QStringLiteral("cor_sucesso")).value<QColor>());
  QQuickItem* acao = Programa::por_id(e[0], QLatin1String("entrada_acao"))->property("item").value<QQuickItem*>();
  ASSERT_NE(acao, nullptr);
  EXPECT_EQ(texto(acao), QStringLiteral("Abrir  ›"));
  p.capturar("pravex_notificacoes_uma.png");
  // A click on the entry's text runs its action once the handler returned.
  teste::clicar(p.w(), acao->mapToScene(QPointF(5, 5)));
  p.avancar(20);
  // The action "eq" closes the panel and goes to page 3.
  EXPECT_FALSE(p.raiz().notificacoes_abertas());
  EXPECT_EQ(p.raiz().pagina(), 3);
}

TEST(PainelNotificacoes, VariasLinhasQuebradasRodaELimparTudo) {
  Notificacoes p;
  const char* longo =
      "Uma mensagem comprida o bastante para ocupar mais de uma linha no painel de notificações do PRAVEX.";
  p.alerta("alerta", "Sem permissão", longo);
  p.alerta("atualizacao", "Uma atualização nova do PRAVEX está pronta para instalar agora", longo, "atualizar");
  // The capital letter is deliberate test data: kinds are compared with case, so this entry gets
  // the fallback colour and not the yellow of "alerta".
  p.alerta("Alerta", "Outro tipo", "Curta.");
  p.alerta("info", "Informação", longo, "mic");
  p.alerta("sucesso", "Pronto", longo, "eq");
  p.alerta("alerta", "Último", longo, "apps");
  p.abrir();
  const auto e = p.entradas();
  // The order is the reverse of the calls above: e[3] is "Outro tipo", e[4] the update and e[5]
  // "Sem permissão".
  ASSERT_EQ(e.size(), 6u);
  const QColor amarelo = QColor::fromRgba(0xffe0a84a);
  const QColor secundario =
      p.janela->globais().aparencia->value(QStringLiteral("cor_texto_secundario")).value<QColor>();
  // Newest first: "Último" (alerta), ..., "Outro tipo" ("Alerta" is another kind).
  EXPECT_EQ(Programa::por_nome(e[0], QLatin1String("ponto"))->property("color").value<QColor>(), amarelo);
  EXPECT_EQ(Programa::por_nome(e[3], QLatin1String("ponto"))->property("color").value<QColor>(), secundario);
  for (std::size_t i = 0; i < e.size(); ++i) {
    QQuickItem* div = Programa::por_id(e[i], QLatin1String("entrada_divisoria"))->property("item").value<QQuickItem*>();
    // Dividers stand between entries, so the last of the six has none. The next entry starts 4 px
    // below the end of the one before.
    EXPECT_EQ(div != nullptr, i + 1 < e.size()) << i;
    if (i + 1 < e.size()) {
      EXPECT_EQ(e[i + 1]->y(), e[i]->y() + e[i]->height() + 4) << i;
    }
  }
  // The wrapped title of the update takes two lines; its message starts below both.
  int linhas_titulo = 0;
  // Title lines are found by their 15 px font among the entry's children; the message lines use a
  // smaller one.
  for (QQuickItem* f : e[4]->childItems())
    if (f->property("font").value<QFont>().pixelSize() == 15 && f->y() >= 12) ++linhas_titulo;
  EXPECT_EQ(linhas_titulo, 2);
  const double altura = p.raiz().altura_notificacoes();
  // Stops the test if the content fits, because the height limit and the scroll positions below
  // mean something only with an overflow. The panel stays at 560 px plus 2 px of border.
  ASSERT_GT(altura, 560);
  EXPECT_EQ(p.painel()->height(), 562);
  p.capturar("pravex_notificacoes_varias.png");
  // The wheel scrolls 30 px a notch, down to the overflow and no further.
  QQuickItem* conteudo = p.item("conteudo_notificacoes");
  for (int i = 0; i < 100; ++i) teste::rolar(p.w(), p.centro(p.painel()), -120);
  // The content rests at y 1, just inside the border, and can rise by the overflow, altura - 560.
  // The 100 notches ask for 3000 px, far more than that, so the limit is what is measured.
  EXPECT_EQ(conteudo->y(), 1 - (altura - 560));
  teste::rolar(p.w(), p.centro(p.painel()), 120);
  EXPECT_EQ(conteudo->y(), 1 - (altura - 560) + 30);
  // "Limpar tudo" (back at the top) empties the alerts and closes; the next
  // opening is empty.
  for (int i = 0; i < 100; ++i) teste::rolar(p.w(), p.centro(p.painel()), 120);
  // The button scrolls with the content, so it has to be back in view before it can be clicked.
  EXPECT_EQ(conteudo->y(), 1);
  teste::clicar(p.w(), p.centro(p.instancia("limpar_tudo")));
  // The alerts are cleared by the click, but the panel closes only when the event loop runs.
  p.avancar(20);
  EXPECT_FALSE(p.raiz().notificacoes_abertas());
  EXPECT_TRUE(p.c().agenda.alertas.empty());
  p.abrir();
  EXPECT_NE(p.instancia("notificacoes_vazio"), nullptr);
}

}  // namespace
