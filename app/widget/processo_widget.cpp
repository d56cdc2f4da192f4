#include "app/widget/processo_widget.h"

#include <unistd.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QCursor>
#include <QImage>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "app/widget/entrada_saida.h"
#include "nucleo/widget/menu_widget.h"
#include "plataforma/linux/nativo.h"
#include "plataforma/linux/x11.h"

namespace app::widget {

// The Qt window implements the widget process's own platform interface.
using namespace ::widget::janela;

namespace {

std::mutex trava_entrada;

// What the reader wakes; cleared under the lock before the window goes away.
std::mutex trava_alvo;
QObject* alvo_leitor = nullptr;
std::function<void()> drenar_alvo;

void acordar_janela() {
  std::lock_guard l(trava_alvo);
  if (alvo_leitor) QMetaObject::invokeMethod(alvo_leitor, drenar_alvo, Qt::QueuedConnection);
}

constexpr int atraso_sem_config_ms = 30;
constexpr int atraso_teste_menu_ms = 400;

void escrever_erro(std::string_view texto) {
  std::fwrite(texto.data(), 1, texto.size(), stderr);
  std::fflush(stderr);
}

std::optional<std::string_view> variavel(const char* nome) {
  const char* v = std::getenv(nome);
  return v ? std::optional<std::string_view>(v) : std::nullopt;
}

// The widget window over Qt. Positions are the screen's logical pixels; the
// desktop offers no portable way to ask which window lies over a point, so
// the widget never counts as covered here.
class JanelaQt final : public QWidget, public PlataformaJanela {
 public:
  JanelaQt() : QWidget(nullptr, bandeiras(false, false)) {
    setWindowTitle(QStringLiteral("PRAVEX Widget"));
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    resize(10, 10);
  }

  JanelaWidget* estado = nullptr;

  Ponteiro ponteiro() override {
    const QPoint p = QCursor::pos();
    return {{p.x(), p.y()}, esq_, dir_};
  }
  bool propria_em(Ponto p) override { return QApplication::widgetAt(QPoint(p.x, p.y)) == this; }
  bool outra_janela_em(Ponto) override { return false; }
  AreaTrabalho area_trabalho(Ponto p) override {
    const QRect a = area_de(QPoint(p.x, p.y));
    return {a.left(), a.top(), static_cast<int64_t>(a.left()) + a.width(), static_cast<int64_t>(a.top()) + a.height()};
  }
  double dpi() override {
    const QScreen* tela = QGuiApplication::primaryScreen();
    return tela ? tela->logicalDotsPerInch() : 96;
  }
  Ponto tamanho_tela() override {
    const QScreen* tela = QGuiApplication::primaryScreen();
    return tela ? Ponto{tela->geometry().width(), tela->geometry().height()} : Ponto{1920, 1080};
  }
  // The frame's content lies inside the work area, but its transparent
  // margin may reach past it (an enlarged widget): the window is the part of
  // the frame inside the work area, so the content stays where it was
  // placed while the window keeps off the screen's edges and the panels,
  // which a window manager would otherwise push it away from.
  bool atualizar(const std::vector<uint8_t>& bitmap, int64_t largura, int64_t altura, int32_t esquerda, int32_t topo,
                 uint8_t opacidade, std::optional<::widget::perf::Regiao> sujo) override {
    if (largura <= 0 || altura <= 0 || largura > 1 << 15 || altura > 1 << 15 ||
        bitmap.size() < static_cast<size_t>(largura * altura * 4))
      return false;
    const QRect quadro(esquerda, topo, static_cast<int>(largura), static_cast<int>(altura));
    const QRect area = area_de(quadro.center());
    QRect janela = quadro.intersected(area);
    if (janela.isEmpty()) janela = quadro;
    // Premultiplied B, G, R, A bytes are Qt's premultiplied ARGB32 on
    // little-endian machines. The frame is read in place from the frame
    // loop's bitmap, which lives on and changes only between two paints: it
    // reaches the window's backing store in one copy, the paint's. A frame
    // cut by the work area is shown through its visible part's rows, read
    // with the whole frame's row length.
    const QPoint dentro = janela.topLeft() - quadro.topLeft();
    const uint8_t* inicio =
        bitmap.data() +
        (static_cast<size_t>(dentro.y()) * static_cast<size_t>(largura) + static_cast<size_t>(dentro.x())) * 4;
    if (imagem_.isNull() || imagem_.constBits() != inicio || imagem_.size() != janela.size() ||
        imagem_.bytesPerLine() != largura * 4) {
      imagem_ = QImage(inicio, janela.width(), janela.height(), static_cast<int>(largura * 4),
                       QImage::Format_ARGB32_Premultiplied);
    }
    if (imagem_.isNull()) return false;
    if (size() != janela.size()) resize(janela.size());
    if (pos() != janela.topLeft()) move(janela.topLeft());
    if (opacidade != opacidade_) {
      opacidade_ = opacidade;
      setWindowOpacity(opacidade / 255.0);
    }
    if (sujo)
      update(QRect(static_cast<int>(sujo->x0), static_cast<int>(sujo->y0), static_cast<int>(sujo->x1 - sujo->x0),
                   static_cast<int>(sujo->y1 - sujo->y0))
                 .translated(quadro.topLeft() - janela.topLeft()));
    else
      update();
    return true;
  }
  // A change of flags has Qt make a new native window, while the widget's
  // winId() still names the old, destroyed one: the window's own handle
  // has the current one, made here when it is still to be made.
  uint64_t janela_nativa() {
    if (!windowHandle()) create();
    return windowHandle() ? static_cast<uint64_t>(windowHandle()->winId()) : 0;
  }
  // Qt's own requests of the mapping (its states, the map) are still in its
  // buffer after show(): they go first, or its states would replace the ones
  // written here, and the request to the window manager would come before
  // the manager took the window.
  static void enviar_pedidos_qt() {
    if (auto* x = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()) xcb_flush(x->connection());
  }
  // The widget is part of the desktop, not a program window: the taskbar
  // and the pager leave it out. Qt has no flag for that on X11. A window
  // manager reads the states of a window when it takes it, so they go on
  // the native window before each mapping (Qt adds its own to those it
  // finds there), and are asked of the manager after it.
  void mostrar() {
    const bool x11 = QGuiApplication::platformName() == QLatin1String("xcb");
    if (x11) (void)plataforma::nativo::fora_da_barra_de_tarefas(janela_nativa());
    show();
    if (x11) {
      enviar_pedidos_qt();
      (void)plataforma::nativo::fora_da_barra_de_tarefas(janela_nativa());
    }
  }

  void fixar_dono(bool em_cima) override { aplicar(em_cima, travado_); }
  void deixar_passar_cliques(bool travado) override { aplicar(em_cima_, travado); }

  void menu_contexto(JanelaWidget& j, Ponto p) override {
    QMenu menu;
    adicionar(menu, itens_menu(j.config, j.estilo, j.fontes));
    const bool teste = j.teste_esq != 2;
    QTimer relatorio;
    if (teste) {
      relatorio.setSingleShot(true);
      QObject::connect(&relatorio, &QTimer::timeout, &menu, [&] {
        const bool aberto = menu.isVisible();
        const QRect r = aberto ? menu.geometry() : QRect();
        const auto rect = aberto ? json::Valor{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}
                                 : json::Valor{0, 0, 0, 0};
        j.enviar(json::Valor{{"t", "teste_menu"}, {"aberto", aberto}, {"rect", rect}});
        menu.close();
      });
      relatorio.start(atraso_teste_menu_ms);
    }
    QAction* escolhida = menu.exec(QPoint(p.x, p.y));
    relatorio.stop();
    const uint32_t id = teste ? ler_escolha(variavel("PX_ESCOLHA")) : escolhida ? escolhida->data().toUInt() : 0;
    if (auto m = mensagem_escolha(id, j.config, j.estilo, j.fontes)) j.enviar(*m);
  }

 protected:
  // The frame replaces what the window held (source composition), so only
  // a part it does not cover is cleared. It is drawn in strips: Qt hands a
  // fill or copy of more than about a hundred rows to its pool of threads,
  // waking several of them on every frame, where one thread copies a strip
  // this size faster than it can hand it out. The bytes are the same.
  void paintEvent(QPaintEvent* e) override {
    constexpr int linhas_faixa = 64;
    const QRect rect = e->rect();
    const QRect coberto = imagem_.isNull() ? QRect() : rect.intersected(imagem_.rect());
    QPainter p(this);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    if (coberto != rect) {
      p.setClipRegion(QRegion(rect).subtracted(coberto));
      p.fillRect(rect, Qt::transparent);
      p.setClipping(false);
    }
    for (int y = coberto.top(); y <= coberto.bottom(); y += linhas_faixa) {
      const QRect faixa(coberto.left(), y, coberto.width(), std::min(linhas_faixa, coberto.bottom() + 1 - y));
      p.drawImage(faixa.topLeft(), imagem_, faixa);
    }
  }
  // Buttons are read by the frame step; Qt tells them only through events.
  void mousePressEvent(QMouseEvent* e) override { botao(e, true); }
  void mouseReleaseEvent(QMouseEvent* e) override { botao(e, false); }

 private:
  // The work area of the screen at p, else of the first screen.
  static QRect area_de(QPoint p) {
    QScreen* tela = QGuiApplication::screenAt(p);
    if (!tela) tela = QGuiApplication::primaryScreen();
    if (!tela) return {0, 0, 1920, 1080};
    return tela->availableGeometry();
  }
  static Qt::WindowFlags bandeiras(bool em_cima, bool travado) {
    Qt::WindowFlags f = Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint;
    f |= em_cima ? Qt::WindowStaysOnTopHint : Qt::WindowStaysOnBottomHint;
    if (travado) f |= Qt::WindowTransparentForInput;
    return f;
  }
  void aplicar(bool em_cima, bool travado) {
    if (em_cima == em_cima_ && travado == travado_) return;
    em_cima_ = em_cima;
    travado_ = travado;
    const bool visivel = isVisible();
    setWindowFlags(bandeiras(em_cima, travado));
    if (visivel) mostrar();
  }

  void botao(QMouseEvent* e, bool apertado) {
    if (e->button() == Qt::LeftButton) esq_ = apertado;
    if (e->button() == Qt::RightButton) dir_ = apertado;
  }
  static void adicionar(QMenu& menu, const std::vector<ItemMenu>& itens) {
    for (const auto& item : itens) {
      switch (item.tipo) {
        case ItemMenu::Tipo::separador:
          menu.addSeparator();
          break;
        case ItemMenu::Tipo::submenu:
          adicionar(*menu.addMenu(QString::fromStdString(item.texto)), item.filhos);
          break;
        case ItemMenu::Tipo::item:
          menu.addAction(QString::fromStdString(item.texto))->setData(item.id);
          break;
      }
    }
  }

  QImage imagem_;
  int opacidade_ = -1;
  bool esq_ = false;
  bool dir_ = false;
  bool em_cima_ = false;
  bool travado_ = false;
};

}  // namespace

void enviar_ao_app(const json::Valor& mensagem) { app::main::enviar_ao_app(mensagem); }

void ler_stdin(const comum::Emissor<ItemFila>& fila, const std::function<void()>& acordar,
               const ::widget::LerBytes& ler) {
  std::lock_guard l(trava_entrada);
  while (auto m = ::widget::ler_quadro(ler)) {
    fila.enviar(std::move(*m));
    acordar();
  }
  fila.enviar(FimEntrada{});
  acordar();
}

int executar_processo(int argc, char** argv) {
  QApplication aplicacao(argc, argv);
  aplicacao.setQuitOnLastWindowClosed(false);
  auto relogio = std::make_shared<plataforma::nativo::RelogioNativo>();
  auto [emissor, receptor] = comum::canal<ItemFila>();

  JanelaQt janela_qt;
  auto estado = nova_janela(relogio, std::move(receptor));
  estado.plataforma = &janela_qt;
  estado.enviar = &enviar_ao_app;
  estado.escrever_erro = &escrever_erro;
  estado.modo_teste = [] { return std::getenv("PX_TESTE") != nullptr; };
  estado.perf_ligado = std::getenv("PX_PERF") != nullptr;
  janela_qt.estado = &estado;

  {
    std::lock_guard l(trava_alvo);
    alvo_leitor = &janela_qt;
    drenar_alvo = [&janela_qt] {
      if (janela_qt.estado && drenar_fila(*janela_qt.estado)) QCoreApplication::exit(0);
    };
  }
  // The reader is never joined: it may sit in a read when the process ends.
  std::thread([emissor = std::move(emissor), relogio] {
    try {
      ler_stdin(emissor, &acordar_janela, &app::main::ler_entrada);
    } catch (...) {
      // Ends the process as the end of its input does, with one line saying why.
      escrever_erro(linha_registro(relogio->ticks_desde_1601(), "falha: leitura da entrada do widget"));
      emissor.enviar(FimEntrada{});
      acordar_janela();
    }
  }).detach();

  janela_qt.mostrar();
  QTimer quadros;
  quadros.setSingleShot(true);
  QObject::connect(&quadros, &QTimer::timeout, &janela_qt, [&] {
    int atraso = atraso_sem_config_ms;
    if (janela_qt.estado && janela_qt.estado->configurado)
      atraso = static_cast<int>(std::clamp<uint32_t>(quadro(*janela_qt.estado), 1, 60'000));
    quadros.start(atraso);
  });
  quadros.setTimerType(Qt::PreciseTimer);
  quadros.start(atraso_sem_config_ms);
  enviar_ao_app(json::Valor{{"t", "pronto"}});
  aplicacao.exec();
  {
    std::lock_guard l(trava_alvo);
    alvo_leitor = nullptr;
  }
  janela_qt.estado = nullptr;
  return 0;
}

}  // namespace app::widget
