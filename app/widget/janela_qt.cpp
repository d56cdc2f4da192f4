#include "app/widget/janela_qt.h"

#include <xcb/xcb.h>

#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <algorithm>

#include "app/janela/x11_qt.h"
#include "nucleo/widget/menu_widget.h"
#include "plataforma/linux/x11.h"
#include "plataforma/linux/x11_quadro.h"

namespace app::widget {

using namespace ::widget::janela;

namespace {

constexpr int atraso_teste_menu_ms = 400;

bool em_x11() { return QGuiApplication::platformName() == QLatin1String("xcb"); }

// The work area of the screen at p, else of the first screen.
QRect area_de(QPoint p) {
  QScreen* tela = QGuiApplication::screenAt(p);
  if (!tela) tela = QGuiApplication::primaryScreen();
  if (!tela) return {0, 0, 1920, 1080};
  return tela->availableGeometry();
}

Qt::WindowFlags bandeiras(bool em_cima, bool travado) {
  Qt::WindowFlags f = Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint;
  f |= em_cima ? Qt::WindowStaysOnTopHint : Qt::WindowStaysOnBottomHint;
  if (travado) f |= Qt::WindowTransparentForInput;
  return f;
}

void adicionar(QMenu& menu, const std::vector<ItemMenu>& itens) {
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

std::optional<std::string_view> variavel(const char* nome) {
  const char* v = std::getenv(nome);
  return v ? std::optional<std::string_view>(v) : std::nullopt;
}

}  // namespace

JanelaQt::JanelaQt() : QWidget(nullptr, bandeiras(false, false)) {
  setWindowTitle(QStringLiteral("PRAVEX Widget"));
  setAttribute(Qt::WA_TranslucentBackground);
  setAttribute(Qt::WA_ShowWithoutActivating);
  setAttribute(Qt::WA_NoSystemBackground);
  setFocusPolicy(Qt::NoFocus);
  resize(10, 10);
  // Qt's backing store of a translucent window clears the changed region
  // and copies the frame into it on every paint, then hands it to the
  // server: on X11 the frame goes to the server straight from a segment of
  // our own.
  x11_ = app::janela::quadro_x11_qt();
}

JanelaQt::~JanelaQt() = default;

// The frame step reads the pointer on every frame, but its position counts
// only while a button is held (a click, a drag); on X11 asking for it is a
// round trip to the server, so it is asked only then.
PlataformaJanela::Ponteiro JanelaQt::ponteiro() {
  if (esq_ || dir_ || !ponto_) ponto_ = QCursor::pos();
  return {{ponto_->x(), ponto_->y()}, esq_, dir_};
}

bool JanelaQt::propria_em(Ponto p) { return QApplication::widgetAt(QPoint(p.x, p.y)) == this; }

AreaTrabalho JanelaQt::area_trabalho(Ponto p) {
  const QRect a = area_de(QPoint(p.x, p.y));
  return {a.left(), a.top(), static_cast<int64_t>(a.left()) + a.width(), static_cast<int64_t>(a.top()) + a.height()};
}

double JanelaQt::dpi() {
  const QScreen* tela = QGuiApplication::primaryScreen();
  return tela ? tela->logicalDotsPerInch() : 96;
}

Ponto JanelaQt::tamanho_tela() {
  const QScreen* tela = QGuiApplication::primaryScreen();
  return tela ? Ponto{tela->geometry().width(), tela->geometry().height()} : Ponto{1920, 1080};
}

// The frame's content lies inside the work area, but its transparent
// margin may reach past it (an enlarged widget): the window is the part of
// the frame inside the work area, so the content stays where it was
// placed while the window keeps off the screen's edges and the panels,
// which a window manager would otherwise push it away from.
bool JanelaQt::atualizar(std::span<const uint8_t> bitmap, int64_t largura, int64_t altura, int32_t esquerda,
                         int32_t topo, uint8_t opacidade, std::optional<::widget::perf::Regiao> sujo) {
  if (largura <= 0 || altura <= 0 || largura > 1 << 15 || altura > 1 << 15 ||
      bitmap.size() < static_cast<size_t>(largura * altura * 4))
    return false;
  const QRect quadro(esquerda, topo, static_cast<int>(largura), static_cast<int>(altura));
  const QRect area = area_de(quadro.center());
  QRect janela = quadro.intersected(area);
  if (janela.isEmpty()) janela = quadro;
  // Premultiplied B, G, R, A bytes are Qt's premultiplied ARGB32 on
  // little-endian machines, and the words of a 32-bit ARGB X visual. The
  // frame is read in place from the frame loop's bitmap, which lives on and
  // changes only between two presentations: the server reads it where it
  // is when it lives in the memory this window offers, else one copy takes
  // it to the window (into the shared segment, or Qt's backing store in its
  // paint).
  // A frame cut by the work area is shown through its visible part's rows,
  // read with the whole frame's row length.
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
  // Resized and moved first: on the same connection, the server takes the
  // frame's rows after the window's new size.
  if (size() != janela.size()) resize(janela.size());
  if (pos() != janela.topLeft()) move(janela.topLeft());
  if (opacidade != opacidade_) {
    opacidade_ = opacidade;
    setWindowOpacity(opacidade / 255.0);
  }
  std::optional<QRect> mudou;
  if (sujo)
    mudou = QRect(static_cast<int>(sujo->x0), static_cast<int>(sujo->y0), static_cast<int>(sujo->x1 - sujo->x0),
                  static_cast<int>(sujo->y1 - sujo->y0))
                .translated(quadro.topLeft() - janela.topLeft());
  if (mostrar_direto(mudou)) return true;
  if (mudou)
    update(*mudou);
  else
    update();
  return true;
}

// Through the segment when the window takes its words as they are; false
// sends the frame Qt's way.
bool JanelaQt::mostrar_direto(std::optional<QRect> mudou) {
  if (!x11_ || x11_falhou_ || imagem_.isNull()) return false;
  const auto id = static_cast<uint32_t>(janela_nativa());
  const bool aceita = id != 0 && x11_->aceita(id);
  usar_direto(aceita);
  if (!aceita) return false;
  const QRect r = mudou.value_or(imagem_.rect());
  if (x11_->mostrar(id, imagem_.width(), imagem_.height(), imagem_.constBits(),
                    static_cast<size_t>(imagem_.bytesPerLine()), {r.x(), r.y(), r.width(), r.height()}))
    return true;
  // No segment of this size: Qt's way from now on.
  x11_falhou_ = true;
  usar_direto(false);
  return false;
}

uint8_t* JanelaQt::reservar(size_t bytes) { return x11_ ? x11_->reservar(bytes) : nullptr; }

bool JanelaQt::soltar(uint8_t* p) { return x11_ && x11_->soltar(p); }

// While frames go through the segment, Qt paints nothing of the window
// itself (no backing store to clear, fill or flush over them): its paint
// events, for exposed parts, put those parts again from the bitmap.
void JanelaQt::usar_direto(bool sim) {
  if (sim == direto_) return;
  direto_ = sim;
  setAttribute(Qt::WA_PaintOnScreen, sim);
  if (!sim) update();
}

QPaintEngine* JanelaQt::paintEngine() const { return direto_ ? nullptr : QWidget::paintEngine(); }

uint64_t JanelaQt::janela_nativa() {
  // A change of flags has Qt make a new native window, while the widget's
  // winId() still names the old, destroyed one: the window's own handle
  // has the current one, made here when it is still to be made.
  if (!windowHandle()) create();
  return windowHandle() ? static_cast<uint64_t>(windowHandle()->winId()) : 0;
}

// The widget is part of the desktop, not a program window: the taskbar and
// the pager leave it out. Qt has no flag for that on X11. A window manager
// reads the states of a window when it takes it, so they go on the native
// window before each mapping (Qt adds its own to those it finds there), and
// are asked of the manager after it. Qt's own requests of the mapping (its
// states, the map) are still in its buffer after show(): they go first, or
// its states would replace the ones written here, and the request to the
// window manager would come before the manager took the window.
void JanelaQt::mostrar() {
  const bool x11 = em_x11();
  if (x11) (void)plataforma::nativo::fora_da_barra_de_tarefas(janela_nativa());
  show();
  if (x11) {
    if (auto* c = app::janela::conexao_x11_qt()) xcb_flush(c);
    (void)plataforma::nativo::fora_da_barra_de_tarefas(janela_nativa());
  }
}

void JanelaQt::menu_contexto(JanelaWidget& j, Ponto p) {
  QMenu menu;
  adicionar(menu, itens_menu(j.config, j.estilo, j.fontes));
  const bool teste = j.teste_esq != 2;
  QTimer relatorio;
  if (teste) {
    relatorio.setSingleShot(true);
    QObject::connect(&relatorio, &QTimer::timeout, &menu, [&] {
      const bool aberto = menu.isVisible();
      const QRect r = aberto ? menu.geometry() : QRect();
      const auto rect =
          aberto ? json::Valor{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()} : json::Valor{0, 0, 0, 0};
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

// The frame replaces what the window held (source composition), so only a
// part it does not cover is cleared. It is drawn in strips: Qt hands a fill
// or copy of more than about a hundred rows to its pool of threads, waking
// several of them on every frame, where one thread copies a strip this size
// faster than it can hand it out. The bytes are the same.
void JanelaQt::paintEvent(QPaintEvent* e) {
  if (direto_) {
    const auto id = static_cast<uint32_t>(janela_nativa());
    for (const QRect& r : e->region())
      (void)x11_->mostrar(id, imagem_.width(), imagem_.height(), imagem_.constBits(),
                          static_cast<size_t>(imagem_.bytesPerLine()), {r.x(), r.y(), r.width(), r.height()});
    return;
  }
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

void JanelaQt::aplicar(bool em_cima, bool travado) {
  if (em_cima == em_cima_ && travado == travado_) return;
  em_cima_ = em_cima;
  travado_ = travado;
  const bool visivel = isVisible();
  setWindowFlags(bandeiras(em_cima, travado));
  if (visivel) mostrar();
}

void JanelaQt::botao(QMouseEvent* e, bool apertado) {
  if (e->button() == Qt::LeftButton) esq_ = apertado;
  if (e->button() == Qt::RightButton) dir_ = apertado;
}

}  // namespace app::widget
