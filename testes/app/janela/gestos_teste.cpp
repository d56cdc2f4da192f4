// Pointer gestures over the whole program (the real window, binding and
// controller on the simulated machine): where the wheel goes, what a press
// on an overlay reaches, hover over a card with controls of its own.
#include <gtest/gtest.h>

#include <QQmlProperty>
#include <functional>

#include "nucleo/config/configuracao.h"
#include "paginas_apoio.h"

namespace {

using json::Valor;

class Gestos : public teste::Paginas {
 protected:
  void com_canais(Valor extra = Valor::object()) {
    p.reset();  // one program (and one animation clock) at a time
    extra["canais"] = Valor::array({"master", "mic", "app:spotify.exe", "nenhum"});
    extra["extras"] = Valor::array({{{"alvo", "app:discord.exe"}}, {{"alvo", "nenhum"}}});
    montar(std::move(extra));
  }
  float volume(plataforma::Fluxo fluxo) {
    auto& audio = maquina().audio();
    return audio.dispositivo(*audio.padrao(fluxo, plataforma::Papel::console))->escalar;
  }
  double ganho_medios() { return config::ganhos_eq(c().config)["medios"]; }
  // The Aplicativos strip's offset (0, negative once scrolled).
  double faixa() { return QQmlProperty::read(achar("faixa_cartoes"), "x").toDouble(); }
  static QPointF cartao_app(int i, double dx, double dy) { return {252 + 192.0 * i + dx, 160 + dy}; }
  // The body of the home card `id_cartao` (what its cell's condition of that
  // kind holds), or null.
  QQuickItem* cartao_inicio(const char* id_cartao, const char* condicao) {
    QQuickItem* grade = achar("grade_cartoes");
    for (int i = 0; grade && i < grade->property("count").toInt(); ++i) {
      QQuickItem* cartao = nullptr;
      QMetaObject::invokeMethod(grade, "itemAt", Q_RETURN_ARG(QQuickItem*, cartao), Q_ARG(int, i));
      if (cartao && cartao->property("id_cartao").toString() == QLatin1String(id_cartao))
        if (QQuickItem* l = teste::achar(cartao, QLatin1String(condicao)))
          return l->property("item").value<QQuickItem*>();
    }
    return nullptr;
  }
  // Strip i of the home page's Canais card.
  QQuickItem* faixa_inicio(int i) {
    QQuickItem* item = nullptr;
    QMetaObject::invokeMethod(achar("faixas"), "itemAt", Q_RETURN_ARG(QQuickItem*, item), Q_ARG(int, i));
    return item;
  }
};

// Each place where the wheel sets a value: a vertical turn moves it either
// way, a turn with no vertical part (a tilt wheel, a touchpad's sideways
// scroll) leaves it alone.
TEST_F(Gestos, RodaSoPelaParteVertical) {
  struct Lugar {
    const char* nome;
    int pagina;
    std::function<QPointF()> onde;
    std::function<double()> valor;
  };
  const auto canal = [this] { return double(volume(plataforma::Fluxo::saida)); };
  const auto microfone = [this] { return double(volume(plataforma::Fluxo::entrada)); };
  const Lugar lugares[] = {
      {"knob de um cartão de Aplicativos", 1, [this] { return centro(achar("volume")); }, canal},
      {"faixa do cartão Canais", 0, [this] { return centro(faixa_inicio(0)); }, canal},
      {"cartão Microfone", 0, [this] { return centro(cartao_inicio("mic", "cartao_microfone")); }, microfone},
      {"página Microfone", 2, [this] { return centro(p->item("volume_microfone")); }, microfone},
      {"cartão Equalizador", 0,
       [this] {
         return cartao_inicio("eq", "cartao_equalizador")->mapToScene(QPointF(12 + 3.5 * (500 - 24) / 7.0, 120));
       },
       [this] { return ganho_medios(); }},
  };
  struct Giro {
    QPoint angulo;
    int sentido;  // -1 down, +1 up, 0 unchanged
  };
  const Giro giros[] = {{{0, -120}, -1}, {{0, 120}, 1}, {{-120, 0}, 0}, {{120, 0}, 0}, {{120, -120}, -1}};
  for (const Lugar& l : lugares) {
    // Canais on the first row, Microfone and Equalizador on the second.
    com_canais(Valor{{"layout_inicio", Valor::array({{{"id", "canais"}, {"l", 0}, {"c", 0}, {"a", 1}, {"w", 3}},
                                                     {{"id", "mic"}, {"l", 1}, {"c", 0}, {"a", 1}, {"w", 1}},
                                                     {{"id", "eq"}, {"l", 1}, {"c", 1}, {"a", 1}, {"w", 2}}})}});
    abrir(l.pagina);
    for (const Giro& g : giros) {
      const double antes = l.valor();
      teste::rolar(w(), l.onde(), g.angulo);
      esperar(300);
      const double depois = l.valor();
      if (g.sentido < 0) {
        EXPECT_LT(depois, antes) << l.nome << " " << g.angulo.x() << "," << g.angulo.y();
      } else if (g.sentido > 0) {
        EXPECT_GT(depois, antes) << l.nome << " " << g.angulo.x() << "," << g.angulo.y();
      } else {
        EXPECT_EQ(depois, antes) << l.nome << " " << g.angulo.x() << "," << g.angulo.y();
      }
    }
  }
}

// "Volume pela roda do mouse" off: the wheel over a card's knob or slider
// leaves the volume and scrolls the strip, as over the rest of the card.
TEST_F(Gestos, RodaDesligadaPassaParaAFaixa) {
  for (const char* estilo : {"knob", "deslizante"}) {
    com_canais(Valor{{"volume_roda", false}, {"estilo_volume", estilo}});
    abrir(1);
    const auto valor = c().pots[0].valor;
    ASSERT_EQ(faixa(), 0);
    EXPECT_TRUE(teste::rolar(w(), centro(achar("volume")), -120)) << estilo;
    esperar(300);
    EXPECT_EQ(c().pots[0].valor, valor) << estilo;
    EXPECT_EQ(faixa(), -120) << estilo;
  }
}

// The wheel outside an open choice list, or beside the open notifications,
// stops at their outside layer: the page beneath stays where it was.
TEST_F(Gestos, RodaForaDeUmPainelAbertoNaoRolaAPagina) {
  com_canais();
  abrir(1);
  teste::clicar(w(), cartao_app(2, 89, 298));  // the application box opens its list
  esperar(100);
  ASSERT_GE(raiz().tipo_escolha(), 0);
  EXPECT_TRUE(teste::rolar(w(), cartao_app(0, 89, 20), -120));
  EXPECT_EQ(faixa(), 0);
  EXPECT_GE(raiz().tipo_escolha(), 0);
  raiz().fechar_escolha();
  esperar(50);

  raiz().definir_notificacoes_abertas(true);
  esperar(50);
  EXPECT_TRUE(teste::rolar(w(), cartao_app(0, 89, 20), -120));
  EXPECT_EQ(faixa(), 0);
  raiz().definir_notificacoes_abertas(false);
  esperar(50);
  // Without a panel the same turn is the strip's.
  teste::rolar(w(), cartao_app(0, 89, 20), -120);
  EXPECT_EQ(faixa(), -120);
}

// The card keeps its hover border and shadow while the pointer crosses its
// application box and mute button, which have hover of their own.
TEST_F(Gestos, CartaoDeAplicativosFicaRealcadoSobreSeusControles) {
  com_canais();
  abrir(1);
  QQuickItem* realce = todos("realce_cartao").at(0);
  QQuickItem* fundo = realce->parentItem();
  const QColor borda_realce(QStringLiteral("#7c5cff"));
  for (const auto& [y, onde] : {std::pair{200.0, "superfície"}, std::pair{298.0, "caixa do aplicativo"},
                                std::pair{200.0, "superfície"}, std::pair{fundo->height() - 30, "botão mudo"}}) {
    teste::pairar(w(), cartao_app(0, 89, y));
    animar(50);
    EXPECT_TRUE(realce->property("active").toBool()) << onde;
    EXPECT_EQ(QQmlProperty::read(fundo, "border.color").value<QColor>(), borda_realce) << onde;
  }
  teste::pairar(w(), cartao_app(0, 89, -40));  // above the card
  animar(50);
  EXPECT_FALSE(realce->property("active").toBool());
}

// A press at the window's edge while the add-card menu is open is a click
// outside the menu: it closes the menu and starts no resize.
TEST_F(Gestos, BordaComOMenuDeCartoesAbertoFechaOMenu) {
  com_canais();
  abrir(0);
  raiz().definir_editando_cartoes(true);
  raiz().definir_menu_cartoes_x(400);
  raiz().definir_menu_cartoes_y(200);
  raiz().definir_menu_cartoes_aberto(true);
  esperar(50);
  ASSERT_NE(achar("menu_cartoes"), nullptr);
  teste::clicar(w(), QPointF(1040 - 3, 342));
  esperar(50);
  for (const auto& f : p->operacoes.feito) EXPECT_EQ(f.rfind("redimensionar", 0), std::string::npos) << f;
  EXPECT_FALSE(raiz().menu_cartoes_aberto());
  // With the menu closed the edge resizes again.
  teste::clicar(w(), QPointF(1040 - 3, 342));
  EXPECT_NE(std::find(p->operacoes.feito.begin(), p->operacoes.feito.end(), "redimensionar 11"),
            p->operacoes.feito.end());
}

}  // namespace
