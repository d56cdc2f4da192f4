#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QDir>
#include <QQmlContext>
#include <QQmlProperty>
#include <QQuickItem>
#include <cmath>

#include "apoio_ajustes.h"
#include "app/main/previa_widget.h"
#include "nucleo/ajustes/documentos.h"
#include "nucleo/controlador/vista.h"
#include "testes/app/vinculo/programa.h"

namespace {

using app::janela::JanelaPrincipal;

// The settings page in the real window driven by the program's handlers,
// with the hot-key capture reading a simulated keyboard on a timer the test
// fires.
class PaginaAjustes : public testing::Test {
 protected:
  void SetUp() override {
    // The capture reads both through the context when it runs.
    ctx.ajustes.teclas = teclas;
    ctx.ajustes.temporizador_captura = captura;
    abrir(0, 0);
  }

  QQuickWindow& w() { return janela->janela(); }
  app::janela::Raiz& raiz() { return janela->raiz(); }
  controlador::Controlador& c() { return *ctx.estado->emprestar_mut(); }

  void passo() { (*ctx.atualizar)(); }
  // Shows the settings page on a tab and lets the selectors' ready delay pass.
  void abrir(int aba, int subaba) {
    raiz().definir_aba_ajustes(aba);
    raiz().definir_subaba_letra(subaba);
    raiz().definir_pagina(4);
    passo();
    esperar();
  }
  void esperar(int ms = 80) {
    apoio::rodar_eventos(ms);
    relogio.avancar(ms);
  }

  QQuickItem* pagina() {
    auto* l = achar(w().contentItem(), "pagina_configuracoes", true);
    return l ? l->property("item").value<QQuickItem*>() : nullptr;
  }
  // The first item below `i` named `nome` by id (ids) or object name.
  static QQuickItem* achar(QQuickItem* i, const QString& nome, bool por_id = false) {
    if (!i) return nullptr;
    if (por_id) {
      if (QQmlContext* ctx = qmlContext(i); ctx && ctx->nameForObject(i) == nome) return i;
    } else if (i->objectName() == nome) {
      return i;
    }
    for (QQuickItem* f : i->childItems())
      if (QQuickItem* r = achar(f, nome, por_id)) return r;
    return nullptr;
  }
  static void todos(QQuickItem* i, const QString& prefixo, std::vector<QQuickItem*>& saida) {
    if (i->objectName().startsWith(prefixo)) saida.push_back(i);
    for (QQuickItem* f : i->childItems()) todos(f, prefixo, saida);
  }
  QQuickItem* linha(const QString& chave) { return achar(pagina(), "linha:" + chave); }
  // The instance a row's part Loader holds.
  QQuickItem* parte(QQuickItem* linha, const char* nome) {
    QQuickItem* l = achar(linha, QString::fromLatin1(nome));
    return l ? l->property("item").value<QQuickItem*>() : nullptr;
  }
  QPointF centro(QQuickItem* i) { return i->mapToScene(QPointF(i->width() / 2, i->height() / 2)); }
  QPointF em(QQuickItem* i, double x, double y) { return i->mapToScene(QPointF(x, y)); }
  void clicar(QPointF p) {
    teste::pairar(w(), p);
    teste::clicar(w(), p);
    esperar(20);
  }
  double deslocamento() { return pagina()->property("deslocamento_rolagem").toDouble(); }
  // Scrolls so that `item` sits 150 px below the page's top.
  void mostrar(QQuickItem* item) {
    QQuickItem* area = achar(pagina(), "area_rolagem");
    QQuickItem* conteudo = area->property("contentItem").value<QQuickItem*>();
    const double y = item->mapToItem(conteudo, QPointF(0, 0)).y();
    const double faixa = pagina()->property("altura_rolavel").toDouble() - area->height();
    QQmlProperty::write(pagina(), "deslocamento_rolagem", -std::clamp(y - 150, 0.0, std::max(faixa, 0.0)));
    esperar(20);
  }
  // The choice-list panel's entry showing `rotulo`, or nullptr.
  QQuickItem* entrada_escolha(const QString& rotulo) {
    std::vector<QQuickItem*> pilha{w().contentItem()};
    while (!pilha.empty()) {
      QQuickItem* i = pilha.back();
      pilha.pop_back();
      if (i->property("cabecalho").isValid() && i->property("lista").isValid()) {
        if (QObject* m = i->property("model").value<QObject*>(); m && m->property("rotulo").toString() == rotulo)
          return i;
      }
      for (QQuickItem* f : i->childItems()) pilha.push_back(f);
    }
    return nullptr;
  }
  QObject* registro(QQuickItem* linha) { return linha->property("linha").value<QObject*>(); }
  QVariant campo(QQuickItem* linha, const char* nome) { return QQmlProperty::read(registro(linha), nome); }
  json::Valor documento(const std::string& nome) {
    return json::ler(m.ler(std::string(apoio::pasta_dados) + "\\" + nome)).value_or(nullptr);
  }
  void salvar(const QString& nome) {
    const QImage quadro = janela->capturar();
    ASSERT_FALSE(quadro.isNull());
    quadro.save(QDir::temp().filePath(nome));
  }

  apoio::Programa programa;
  apoio::MaquinaTemporaria& m = programa.m;
  std::unique_ptr<JanelaPrincipal>& janela = programa.janela;
  apoio::JanelaGravadora& operacoes = programa.operacoes;
  app::vinculo::ContextoUi& ctx = programa.ctx;
  teste::RelogioAnimacao& relogio = programa.relogio_animacao;
  std::shared_ptr<plataforma::simulada::EstadoTeclasSimulado> teclas =
      std::make_shared<plataforma::simulada::EstadoTeclasSimulado>();
  std::shared_ptr<apoio::TemporizadorFalso> captura = std::make_shared<apoio::TemporizadorFalso>();
};

// Every tab and sub-tab, chosen by clicking the bars: the column shows one
// block per section, each block and row has its height, and each row shows
// the parts its record calls for.
TEST_F(PaginaAjustes, CadaAbaMostraSuasSecoes) {
  struct Caso {
    const char* aba;     // tab label
    const char* subaba;  // sub-tab label, or nullptr
    int aba_ajustes, subaba_letra;
    bool previa_widget, previa_letra;
    const char* captura;
  };
  const Caso casos[] = {
      {"Aparência", nullptr, 1, 0, false, false, "pravex_ajustes_aparencia.png"},
      {"Lyrics", "Modo View", 3, 0, false, false, "pravex_ajustes_modo_view.png"},
      {"Lyrics", "Widget", 3, 1, true, false, "pravex_ajustes_widget.png"},
      {"Lyrics", "Letra", 3, 2, false, true, "pravex_ajustes_letra.png"},
      {"Áudio", nullptr, 4, 2, false, false, "pravex_ajustes_audio.png"},
      {"Geral", nullptr, 0, 2, false, false, "pravex_ajustes_geral.png"},
  };
  const auto opcao = [&](const char* barra, const char* rotulo) -> QQuickItem* {
    QQuickItem* b = achar(pagina(), QString::fromLatin1(barra));
    if (!b) return nullptr;
    if (b->property("item").isValid()) b = b->property("item").value<QQuickItem*>();
    for (QQuickItem* f : b->childItems())
      for (QQuickItem* t : f->childItems())
        if (t->property("text").toString() == QString::fromUtf8(rotulo)) return f;
    return nullptr;
  };
  const double largura_conteudo = QQmlProperty::read(&w(), "largura_conteudo").toDouble();
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.captura);
    QQuickItem* botao_aba = opcao("abas", caso.aba);
    ASSERT_TRUE(botao_aba);
    clicar(centro(botao_aba));
    if (caso.subaba) {
      QQuickItem* botao_subaba = opcao("subabas", caso.subaba);
      ASSERT_TRUE(botao_subaba);
      clicar(centro(botao_subaba));
    }
    esperar(250);
    EXPECT_EQ(raiz().aba_ajustes(), caso.aba_ajustes);
    EXPECT_EQ(raiz().subaba_letra(), caso.subaba_letra);

    QQuickItem* p = pagina();
    QQuickItem* abas = achar(p, "abas");
    EXPECT_DOUBLE_EQ(abas->width(), largura_conteudo);
    EXPECT_EQ(achar(p, "subabas")->property("item").value<QQuickItem*>() != nullptr, caso.aba_ajustes == 3);
    EXPECT_EQ(achar(p, "coluna")->y(), caso.aba_ajustes == 3 ? 202 : 151);
    EXPECT_EQ(achar(p, "previa_widget")->property("item").value<QQuickItem*>() != nullptr, caso.previa_widget);
    EXPECT_EQ(achar(p, "previa_letra")->property("item").value<QQuickItem*>() != nullptr, caso.previa_letra);
    QQuickItem* nota = achar(p, "nota")->property("item").value<QQuickItem*>();
    EXPECT_EQ(nota != nullptr, !raiz().nota_ajustes().empty());
    if (nota) {
      EXPECT_DOUBLE_EQ(nota->width(), largura_conteudo - 40);
    }

    auto* secoes = QQmlProperty::read(&w(), "secoes_ajustes").value<QAbstractItemModel*>();
    ASSERT_TRUE(secoes);
    std::vector<QQuickItem*> linhas;
    todos(p, "linha:", linhas);
    size_t esperadas = 0;
    for (int s = 0; s < secoes->rowCount(); ++s) {
      auto* l = secoes->data(secoes->index(s, 0), secoes->roleNames().key("linhas")).value<QAbstractItemModel*>();
      esperadas += l ? static_cast<size_t>(l->rowCount()) : 0;
    }
    EXPECT_GT(esperadas, 0u);
    EXPECT_EQ(linhas.size(), esperadas);
    for (QQuickItem* l : linhas) {
      SCOPED_TRACE(l->objectName().toStdString());
      const QVariant registro = l->property("linha");
      const auto campo = [&](const char* nome) { return QQmlProperty::read(registro.value<QObject*>(), nome); };
      const int tipo = campo("tipo").toInt();
      const bool com_ajuda = !campo("ajuda").toString().isEmpty();
      const QQuickItem* ajuda = nullptr;
      for (QQuickItem* f : l->childItems())
        if (f->property("wrapMode").isValid() && f->property("text").toString() == campo("ajuda").toString()) ajuda = f;
      const double altura = com_ajuda ? std::max(std::floor(ajuda->implicitHeight()) + 43, 60.0) : 60;
      EXPECT_DOUBLE_EQ(l->height(), altura);
      EXPECT_DOUBLE_EQ(l->width(), largura_conteudo);
      EXPECT_EQ(achar(l, "divisoria", true)->property("item").value<QQuickItem*>() != nullptr,
                l->property("index").toInt() > 0);
      EXPECT_EQ(parte(l, "parte_restaurar") != nullptr, campo("alterado").toBool());
      EXPECT_EQ(parte(l, "parte_chave") != nullptr, tipo == 0 || tipo == 6);
      EXPECT_EQ(parte(l, "parte_escolha") != nullptr, tipo == 1);
      EXPECT_EQ(parte(l, "parte_deslizante") != nullptr, tipo == 3);
      EXPECT_EQ(parte(l, "parte_cores") != nullptr, tipo == 4 || tipo == 5);
      EXPECT_EQ(parte(l, "parte_dispositivo") != nullptr, tipo == 7);
      EXPECT_EQ(parte(l, "parte_botao") != nullptr, tipo == 2 || tipo == 6);
      EXPECT_EQ(parte(l, "parte_seta_fonte") != nullptr, campo("chave").toString() == "l:fonte_botao");
      if (QQuickItem* b = parte(l, "parte_botao")) {
        // Right-aligned 16 px in, or 56 px further left for the switch.
        EXPECT_DOUBLE_EQ(b->mapToItem(l, QPointF(b->width(), 0)).x(), largura_conteudo - 16 - (tipo == 6 ? 56 : 0));
        EXPECT_EQ(b->property("estilo").toString(), campo("destaque").toBool() ? "destaque" : "normal");
      }
      if (QQuickItem* e = parte(l, "parte_escolha")) {
        EXPECT_DOUBLE_EQ(e->mapToItem(l, QPointF(e->width(), 0)).x(), largura_conteudo - 16);
        EXPECT_DOUBLE_EQ(e->height(), 34);
      }
    }
    salvar(QString::fromLatin1(caso.captura));
  }
}

// A switch, a click anywhere on a switch row, an option of a choice row and
// a gradient swatch each store their value in config.json; the reset glyph
// shows while a value differs from its default and puts the default back.
TEST_F(PaginaAjustes, ChaveEscolhaECorGravamAConfiguracao) {
  abrir(1, 0);
  const auto config = [&](const char* chave) { return documento("config.json")[chave]; };

  QQuickItem* vu = linha("c:vu");
  ASSERT_TRUE(vu);
  EXPECT_FALSE(parte(vu, "parte_restaurar"));
  clicar(centro(parte(vu, "parte_chave")));
  EXPECT_EQ(config("vu"), false);
  EXPECT_FALSE(parte(vu, "parte_chave")->property("ligado").toBool());
  QQuickItem* restaurar = parte(vu, "parte_restaurar");
  ASSERT_TRUE(restaurar);
  // Just left of the switch's 70 px control, centred on the row.
  EXPECT_DOUBLE_EQ(restaurar->mapToItem(vu, QPointF(0, 0)).x(), vu->width() - 16 - 70 - 28);
  EXPECT_DOUBLE_EQ(restaurar->mapToItem(vu, QPointF(0, 0)).y(), vu->height() / 2 - 14);
  clicar(centro(restaurar));
  EXPECT_EQ(config("vu"), true);
  EXPECT_TRUE(parte(vu, "parte_chave")->property("ligado").toBool());
  EXPECT_FALSE(parte(vu, "parte_restaurar"));

  // The whole switch row is clickable: here on its label's left end.
  QQuickItem* overlay = linha("c:mostrador");
  mostrar(overlay);
  clicar(em(overlay, 24, overlay->height() / 2));
  EXPECT_EQ(config("mostrador"), false);

  QQuickItem* estilo = linha("c:estilo_volume");
  mostrar(estilo);
  QQuickItem* seletor = parte(estilo, "parte_escolha");
  ASSERT_TRUE(seletor);
  EXPECT_EQ(seletor->property("indice").toInt(), 0);
  // The second option: cells are `largura_item` wide from x 3.
  const double largura = campo(estilo, "largura_item").toDouble();
  clicar(em(seletor, 3 + largura * 1.5, seletor->height() / 2));
  EXPECT_EQ(config("estilo_volume"), "deslizante");
  EXPECT_EQ(campo(estilo, "valor").toString(), QStringLiteral("deslizante"));
  EXPECT_EQ(seletor->property("indice").toInt(), 1);
  EXPECT_TRUE(parte(estilo, "parte_restaurar"));

  // Gradient swatches: the overlay's accent, ringed by name.
  QQuickItem* cor = linha("c:mostrador_cor");
  mostrar(cor);
  QQuickItem* paleta = parte(cor, "parte_cores");
  ASSERT_TRUE(paleta);
  EXPECT_DOUBLE_EQ(paleta->width(), 6 * 34 + 4);
  EXPECT_DOUBLE_EQ(paleta->mapToItem(cor, QPointF(paleta->width(), 0)).x(), cor->width() - 10);
  clicar(em(paleta, 4 + 34 + 14, 14));
  EXPECT_EQ(config("mostrador_cor"), "azul");
  EXPECT_EQ(campo(cor, "ajuda").toString(), QStringLiteral("Azul"));
  std::vector<int> aneis;
  for (QQuickItem* a : paleta->childItems())
    if (a->property("selecionada").isValid())
      aneis.push_back(static_cast<int>(a->property("border").value<QObject*>()->property("width").toDouble()));
  EXPECT_EQ(aneis, (std::vector<int>{0, 2, 0, 0, 0, 0}));
  salvar(QStringLiteral("pravex_ajustes_aparencia_mudada.png"));
}

// The slider sends only the released value, written in letra.json, and the
// lyric preview follows size, colour and shadow; a cancelled press sends
// nothing.
TEST_F(PaginaAjustes, DeslizanteECorDaLetraMudamAPrevia) {
  abrir(3, 2);
  const auto letra = [&](const char* chave) { return documento("letra.json")[chave]; };
  QQuickItem* tamanho = linha("l:tam");
  ASSERT_TRUE(tamanho);
  mostrar(tamanho);
  QQuickItem* deslizante = parte(tamanho, "parte_deslizante");
  ASSERT_TRUE(deslizante);
  const double tamanho_antes = QQmlProperty::read(&w(), "tamanho_letra").toDouble();

  // Dragged to the right end (60 to 160 %): the knob follows, nothing is sent
  // until the release.
  teste::pairar(w(), em(deslizante, 100, 14));
  teste::mouse(w(), QEvent::MouseButtonPress, em(deslizante, 100, 14));
  teste::mouse(w(), QEvent::MouseMove, em(deslizante, 240, 14));
  EXPECT_TRUE(deslizante->property("arrastando").toBool());
  EXPECT_EQ(deslizante->property("valor_exibido").toInt(), 160);
  EXPECT_TRUE(letra("tam").is_null() || letra("tam") == 100);
  teste::mouse(w(), QEvent::MouseButtonRelease, em(deslizante, 240, 14));
  esperar(20);
  EXPECT_EQ(letra("tam"), 160);
  EXPECT_FALSE(deslizante->property("arrastando").toBool());
  EXPECT_EQ(deslizante->property("valor_exibido").toInt(), 160);
  EXPECT_GT(QQmlProperty::read(&w(), "tamanho_letra").toDouble(), tamanho_antes);

  // A press that loses its grab ends the drag without a value.
  teste::mouse(w(), QEvent::MouseButtonPress, em(deslizante, 0, 14));
  EXPECT_EQ(deslizante->property("valor_exibido").toInt(), 60);
  achar(deslizante, "toque_deslizante")->ungrabMouse();
  esperar(20);
  EXPECT_FALSE(deslizante->property("arrastando").toBool());
  EXPECT_EQ(deslizante->property("valor_exibido").toInt(), 160);
  teste::mouse(w(), QEvent::MouseButtonRelease, em(deslizante, 0, 14));
  esperar(20);
  EXPECT_EQ(letra("tam"), 160);

  QQuickItem* cor = linha("l:cor");
  mostrar(cor);
  QQuickItem* paleta = parte(cor, "parte_cores");
  ASSERT_TRUE(paleta);
  clicar(em(paleta, 4 + 34 + 14, 14));  // "#c77bff"
  EXPECT_EQ(letra("cor"), "#c77bff");
  EXPECT_EQ(QQmlProperty::read(&w(), "cor_letra").value<QColor>(), QColor(0xc7, 0x7b, 0xff));

  QQuickItem* sombra = linha("l:sombra");
  mostrar(sombra);
  QQuickItem* d_sombra = parte(sombra, "parte_deslizante");
  clicar(em(d_sombra, 0, 14));
  EXPECT_EQ(letra("sombra"), 0);
  EXPECT_DOUBLE_EQ(QQmlProperty::read(&w(), "brilho_letra").toDouble(), 0);

  QQuickItem* previa = achar(pagina(), "previa_letra")->property("item").value<QQuickItem*>();
  ASSERT_TRUE(previa);
  mostrar(previa);
  QQuickItem* texto = achar(previa, "texto_letra");
  QQuickItem* copia = achar(previa, "sombra_letra");
  EXPECT_FALSE(texto->property("text").toString().isEmpty());
  EXPECT_EQ(texto->property("color").value<QColor>(), QColor(0xc7, 0x7b, 0xff));
  EXPECT_DOUBLE_EQ(texto->property("font").value<QFont>().pixelSize(),
                   std::round(QQmlProperty::read(&w(), "tamanho_letra").toDouble()));
  EXPECT_DOUBLE_EQ(copia->y(), std::max(QQmlProperty::read(&w(), "tamanho_letra").toDouble() / 18, 1.0));
  EXPECT_EQ(copia->property("color").value<QColor>().alpha(), 0);
  salvar(QStringLiteral("pravex_ajustes_letra_mudada.png"));
}

// The output field anchors the popup to itself and opens the device list;
// choosing an entry changes the machine's default output.
TEST_F(PaginaAjustes, CampoDeSaidaAbreAListaEEscolhe) {
  abrir(4, 0);
  QQuickItem* saida = linha("dev_saida");
  ASSERT_TRUE(saida);
  QQuickItem* campo_saida = parte(saida, "parte_dispositivo");
  ASSERT_TRUE(campo_saida);
  EXPECT_EQ(campo_saida->property("linha").value<QObject*>()->property("valor").toString(),
            QStringLiteral("Alto-falantes (Realtek(R) Audio)"));
  clicar(centro(campo_saida));
  EXPECT_EQ(raiz().tipo_escolha(), 100);
  const auto* popup = janela->globais().posicao_popup;
  const QPointF canto = campo_saida->mapToItem(nullptr, QPointF(0, 0));
  EXPECT_DOUBLE_EQ(popup->x(), canto.x());
  EXPECT_DOUBLE_EQ(popup->y(), canto.y());
  EXPECT_DOUBLE_EQ(popup->largura(), 420);
  EXPECT_DOUBLE_EQ(popup->altura(), 46);
  // The list's entry for the headset, in the panel the field opened.
  esperar(200);
  salvar(QStringLiteral("pravex_ajustes_lista_saidas.png"));
  QQuickItem* headset = entrada_escolha(QStringLiteral("Headset (HyperX Cloud II)"));
  ASSERT_TRUE(headset);
  const std::string id = headset->property("model").value<QObject*>()->property("valor").toString().toStdString();
  ASSERT_FALSE(id.empty());
  clicar(centro(headset));
  EXPECT_EQ(raiz().tipo_escolha(), -1);
  EXPECT_EQ(m.maquina().audio().padrao(plataforma::Fluxo::saida, plataforma::Papel::console), id);
  passo();
  EXPECT_EQ(campo_saida->property("linha").value<QObject*>()->property("valor").toString(),
            QStringLiteral("Headset (HyperX Cloud II)"));
}

// The widget sub-tab shows the picture the widget's engine drew, with its
// lyric and title lines, and the card sticks to the top once scrolled past.
TEST_F(PaginaAjustes, PreviaDoWidget) {
  m.escrever(std::string(apoio::pasta_dados) + "\\widget.json", R"({"letra":true,"titulo":true})");
  abrir(3, 1);
  {
    auto c = ctx.estado->emprestar_mut();
    auto t = ctx.tela->emprestar_mut();
    app::main::quadro_previa(*t, controlador::sistema(*c), controlador::acesso_midia(*c),
                             app::main::desenhar_previa_widget,
                             QQmlProperty::read(&w(), "largura_conteudo").toDouble());
  }
  esperar(20);
  QQuickItem* cartao = achar(pagina(), "previa_widget")->property("item").value<QQuickItem*>();
  ASSERT_TRUE(cartao);
  EXPECT_DOUBLE_EQ(cartao->height(), 210);
  QQuickItem* imagem = achar(cartao, "imagem_widget");
  EXPECT_TRUE(imagem->property("source").toString().startsWith("image://"));
  EXPECT_GT(imagem->width(), 0);
  const QVariantMap p = QQmlProperty::read(&w(), "previa_widget").toMap();
  QQuickItem* letra = achar(cartao, "linha_letra")->property("item").value<QQuickItem*>();
  QQuickItem* titulo = achar(cartao, "linha_titulo")->property("item").value<QQuickItem*>();
  ASSERT_EQ(letra != nullptr, p.value("tem_letra").toBool());
  ASSERT_EQ(titulo != nullptr, p.value("tem_titulo").toBool());
  if (letra) {
    EXPECT_EQ(letra->property("text").toString(), p.value("letra").toString());
    EXPECT_DOUBLE_EQ(letra->parentItem()->x(), p.value("letra_x").toDouble() + p.value("letra_tamanho").toDouble() / 2);
    EXPECT_DOUBLE_EQ(letra->width(), p.value("letra_largura").toDouble() - p.value("letra_tamanho").toDouble());
  }
  if (titulo) {
    EXPECT_EQ(titulo->property("text").toString(), p.value("titulo").toString());
  }
  salvar(QStringLiteral("pravex_ajustes_widget_previa.png"));

  const auto y_cartao = [&] { return cartao->parentItem()->y(); };
  EXPECT_DOUBLE_EQ(y_cartao(), 202);
  QQmlProperty::write(pagina(), "deslocamento_rolagem", -100);
  esperar(20);
  EXPECT_DOUBLE_EQ(y_cartao(), 202);
  QQmlProperty::write(pagina(), "deslocamento_rolagem", -500);
  esperar(20);
  EXPECT_DOUBLE_EQ(y_cartao(), 500);
  salvar(QStringLiteral("pravex_ajustes_widget_rolado.png"));
}

// Scrolled so that the pinned preview covers the "Ligar widget" row, a
// click on the preview reaches no row; the page's drag and wheel still
// scroll over it.
TEST_F(PaginaAjustes, PreviaFixadaNaoDeixaOCliquePassar) {
  abrir(3, 1);
  QQuickItem* ligar = linha("w:ligado");
  ASSERT_TRUE(ligar);
  QQuickItem* cartao = achar(pagina(), "previa_widget")->property("item").value<QQuickItem*>();
  ASSERT_TRUE(cartao);
  // The row's switch sits under the card's middle once scrolled by it.
  const double y_linha = ligar->mapToItem(cartao->parentItem()->parentItem(), QPointF(0, ligar->height() / 2)).y();
  QQmlProperty::write(pagina(), "deslocamento_rolagem", -(y_linha - 105));
  esperar(20);
  QQuickItem* chave_ligar = parte(ligar, "parte_chave");
  ASSERT_TRUE(chave_ligar);
  const QPointF chave = centro(chave_ligar);
  ASSERT_TRUE(QRectF(em(cartao, 0, 0), QSizeF(cartao->width(), cartao->height())).contains(chave));
  const bool ligado = chave_ligar->property("ligado").toBool();
  const json::Valor widget = documento("widget.json");
  clicar(chave);
  EXPECT_EQ(chave_ligar->property("ligado").toBool(), ligado);
  EXPECT_EQ(documento("widget.json"), widget);

  const double rolado = deslocamento();
  teste::rolar(w(), chave, 120);
  esperar(500);
  EXPECT_GT(deslocamento(), rolado);
  const double depois_roda = deslocamento();
  teste::mouse(w(), QEvent::MouseButtonPress, chave);
  for (int k = 1; k <= 8; ++k) {
    teste::mouse(w(), QEvent::MouseMove, chave - QPointF(0, 10 * k));
    esperar(16);
  }
  teste::mouse(w(), QEvent::MouseButtonRelease, chave - QPointF(0, 80));
  esperar(500);
  EXPECT_LT(deslocamento(), depois_roda);
}

// On a long tab the bar jumps a page per click on its track, drags with its
// thumb, and scrolls by the wheel's delta; the header answers a press only
// near the top; a new visit starts at the top.
TEST_F(PaginaAjustes, BarraDeRolagemERoda) {
  abrir(3, 1);
  const double altura_pagina = QQmlProperty::read(&w(), "altura_pagina").toDouble();
  const double rolavel = pagina()->property("altura_rolavel").toDouble();
  ASSERT_GT(rolavel, altura_pagina + 1);
  const double faixa = rolavel - altura_pagina;
  QQuickItem* barra = achar(pagina(), "barra_rolagem")->property("item").value<QQuickItem*>();
  ASSERT_TRUE(barra);
  QQuickItem* alca = achar(barra, "alca");
  QQuickItem* trilho = achar(barra, "toque_barra");
  const double T = altura_pagina - 20;
  EXPECT_DOUBLE_EQ(trilho->height(), T);
  EXPECT_DOUBLE_EQ(alca->height(), std::max(T * altura_pagina / rolavel, 30.0));
  EXPECT_DOUBLE_EQ(alca->y(), 0);
  EXPECT_DOUBLE_EQ(alca->width(), 5);

  // The header answers a press only while within 2 px of the top (a
  // second press in time maximises instead of moving).
  const auto reacoes = [&] {
    return std::count(operacoes.feito.begin(), operacoes.feito.end(), "mover") +
           std::count(operacoes.feito.begin(), operacoes.feito.end(), "alternar_maximizar");
  };
  for (const auto& [d, esperadas] : {std::pair{-3.0, 0}, std::pair{-1.5, 1}, std::pair{0.0, 2}}) {
    QQmlProperty::write(pagina(), "deslocamento_rolagem", d);
    esperar(20);
    teste::clicar(w(), em(pagina(), 600, 40));
    EXPECT_EQ(reacoes(), esperadas) << d;
  }

  clicar(em(trilho, 6, T - 5));  // below the thumb: one page down
  EXPECT_DOUBLE_EQ(deslocamento(), -std::min(altura_pagina, faixa));
  EXPECT_DOUBLE_EQ(alca->width(), 7);  // under the pointer
  clicar(em(trilho, 6, 2));            // above the thumb: back, stopping at the top
  EXPECT_DOUBLE_EQ(deslocamento(), 0);

  // Dragging the thumb past the end pins the content at the end.
  const QPointF pega = em(trilho, 6, alca->height() / 2);
  teste::mouse(w(), QEvent::MouseButtonPress, pega);
  teste::mouse(w(), QEvent::MouseMove, pega + QPointF(0, 2 * T));
  EXPECT_DOUBLE_EQ(deslocamento(), -faixa);
  EXPECT_DOUBLE_EQ(alca->y(), T - alca->height());
  teste::mouse(w(), QEvent::MouseMove, pega + QPointF(0, -2 * T));
  EXPECT_DOUBLE_EQ(deslocamento(), 0);
  teste::mouse(w(), QEvent::MouseButtonRelease, pega);

  // A press off the thumb, then a drag: only the page jump.
  teste::mouse(w(), QEvent::MouseButtonPress, em(trilho, 6, T - 5));
  teste::mouse(w(), QEvent::MouseMove, em(trilho, 6, 5));
  teste::mouse(w(), QEvent::MouseButtonRelease, em(trilho, 6, 5));
  EXPECT_DOUBLE_EQ(deslocamento(), -std::min(altura_pagina, faixa));

  // The wheel over the bar moves by exactly its delta; over the content the
  // page's own scrolling moves it too.
  const double antes = deslocamento();
  EXPECT_TRUE(teste::rolar(w(), em(trilho, 6, 100), -120));
  EXPECT_DOUBLE_EQ(deslocamento(), antes - std::min(120.0, faixa + antes));
  EXPECT_TRUE(teste::rolar(w(), em(trilho, 6, 100), 120));
  EXPECT_DOUBLE_EQ(deslocamento(), antes);
  teste::rolar(w(), em(pagina(), 400, 400), 120);
  esperar(500);
  EXPECT_GT(deslocamento(), antes);

  raiz().definir_pagina(0);
  esperar(20);
  raiz().definir_pagina(4);
  esperar(20);
  EXPECT_DOUBLE_EQ(deslocamento(), 0);
}

// The tab highlight takes its first place at once and slides to later ones.
TEST_F(PaginaAjustes, RealceDasAbasSoDeslizaDepoisDePronto) {
  raiz().definir_pagina(0);
  apoio::rodar_eventos(10);
  raiz().definir_aba_ajustes(3);
  raiz().definir_pagina(4);
  passo();
  apoio::rodar_eventos(0);
  QQuickItem* abas = achar(pagina(), "abas");
  QQuickItem* realce = achar(abas, "realce", true);
  const double largura = abas->property("largura").toDouble();
  relogio.avancar(4);
  EXPECT_DOUBLE_EQ(realce->x(), 4 + 2 * largura);
  // Within the first 60 ms a change jumps too.
  raiz().definir_aba_ajustes(4);
  passo();
  relogio.avancar(4);
  EXPECT_DOUBLE_EQ(realce->x(), 4 + 3 * largura);
  EXPECT_FALSE(abas->property("pronto").toBool());

  relogio.avancar(80);  // QML timers run on the animation clock
  ASSERT_TRUE(abas->property("pronto").toBool());
  raiz().definir_aba_ajustes(1);
  passo();
  relogio.avancar(90);
  EXPECT_GT(realce->x(), 4 + 1 * largura);
  EXPECT_LT(realce->x(), 4 + 3 * largura);
  relogio.avancar(120);
  EXPECT_DOUBLE_EQ(realce->x(), 4 + 1 * largura);

  // A value no tab carries keeps the highlight where it was, with no tab
  // drawn as selected and the column at its plain place.
  raiz().definir_aba_ajustes(2);
  passo();
  relogio.avancar(200);
  EXPECT_DOUBLE_EQ(realce->x(), 4 + 1 * largura);
  EXPECT_EQ(abas->property("indice").toInt(), 1);
  EXPECT_EQ(achar(pagina(), "coluna")->y(), 151);
  EXPECT_FALSE(achar(pagina(), "subabas")->property("item").value<QQuickItem*>());
}

// The hot-key row's button starts the capture; Ctrl+Alt+K held down is
// stored and registered with the system.
TEST_F(PaginaAjustes, BotaoDoAtalhoCapturaERegistra) {
  QQuickItem* atalho = linha("atalho");
  ASSERT_TRUE(atalho);
  QQuickItem* botao = parte(atalho, "parte_botao");
  ASSERT_TRUE(botao);
  // Unlike a switch row, a switch-and-button row ignores a click on its label.
  const json::Valor antes = documento("config.json");
  clicar(em(atalho, 24, 20));
  EXPECT_EQ(documento("config.json"), antes);
  EXPECT_FALSE(c().macros_atalhos.capturando_atalho);

  // Taken before the click: the capturing row's help text changes its height.
  const QPointF canto = botao->mapToItem(nullptr, QPointF(0, 0));
  clicar(centro(botao));
  EXPECT_TRUE(c().macros_atalhos.capturando_atalho);
  const auto* popup = janela->globais().posicao_popup;
  EXPECT_DOUBLE_EQ(popup->x(), canto.x());
  EXPECT_DOUBLE_EQ(popup->y(), canto.y());
  EXPECT_DOUBLE_EQ(popup->largura(), botao->width());
  EXPECT_DOUBLE_EQ(popup->altura(), 34);
  ASSERT_TRUE(captura->ligado);

  for (uint16_t vk : {uint16_t{17}, uint16_t{18}, uint16_t{'K'}}) teclas->apertar(vk);
  captura->tarefa();
  esperar(20);
  EXPECT_FALSE(c().macros_atalhos.capturando_atalho);
  const json::Valor esperado{{"mods", 3}, {"vk", 75}, {"texto", "Ctrl + Alt + K"}};
  EXPECT_EQ(documento("config.json")["atalho"], esperado);
  bool registrado = false;
  for (const auto& r : m.maquina().atalhos().registrados())
    registrado |= r.thread != 0 && r.vk == 75 && (r.mods & 7) == 3;
  EXPECT_TRUE(registrado);
  // The row shows the new combination and the reset glyph.
  EXPECT_NE(campo(atalho, "texto_botao").toString().indexOf("Ctrl + Alt + K"), -1);
  EXPECT_TRUE(parte(atalho, "parte_restaurar"));
  salvar(QStringLiteral("pravex_ajustes_atalho.png"));
}

// The font button opens the font list at itself; its arrow follows the
// caption's end by 5 px.
TEST_F(PaginaAjustes, BotaoDaFonteAbreALista) {
  abrir(3, 2);
  QQuickItem* fonte = linha("l:fonte_botao");
  ASSERT_TRUE(fonte);
  QQuickItem* botao = parte(fonte, "parte_botao");
  QQuickItem* seta = parte(fonte, "parte_seta_fonte");
  ASSERT_TRUE(botao && seta);
  EXPECT_EQ(botao->property("texto").toString(), QStringLiteral("Inter"));
  QQuickItem* rotulo = nullptr;
  std::vector<QQuickItem*> pilha{botao};
  while (!pilha.empty() && !rotulo) {
    QQuickItem* i = pilha.back();
    pilha.pop_back();
    if (i->property("text").toString() == "Inter" && i->isVisible() && i->width() > 0) rotulo = i;
    for (QQuickItem* f : i->childItems()) pilha.push_back(f);
  }
  ASSERT_TRUE(rotulo);
  EXPECT_NEAR(seta->mapToItem(fonte, QPointF(0, 0)).x(), rotulo->mapToItem(fonte, QPointF(rotulo->width(), 0)).x() + 5,
              0.5);

  clicar(centro(botao));
  EXPECT_EQ(raiz().tipo_escolha(), 102);
  EXPECT_DOUBLE_EQ(janela->globais().posicao_popup->largura(), 190);
  EXPECT_EQ(raiz().valor_escolhido(), "Inter");
  esperar(200);
  salvar(QStringLiteral("pravex_ajustes_lista_fontes.png"));
  QQuickItem* georgia = entrada_escolha(QStringLiteral("Georgia"));
  ASSERT_TRUE(georgia);
  clicar(centro(georgia));
  EXPECT_EQ(raiz().tipo_escolha(), -1);
  EXPECT_EQ(documento("letra.json")["fonte"], "Georgia");
  EXPECT_EQ(botao->property("texto").toString(), QStringLiteral("Georgia"));
}

}  // namespace
