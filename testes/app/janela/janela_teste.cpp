#include <gtest/gtest.h>

#include <QDir>
#include <QMetaMethod>
#include <QQmlProperty>
#include <QQuickItem>
#include <cmath>

#include "apoio.h"
#include "app/janela/janela_principal.h"

namespace {

using app::janela::JanelaPrincipal;

class Janela : public testing::Test {
 protected:
  void SetUp() override {
    auto j = JanelaPrincipal::criar(motor);
    ASSERT_TRUE(j) << j.error();
    janela = std::move(*j);
  }
  QQuickWindow& w() { return janela->janela(); }
  app::janela::Raiz& raiz() { return janela->raiz(); }
  // The instance a condition holds (a Loader's item), or nullptr.
  QQuickItem* instancia(const char* condicao) {
    auto* l = w().findChild<QQuickItem*>(QString(), Qt::FindChildrenRecursively);
    (void)l;
    for (QQuickItem* i : w().contentItem()->findChildren<QQuickItem*>())
      if (QQmlContext* c = qmlContext(i); c && c->nameForObject(i) == QLatin1String(condicao))
        return i->property("item").value<QQuickItem*>();
    ADD_FAILURE() << "sem a condição " << condicao;
    return nullptr;
  }
  void salvar(const char* nome) {
    const QImage quadro = janela->capturar();
    ASSERT_FALSE(quadro.isNull());
    quadro.save(QDir::temp().filePath(QString::fromLatin1(nome)));
  }

  teste::RelogioAnimacao relogio;
  QQmlEngine motor;
  std::unique_ptr<JanelaPrincipal> janela;
};

TEST_F(Janela, CarregaEDesenhaUmQuadro) {
  EXPECT_EQ(w().title(), QStringLiteral("PRAVEX"));
  EXPECT_EQ(w().width(), 1040);
  EXPECT_EQ(w().height(), 684);
  EXPECT_EQ(w().minimumSize(), QSize(640, 400));
  EXPECT_TRUE(w().flags() & Qt::FramelessWindowHint);
  EXPECT_FALSE(w().isVisible());
  ASSERT_TRUE(janela->mostrar());
  ASSERT_TRUE(janela->mostrar());  // again on a visible window: harmless
  const QImage quadro = janela->capturar();
  ASSERT_FALSE(quadro.isNull());
  EXPECT_EQ(quadro.size(), QSize(1040, 684) * w().devicePixelRatio());
  salvar("pravex_janela_1040x684.png");
}

}  // namespace
