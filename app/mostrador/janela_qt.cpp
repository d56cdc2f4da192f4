#include "app/mostrador/janela_qt.h"

#include <xcb/xcb.h>

#include <QCursor>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <cmath>

#include "app/janela/janela_principal.h"
#include "app/janela/x11_qt.h"
#include "app/mostrador/sobreposicao.h"
#include "nucleo/comum/numeros.h"
#include "nucleo/comum/utf.h"
#include "nucleo/ui/glifos.h"
#include "plataforma/linux/x11.h"

namespace mostrador {

namespace {

class TemporizadorQt final : public Temporizador {
 public:
  TemporizadorQt() {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      if (auto f = f_) f();
    });
  }
  void iniciar(std::chrono::milliseconds intervalo, bool repetir) override {
    timer_.setSingleShot(!repetir);
    timer_.start(intervalo);
  }
  void parar() override { timer_.stop(); }
  bool ativo() const override { return timer_.isActive(); }
  void ao_disparar(std::function<void()> f) override { f_ = std::move(f); }

 private:
  QTimer timer_;
  std::function<void()> f_;
};

class Quadro final : public QWidget {
 public:
  Quadro()
      : QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool | Qt::WindowDoesNotAcceptFocus |
                             Qt::WindowTransparentForInput) {
    setWindowTitle(QStringLiteral("PRAVEX Overlay"));
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
  }
  QImage imagem;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(rect(), Qt::transparent);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.drawImage(QPointF(0, 0), imagem);
  }
};

class JanelaQt final : public JanelaSobreposta {
 public:
  bool visivel() const override { return quadro_.isVisible(); }
  void mostrar(const ImagemRgba& img, int32_t x, int32_t y, uint8_t alfa) override {
    const QImage origem(img.pixels.data(), int(img.largura), int(img.altura), int(img.largura) * 4,
                        QImage::Format_RGBA8888);
    QScreen* tela = QGuiApplication::screenAt(QCursor::pos());
    if (!tela) tela = QGuiApplication::primaryScreen();
    const double dpr = tela ? tela->devicePixelRatio() : 1.0;
    quadro_.imagem = origem.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    quadro_.imagem.setDevicePixelRatio(dpr);
    quadro_.setGeometry(numeros::arredondar_para<int>(x / dpr), numeros::arredondar_para<int>(y / dpr),
                        numeros::saturar<int>(std::ceil(img.largura / dpr)),
                        numeros::saturar<int>(std::ceil(img.altura / dpr)));
    quadro_.setWindowOpacity(alfa / 255.0);
    // The overlay is no program window: the taskbar and the pager leave it
    // out. The window manager drops the states of a window it lets go and
    // reads them when it takes one, so they go on the native window before
    // each mapping (Qt adds its own to those it finds there), and are asked
    // of the manager after it.
    const bool x11 = !quadro_.isVisible() && QGuiApplication::platformName() == QLatin1String("xcb");
    if (x11) (void)plataforma::nativo::fora_da_barra_de_tarefas(static_cast<uint64_t>(quadro_.winId()));
    quadro_.show();
    if (x11) {
      // Qt's own requests of the mapping, still in its buffer, go first: its
      // states would replace these, and the manager must have the window.
      if (auto* c = app::janela::conexao_x11_qt()) xcb_flush(c);
      (void)plataforma::nativo::fora_da_barra_de_tarefas(static_cast<uint64_t>(quadro_.winId()));
    }
    quadro_.raise();
    quadro_.update();
  }
  void definir_alfa(uint8_t alfa) override { quadro_.setWindowOpacity(alfa / 255.0); }
  void esconder() override { quadro_.hide(); }
  const QImage& imagem() const { return quadro_.imagem; }

 private:
  Quadro quadro_;
};

Retangulo area_qt() {
  QScreen* tela = QGuiApplication::screenAt(QCursor::pos());
  if (!tela) tela = QGuiApplication::primaryScreen();
  if (!tela) return {0, 0, 1920, 1080};
  const QRect a = tela->availableGeometry();
  const double dpr = tela->devicePixelRatio();
  auto fis = [dpr](int v) { return numeros::arredondar_para<int32_t>(v * dpr); };
  return {fis(a.left()), fis(a.top()), fis(a.left() + a.width()), fis(a.top() + a.height())};
}

}  // namespace

MascaraTexto rasterizar_texto_qt(std::string_view texto, std::string_view face, int altura, int peso) {
  (void)app::janela::registrar_fontes();
  const bool icones = face == "Segoe MDL2 Assets";
  QFont fonte(icones ? QStringLiteral("Material Icons") : QStringLiteral("Inter"));
  fonte.setPixelSize(std::clamp(altura, 1, 2000));
  fonte.setWeight(peso >= 700 ? QFont::Bold : QFont::Normal);
  fonte.setStyleStrategy(QFont::PreferAntialias);
  const std::u16string u16 = icones ? ui::glifos::para_fonte_aberta(utf::para_utf16(texto)) : utf::para_utf16(texto);
  const QString qtexto = QString::fromUtf16(u16.data(), qsizetype(u16.size()));
  const QFontMetrics m(fonte);
  MascaraTexto saida;
  saida.largura = size_t(std::max(m.horizontalAdvance(qtexto), 1));
  saida.altura = size_t(std::max(m.height(), 1));
  QImage img(int(saida.largura), int(saida.altura), QImage::Format_RGB32);
  img.fill(Qt::black);
  {
    QPainter p(&img);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(fonte);
    p.setPen(Qt::white);
    p.drawText(QPointF(0, m.ascent()), qtexto);
  }
  saida.cobertura.resize(saida.largura * saida.altura);
  for (size_t y = 0; y < saida.altura; ++y) {
    const auto* linha = reinterpret_cast<const QRgb*>(img.constScanLine(int(y)));
    for (size_t x = 0; x < saida.largura; ++x) saida.cobertura[y * saida.largura + x] = uint8_t(qGreen(linha[x]));
  }
  return saida;
}

FontesIcone fontes_icone_qt(const plataforma::Sistema& sistema, IconeJanela icone_janela) {
  return {sistema, rasterizar_texto_qt, std::move(icone_janela)};
}

ContextoMostrador criar_mostrador_qt(const plataforma::Sistema& sistema, IconeJanela icone_janela) {
  ServicosMostrador s;
  s.criar_janela = [] { return std::make_unique<JanelaQt>(); };
  s.area_de_trabalho = area_qt;
  s.icones = fontes_icone_qt(sistema, std::move(icone_janela));
  return criar_contexto(std::move(s), std::make_shared<TemporizadorQt>(), std::make_shared<TemporizadorQt>(),
                        std::make_shared<TemporizadorQt>());
}

}  // namespace mostrador
