/*
 * Drives the main window through Qt's event system and through the operations object that wraps
 * it, then compares what the two report. The fixture builds a fresh window and wrapper for each
 * test, with the QML engine outliving both. Work that the wrapper queues runs only when the test
 * pumps the event loop, so checks made before the pumping see none of it.
 */
#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>

#include "app/main/operacoes_qt.h"

namespace {

using app::janela::JanelaPrincipal;

// Counts the events of one kind that reach the window.
class Contador final : public QObject {
 public:
  explicit Contador(QEvent::Type tipo) : tipo_(tipo) {}
  int n = 0;
  std::vector<QPointF> posicoes;
  // Returning false lets the event go on to the window and to the other filters, so several
  // counters can watch at once. Events with no position, such as Leave, are counted but add
  // nothing to posicoes.
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == tipo_) {
      ++n;
      if (auto* m = dynamic_cast<QMouseEvent*>(e)) posicoes.push_back(m->position());
    }
    return false;
  }

 private:
  QEvent::Type tipo_;
};

class OperacoesJanelaQt : public testing::Test {
 protected:
  void SetUp() override {
    auto j = JanelaPrincipal::criar(motor);
    ASSERT_TRUE(j) << j.error();
    janela = std::move(*j);
    op = std::make_unique<app::main::OperacoesQt>(*janela);
  }
  void processar() {
    // Repeated so that work queued while one round is handled gets its turn in the next.
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  }
  // The result is whether the window is still shown after the close event: true means the close
  // was turned down.
  bool fechar() {
    QCloseEvent e;
    QCoreApplication::sendEvent(&janela->janela(), &e);
    return janela->mostrada();
  }
  QQmlEngine motor;
  std::unique_ptr<JanelaPrincipal> janela;
  std::unique_ptr<app::main::OperacoesQt> op;
};

TEST_F(OperacoesJanelaQt, TamanhoEmPixelsFisicosEstadoMostrado) {
  EXPECT_FALSE(op->mostrada());
  ASSERT_TRUE(janela->mostrar());
  EXPECT_TRUE(op->mostrada());
  EXPECT_FALSE(op->minimizada());
  const double dpr = janela->janela().devicePixelRatio();
  // The size goes in as physical pixels and Qt reports logical ones: at a ratio of 1.5, 1350 by
  // 900 must read back as 900 by 600.
  op->definir_tamanho(static_cast<uint32_t>(900 * dpr), static_cast<uint32_t>(600 * dpr));
  EXPECT_EQ(janela->janela().size(), QSize(900, 600));
  EXPECT_EQ(op->tamanho(),
            (std::pair<uint32_t, uint32_t>(static_cast<uint32_t>(900 * dpr), static_cast<uint32_t>(600 * dpr))));
  EXPECT_FLOAT_EQ(op->fator_escala(), static_cast<float>(janela->fator_escala()));
  const auto area = op->area_de_trabalho();
  const QRect esperado = janela->janela().screen()->availableGeometry();
  EXPECT_EQ(area.largura, static_cast<int32_t>(std::lround(esperado.width() * dpr)));
  EXPECT_GT(area.altura, 0);
  janela->esconder();
  EXPECT_FALSE(op->mostrada());
}

TEST_F(OperacoesJanelaQt, PedidoDeFecharEscondeOuMantem) {
  ASSERT_TRUE(janela->mostrar());
  EXPECT_FALSE(fechar());  // no handler: hidden, as by default
  ASSERT_TRUE(janela->mostrar());
  int pedidos = 0;
  bool esconder = false;
  // esconder is captured by reference, so the one handler gives both answers in turn.
  janela->ao_pedido_fechar([&] {
    ++pedidos;
    return esconder;
  });
  EXPECT_TRUE(fechar());  // kept shown
  esconder = true;
  EXPECT_FALSE(fechar());
  EXPECT_EQ(pedidos, 2);
  // The window is only hidden, never destroyed: it shows again.
  ASSERT_TRUE(janela->mostrar());
  EXPECT_TRUE(op->mostrada());
}

TEST_F(OperacoesJanelaQt, InstantaneoRgba) {
  ASSERT_TRUE(janela->mostrar());
  const auto foto = janela->instantaneo();
  ASSERT_TRUE(foto) << foto.error();
  EXPECT_GT(foto->largura, 0u);
  EXPECT_GT(foto->altura, 0u);
  // Four bytes a pixel with no padding between rows. The index below depends on it: row times
  // width plus column, times 4, plus 3 reaches the alpha of the middle pixel.
  EXPECT_EQ(foto->pixels.size(), static_cast<std::size_t>(foto->largura) * foto->altura * 4);
  // The window paints an opaque background.
  EXPECT_EQ(foto->pixels[(foto->altura / 2 * foto->largura + foto->largura / 2) * 4 + 3], 255);
}

TEST_F(OperacoesJanelaQt, PonteiroSintetico) {
  ASSERT_TRUE(janela->mostrar());
  Contador movidos(QEvent::MouseMove), saidas(QEvent::Leave), pressionados(QEvent::MouseButtonPress);
  janela->janela().installEventFilter(&movidos);
  janela->janela().installEventFilter(&saidas);
  janela->janela().installEventFilter(&pressionados);
  janela->ponteiro_moveu(120, 40);
  janela->ponteiro_pressionado(120, 40);
  janela->ponteiro_solto(120, 40);
  EXPECT_EQ(movidos.n, 1);
  EXPECT_EQ(movidos.posicoes, std::vector<QPointF>{QPointF(120, 40)});
  EXPECT_EQ(pressionados.n, 1);
  // A pointer-exited event follows each system move or resize, after the
  // system's loop, not inside it.
  op->iniciar_movimento();
  EXPECT_EQ(saidas.n, 0);
  processar();
  EXPECT_EQ(saidas.n, 1);
  EXPECT_FALSE(op->iniciar_redimensionamento(99));  // not a resize edge
  processar();
  EXPECT_EQ(saidas.n, 1);
  // Unlike the queued events above, this one arrives during the call, with no pumping.
  op->ponteiro_saiu();
  EXPECT_EQ(saidas.n, 2);
  janela->janela().removeEventFilter(&movidos);
  janela->janela().removeEventFilter(&saidas);
  janela->janela().removeEventFilter(&pressionados);
}

TEST_F(OperacoesJanelaQt, ReferenciaFracaETrabalhoAdiadoDepoisDoFim) {
  const app::janela::RefJanela ref = janela->referencia_fraca();
  EXPECT_EQ(ref.obter(), janela.get());
  ASSERT_TRUE(janela->mostrar());
  op->iniciar_movimento();  // queues the pointer-exited job
  op->minimizar();          // queued as well
  op.reset();
  janela.reset();
  EXPECT_EQ(ref.obter(), nullptr);
  processar();  // the queued jobs find no window and do nothing
}

}  // namespace
