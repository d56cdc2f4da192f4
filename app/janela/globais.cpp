#include "app/janela/globais.h"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QMutexLocker>
#include <QPalette>
#include <QPointF>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QStringList>
#include <atomic>

#include "app/janela/conversao.h"
#include "nucleo/ui/barra_rolagem.h"
#include "nucleo/ui/coluna_banda.h"
#include "nucleo/ui/controle_volume.h"
#include "nucleo/ui/deslizante_ajuste.h"
#include "nucleo/ui/faixa_canais.h"
#include "nucleo/ui/glifos.h"
#include "nucleo/ui/inicio.h"
#include "nucleo/ui/janela.h"
#include "nucleo/ui/paginas.h"
#include "nucleo/ui/paineis.h"

namespace app::janela {

// Returns a null QImage unless the buffer holds exactly 4 bytes a pixel, which keeps Qt from
// reading past its end: 2 by 3 needs 24 bytes. Casting the width first makes the product size_t,
// so it is not cut to 32 bits.
QImage para_qimage(const ImagemRgba& imagem) {
  if (imagem.largura == 0 || imagem.altura == 0 ||
      imagem.pixels.size() != static_cast<size_t>(imagem.largura) * imagem.altura * 4)
    return {};
  QImage q(imagem.pixels.data(), static_cast<int>(imagem.largura), static_cast<int>(imagem.altura),
           static_cast<qsizetype>(imagem.largura) * 4, QImage::Format_RGBA8888);
  // The QImage above only borrows the pixels; the copy is what lets the result outlive imagem.
  return q.copy();
}

namespace {
// A QImage over a picture's own pixels, holding the picture alive: pictures
// never change once made, and a QImage over constant data copies itself
// before any write, so Qt reads the live pictures where they are rather
// than from a copy made each frame.
QImage sobre_a_imagem(const Imagem& imagem) {
  if (!imagem || imagem->largura == 0 || imagem->altura == 0 ||
      imagem->pixels.size() != static_cast<size_t>(imagem->largura) * imagem->altura * 4)
    return {};
  // A second shared_ptr on the heap keeps the pixels alive for Qt. The cleanup function deletes it
  // when the last QImage sharing this buffer goes, even if the store has replaced the entry by
  // then.
  auto* dono = new Imagem(imagem);
  return QImage(
      static_cast<const uchar*>(imagem->pixels.data()), static_cast<int>(imagem->largura),
      static_cast<int>(imagem->altura), static_cast<qsizetype>(imagem->largura) * 4, QImage::Format_RGBA8888,
      [](void* p) { delete static_cast<Imagem*>(p); }, dono);
}
}  // namespace

ArmazemImagens::ArmazemImagens(QString id) : QQuickImageProvider(QQuickImageProvider::Image), id_(std::move(id)) {}

// Stores a picture and returns its URL, which changes only when the picture does. An unchanged URL
// means that the markup's binding sees no new value and does not load again. A null picture
// removes the entry and gives an empty URL.
QString ArmazemImagens::guardar(const QString& chave, const Imagem& imagem) {
  if (!imagem) return guardar(chave, QImage());
  {
    QMutexLocker trava(&trava_);
    // The pointer is compared first, so a picture coming from a drawing cache is recognised
    // without reading its pixels. The comparison by content catches one redrawn identically, for
    // example after that cache was emptied. Entries without origem never match.
    if (const auto it = imagens_.find(chave);
        it != imagens_.end() && it->second.origem && (it->second.origem == imagem || *it->second.origem == *imagem))
      return it->second.url;
  }
  QImage q = sobre_a_imagem(imagem);
  QMutexLocker trava(&trava_);
  // The sequence number gives each new picture an address Qt's picture cache has not seen. It is
  // raised under the lock and shared by all keys.
  return por(chave, std::move(q), imagem, QString::number(++sequencia_));
}

// There is no origem to compare with here, so each call with a picture gives a new URL, even for
// equal pixels.
QString ArmazemImagens::guardar(const QString& chave, QImage imagem) {
  QMutexLocker trava(&trava_);
  return por(chave, std::move(imagem), nullptr, QString::number(++sequencia_));
}

// For a picture replaced often under one address: the ending is fixed, so the URL does not tell
// the markup that the content changed, and no sequence number is used. origem stays null, so a
// later guardar under this key stores afresh instead of returning the fixed URL.
QString ArmazemImagens::guardar_vivo(const QString& chave, const Imagem& imagem) {
  QImage q = sobre_a_imagem(imagem);
  QMutexLocker trava(&trava_);
  return por(chave, std::move(q), nullptr, QStringLiteral("vivo"));
}

// The shared last step of the stores; the caller must hold trava_. A null image, including one
// refused by sobre_a_imagem for its size, erases the key so that an old picture cannot still be
// served.
QString ArmazemImagens::por(const QString& chave, QImage imagem, Imagem origem, const QString& fim) {
  if (imagem.isNull()) {
    imagens_.erase(chave);
    return {};
  }
  Guardada& g = imagens_[chave];
  // The three-argument arg replaces all markers in one pass, so a percent sign inside the key is
  // not taken for a marker.
  g = {std::move(imagem), std::move(origem), QStringLiteral("image://%1/%2/%3").arg(id_, chave, fim)};
  return g.url;
}

QImage ArmazemImagens::requestImage(const QString& id, QSize* tamanho, const QSize&) {
  // Drops the last segment, which only makes the URL unique: "pilula.40x20/7" looks up
  // "pilula.40x20". An old URL therefore gets the picture now stored under its key.
  const QString chave = id.section(QLatin1Char('/'), 0, -2);
  QMutexLocker trava(&trava_);
  const auto it = imagens_.find(chave);
  // Taking a QImage shares its pixels instead of copying them, so the lock is held briefly and the
  // result stays valid if the entry is replaced afterwards. An unknown key gives a null image.
  QImage imagem = it == imagens_.end() ? QImage() : it->second.imagem;
  if (tamanho) *tamanho = imagem.size();
  return imagem;
}

GeradorContornos::GeradorContornos(QString id) : QQuickImageProvider(QQuickImageProvider::Image), id_(std::move(id)) {}

void GeradorContornos::registrar(Funcao f) {
  QMutexLocker trava(&trava_);
  funcao_ = std::move(f);
}

// Writes the request as id/width/height/radius/aarrggbb/generation and draws nothing. The colour
// loses its leading #, which would start a fragment in a URL. The generation is there to change
// the address when another drawing function is registered, so Qt asks again.
QString GeradorContornos::url(int largura, int altura, int raio, const QColor& cor, int geracao) const {
  {
    QMutexLocker trava(&trava_);
    // Before a function is registered the markup gets an empty source rather than an address that
    // cannot be drawn.
    if (!funcao_) return {};
  }
  return QStringLiteral("image://%1/%2/%3/%4/%5/%6")
      .arg(id_)
      .arg(largura)
      .arg(altura)
      .arg(raio)
      .arg(cor.name(QColor::HexArgb).mid(1))
      .arg(geracao);
}

// Reads back the first four parts that url wrote and ignores the generation. Too few parts, or one
// that is not a number, gives a null image. For ff102030 the shifts give alpha 255, red 16, green
// 32 and blue 48.
QImage GeradorContornos::requestImage(const QString& id, QSize* tamanho, const QSize&) {
  const QStringList partes = id.split(QLatin1Char('/'));
  QImage imagem;
  bool ok[4] = {false, false, false, false};
  if (partes.size() >= 4) {
    const int largura = partes[0].toInt(&ok[0]);
    const int altura = partes[1].toInt(&ok[1]);
    const int raio = partes[2].toInt(&ok[2]);
    const uint argb = partes[3].toUInt(&ok[3], 16);
    if (ok[0] && ok[1] && ok[2] && ok[3]) {
      const ui::Cor cor{static_cast<uint8_t>(argb >> 16), static_cast<uint8_t>(argb >> 8), static_cast<uint8_t>(argb),
                        static_cast<uint8_t>(argb >> 24)};
      // Held while drawing, so registrar waits for a running request and cannot replace the
      // function in the middle of a call.
      QMutexLocker trava(&trava_);
      if (funcao_)
        if (const Imagem i = funcao_(largura, altura, raio, cor)) imagem = para_qimage(*i);
    }
  }
  if (tamanho) *tamanho = imagem.size();
  return imagem;
}

// Every name of the table is inserted with its default here, so the markup's bindings find a value
// before any theme is applied. Pictures start as an empty URL.
AparenciaQt::AparenciaQt(ArmazemImagens& armazem, QObject* pai) : QQmlPropertyMap(this, pai), armazem_(armazem) {
#define PRAVEX_F(nome, padrao) insert(QStringLiteral(#nome), bool{padrao});
// The result is dereferenced unchecked, so each default colour in the table must be a text that
// cor_de_texto can read.
#define PRAVEX_C(nome, padrao) insert(QStringLiteral(#nome), para_qt(*ui::cor_de_texto(padrao)));
#define PRAVEX_I(nome) insert(QStringLiteral(#nome), QString());
  PRAVEX_APARENCIA(PRAVEX_F, PRAVEX_C, PRAVEX_I)
#undef PRAVEX_F
#undef PRAVEX_C
#undef PRAVEX_I
}

// These three macros give each table row its getter and setter. The property map is the only store
// for flags and colours, and a value equal to the current one is not inserted again.
#define PRAVEX_F(nome, padrao)                                                     \
  bool AparenciaQt::nome() const { return value(QStringLiteral(#nome)).toBool(); } \
  void AparenciaQt::definir_##nome(bool valor) {                                   \
    if (valor == nome()) return;                                                   \
    insert(QStringLiteral(#nome), valor);                                          \
  }
#define PRAVEX_C(nome, padrao)                                                                      \
  ui::Cor AparenciaQt::nome() const { return de_qt(value(QStringLiteral(#nome)).value<QColor>()); } \
  void AparenciaQt::definir_##nome(ui::Cor valor) {                                                 \
    if (valor == nome()) return;                                                                    \
    insert(QStringLiteral(#nome), para_qt(valor));                                                  \
  }
// The map holds just the URL for the markup, so imagens_ keeps the picture itself for the getter.
// The "aparencia." prefix keeps these keys apart from the pill and card keys in the same store.
// Setting an equal picture again gives the same URL.
#define PRAVEX_I(nome)                                                            \
  Imagem AparenciaQt::nome() const {                                              \
    const auto it = imagens_.find(QStringLiteral(#nome));                         \
    return it == imagens_.end() ? nullptr : it->second;                           \
  }                                                                               \
  void AparenciaQt::definir_##nome(Imagem valor) {                                \
    const QString chave = QStringLiteral(#nome);                                  \
    imagens_[chave] = valor;                                                      \
    insert(chave, armazem_.guardar(QStringLiteral("aparencia.") + chave, valor)); \
  }
PRAVEX_APARENCIA(PRAVEX_F, PRAVEX_C, PRAVEX_I)
#undef PRAVEX_F
#undef PRAVEX_C
#undef PRAVEX_I

PaletaSistema::PaletaSistema(QObject* pai) : QObject(pai) {
  if (qApp) qApp->installEventFilter(this);
}

// A scheme of 1 gives white and 2 gives black at alpha 0xe6; other values leave the choice to the
// desktop palette, where a window lightness of 127 gives white and 128 black.
QColor PaletaSistema::cor_primeiro_plano() const {
  static const QColor branco(0xff, 0xff, 0xff), preto(0, 0, 0, 0xe6);
  if (esquema_ == 1) return branco;
  if (esquema_ == 2) return preto;
  // Unknown: ask again; the palette's window colour tells a dark desktop.
  const bool escuro = QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
  return escuro ? branco : preto;
}

void PaletaSistema::definir_esquema_cores(int esquema) {
  if (esquema == esquema_) return;
  esquema_ = esquema;
  emit mudou();
}

bool PaletaSistema::eventFilter(QObject* alvo, QEvent* evento) {
  // A filter on the application object sees the events of other objects as well, hence the test of
  // alvo. It returns false so that the event still reaches its target.
  if (alvo == qApp && evento->type() == QEvent::ApplicationPaletteChange) emit mudou();
  return false;
}

// All four values are set before the one signal, so a listener never sees a new position with an
// old size. It is emitted even when nothing changed.
void PosicaoPopup::definir(double x, double y, double largura, double altura) {
  x_ = x;
  y_ = y;
  largura_ = largura;
  altura_ = altura;
  emit mudou();
}

ChamadasGlobais::ChamadasGlobais(ArmazemImagens& armazem, GeradorContornos& contornos, QObject* pai)
    : QObject(pai), armazem_(armazem), contornos_(contornos) {}

// The function is stored before the generation rises and the signal goes out, so bindings that
// evaluate again on the signal already call the new one. The other two registrations keep the same
// order.
void ChamadasGlobais::registrar_contorno_pilula(FuncaoPilula f) {
  pilula_ = std::move(f);
  ++geracao_;
  emit geracao_mudou();
}

void ChamadasGlobais::registrar_contorno_tingido(GeradorContornos::Funcao f) {
  contornos_.registrar(std::move(f));
  ++geracao_;
  emit geracao_mudou();
}

// Returns at once, as the drawing waits until Qt Quick requests the address; contorno_pilula and
// cartao_arredondado draw during the call.
QString ChamadasGlobais::contorno_tingido(int largura, int altura, int raio, const QColor& cor) const {
  return contornos_.url(largura, altura, raio, cor, geracao_);
}

void ChamadasGlobais::registrar_cartao_arredondado(FuncaoCartao f) {
  cartao_ = std::move(f);
  ++geracao_;
  emit geracao_mudou();
}

QString ChamadasGlobais::contorno_pilula(int largura, int altura) {
  if (!pilula_) return {};
  // The key uses the size as asked. A function that caches returns the same shared picture for the
  // same size, which guardar recognises, so repeated evaluations keep one URL.
  return armazem_.guardar(QStringLiteral("pilula.%1x%2").arg(largura).arg(altura), pilula_(largura, altura));
}

QString ChamadasGlobais::cartao_arredondado(int largura, int altura, int raio, int margem, bool claro) {
  if (!cartao_) return {};
  // Holds every argument the picture depends on; leaving one out would let two different cards
  // replace each other under one key.
  const QString chave =
      QStringLiteral("cartao.%1x%2.%3.%4.%5").arg(largura).arg(altura).arg(raio).arg(margem).arg(claro ? 1 : 0);
  return armazem_.guardar(chave, cartao_(largura, altura, raio, margem, claro));
}

// The screen's ratio times the user's zoom: 1.5 with a zoom of 2 gives 3. Without a window the
// ratio counts as 1.
double EscalaJanela::fator() const { return (janela_ ? janela_->devicePixelRatio() : 1.0) * zoom_; }

void EscalaJanela::definir_zoom(double zoom) {
  // Written as a negation so that NaN is refused along with zero and negative values.
  if (!(zoom > 0) || zoom == zoom_) return;
  zoom_ = zoom;
  emit mudou();
}

void EscalaJanela::acompanhar(QQuickWindow* janela) {
  janela_ = janela;
  // fator reads the ratio on each call, and another screen may have a different one, so the change
  // of screen has to be passed on as mudou.
  connect(janela, &QWindow::screenChanged, this, &EscalaJanela::mudou);
  emit mudou();
}

int Regras::pagina(const QString& chave) const {
  const auto p = ui::pagina_da_chave(chave.toStdString());
  // An unknown key gives -1.
  return p ? ui::numero(*p) : -1;
}

QString Regras::titulo_pagina(double pagina) const {
  const auto t = ui::janela::titulo_pagina(pagina);
  // The length is passed because a string view need not end in a null character.
  return QString::fromUtf8(t.data(), static_cast<qsizetype>(t.size()));
}

double Regras::passo_veu(double nivel) const { return ui::janela::passo_veu(nivel); }

QString Regras::texto_selo(int nao_lidas) const {
  return QString::fromStdString(ui::janela::texto_selo(nao_lidas).value_or(""));
}

bool Regras::menu_estreito(double largura_menu) const { return ui::janela::menu_estreito(largura_menu); }

double Regras::tamanho_implicito(double minimo, double preferido) const {
  return ui::janela::tamanho_implicito(minimo, preferido);
}

QString Regras::glifo(const QString& texto) const {
  // The view borrows the text's own UTF-16 units without a copy and is used only within this call.
  const std::u16string s = ui::glifos::para_fonte_aberta(
      std::u16string_view(reinterpret_cast<const char16_t*>(texto.utf16()), static_cast<size_t>(texto.size())));
  return QString::fromStdU16String(s);
}

// Turns each resize border into a map the markup can read, with the cursor as Qt's number. The
// main diagonal becomes SizeFDiagCursor, the one from top left to bottom right, and the secondary
// becomes SizeBDiagCursor.
QVariantList Regras::bordas(double largura, double altura) const {
  QVariantList lista;
  for (const auto& b : ui::janela::bordas(largura, altura)) {
    Qt::CursorShape cursor = Qt::SizeHorCursor;
    switch (b.cursor) {
      case ui::janela::Cursor::horizontal:
        cursor = Qt::SizeHorCursor;
        break;
      case ui::janela::Cursor::vertical:
        cursor = Qt::SizeVerCursor;
        break;
      case ui::janela::Cursor::diagonal_principal:
        cursor = Qt::SizeFDiagCursor;
        break;
      case ui::janela::Cursor::diagonal_secundaria:
        cursor = Qt::SizeBDiagCursor;
        break;
    }
    lista.append(QVariantMap{{QStringLiteral("x"), b.area.x},
                             {QStringLiteral("y"), b.area.y},
                             {QStringLiteral("largura"), b.area.largura},
                             {QStringLiteral("altura"), b.area.altura},
                             {QStringLiteral("codigo"), b.codigo},
                             {QStringLiteral("cursor"), static_cast<int>(cursor)}});
  }
  return lista;
}

namespace {
// An empty QVariant reaches the markup as undefined, which keeps "no turn" distinct from a
// displacement of 0, 0.
QVariant ponto_ou_nada(const std::optional<ui::controle_volume::Deslocamento>& d) {
  return d ? QVariant(QPointF(d->dx, d->dy)) : QVariant();
}
}  // namespace

QVariant Regras::girar_ao_pressionar(double mx, double my, double w, double h) const {
  return ponto_ou_nada(ui::controle_volume::girar_ao_pressionar(mx, my, w, h));
}

QVariant Regras::girar_ao_mover(double mx, double my, double w, double h) const {
  return ponto_ou_nada(ui::controle_volume::girar_ao_mover(mx, my, w, h));
}

double Regras::fracao_deslizante(double my, double altura_imagem) const {
  return ui::controle_volume::fracao_deslizante(my, altura_imagem);
}

double Regras::fracao_ajuste(double valor, double minimo, double maximo) const {
  return ui::deslizante_ajuste::fracao(valor, minimo, maximo);
}

int Regras::valor_ajuste(double mx, int minimo, int maximo) const {
  return ui::deslizante_ajuste::valor_no_ponteiro(mx, minimo, maximo);
}

double Regras::altura_alca_ajustes(double trilho, double altura_visivel, double altura_conteudo) const {
  return ui::barra_rolagem::altura_alca(trilho, altura_visivel, altura_conteudo);
}

double Regras::y_alca_ajustes(double distancia, double faixa, double trilho, double altura_alca) const {
  return ui::barra_rolagem::y_alca(distancia, faixa, trilho, altura_alca);
}

QVariantMap Regras::pressionar_barra_ajustes(double p, double distancia, double faixa, double trilho,
                                             double altura_visivel, double altura_alca) const {
  const auto r = ui::barra_rolagem::pressionar(p, distancia, faixa, trilho, altura_visivel, altura_alca);
  return {{QStringLiteral("ancora"), r.ancora}, {QStringLiteral("distancia"), r.distancia}};
}

double Regras::arrastar_barra_ajustes(double p, double ancora, double faixa, double trilho, double altura_alca) const {
  return ui::barra_rolagem::arrastar(p, ancora, faixa, trilho, altura_alca);
}

double Regras::rolar_barra_ajustes(double distancia, double delta, double faixa) const {
  return ui::barra_rolagem::rolar(distancia, delta, faixa);
}

double Regras::tamanho_mudo(double tamanho_texto) const { return ui::controle_volume::tamanho_mudo(tamanho_texto); }

double Regras::largura_faixa(int linhas, bool pode_adicionar) const {
  return ui::faixa_canais::largura_faixa(linhas, pode_adicionar);
}
double Regras::x_cartao(int i, bool arrastando, int arrastado, int destino) const {
  return ui::faixa_canais::x_cartao(i, arrastando, arrastado, destino);
}
double Regras::limite_rolagem(double largura_faixa, double largura_conteudo) const {
  return ui::faixa_canais::limite_rolagem(largura_faixa, largura_conteudo);
}
double Regras::rolar_faixa(double deslocamento, double delta, double limite) const {
  return ui::faixa_canais::rolar(deslocamento, delta, limite);
}
double Regras::rolar_nas_bordas(double deslocamento, double x, double largura_menu, double largura_janela,
                                double limite) const {
  return ui::faixa_canais::rolar_nas_bordas(deslocamento, x, largura_menu, largura_janela, limite);
}
int Regras::destino_arrasto(double x, double origem_x, double deslocamento, int linhas) const {
  return ui::faixa_canais::destino(x, origem_x, deslocamento, linhas);
}
bool Regras::comecou_arrasto(double dx, double dy) const { return ui::faixa_canais::comecou_arrasto(dx, dy); }
int Regras::destino_ao_soltar(int de, int destino, int linhas) const {
  return ui::faixa_canais::destino_ao_soltar(de, destino, linhas);
}
double Regras::largura_polegar(double area, double faixa) const {
  return ui::faixa_canais::largura_polegar(area, faixa);
}
double Regras::x_polegar(double area, double faixa, double deslocamento) const {
  return ui::faixa_canais::x_polegar(area, faixa, deslocamento);
}
double Regras::deslocamento_da_barra(double m, double area, double faixa) const {
  return ui::faixa_canais::deslocamento_da_barra(m, area, faixa);
}

QString Regras::texto_ganho(double ganho) const { return QString::fromStdString(ui::coluna_banda::texto_valor(ganho)); }
double Regras::y_ganho(double ganho) const { return ui::coluna_banda::y_ganho(ganho); }
double Regras::ganho_do_ponteiro(double y) const { return ui::coluna_banda::ganho_do_ponteiro(y); }
double Regras::x_perfil(double largura, int n, int i) const { return ui::coluna_banda::x_perfil(largura, n, i); }
int Regras::variante_status_eq(bool aviso, bool ligado) const {
  return ui::coluna_banda::variante_status(aviso, ligado);
}

// Returns the name of an Aparencia property, not a colour, so the markup looks the value up there.
// A style other than "destaque" or "mudo" gets the plain button's colours.
QString Regras::cor_botao(const QString& estilo, bool borda) const {
  if (estilo == QLatin1String("destaque"))
    return borda ? QStringLiteral("cor_botao_destaque_borda") : QStringLiteral("cor_botao_destaque_fundo");
  if (estilo == QLatin1String("mudo"))
    return borda ? QStringLiteral("cor_botao_mudo_borda") : QStringLiteral("cor_botao_mudo_fundo");
  return borda ? QStringLiteral("cor_botao_borda") : QStringLiteral("cor_botao_fundo");
}

QString Regras::texto_tempo(double segundos) const { return QString::fromStdString(ui::inicio::texto_tempo(segundos)); }

double Regras::posicao_escolhida(double x, double largura, double duracao) const {
  return ui::inicio::posicao_escolhida(x, largura, duracao);
}

double Regras::ganho_sob_ponteiro(double py, double base_faixas) const {
  return ui::inicio::ganho_sob_ponteiro(py, base_faixas);
}

int Regras::colunas_canais(int canais, double linhas) const { return ui::inicio::colunas_canais(canais, linhas); }
QVariantMap Regras::colocar_escolha(int tipo, double x, double y, double largura, double altura, double altura_itens,
                                    double largura_janela, double altura_janela) const {
  const auto r =
      ui::paineis::colocar_escolha(tipo, {x, y, largura, altura}, altura_itens, largura_janela, altura_janela);
  return {{QStringLiteral("x"), r.x},
          {QStringLiteral("y"), r.y},
          {QStringLiteral("largura"), r.largura},
          {QStringLiteral("altura"), r.altura}};
}

double Regras::rolar_escolha(double deslocamento, double delta, double visivel, double conteudo) const {
  return ui::paineis::rolar_escolha(deslocamento, delta, visivel, conteudo);
}

double Regras::arrastar_alca_escolha(double deslocamento, double dy, double visivel, double conteudo) const {
  return ui::paineis::arrastar_alca_escolha(deslocamento, dy, visivel, conteudo);
}

QVariantMap Regras::alca_escolha(double deslocamento, double visivel, double conteudo) const {
  const auto a = ui::paineis::alca_escolha(deslocamento, visivel, conteudo);
  return {{QStringLiteral("y"), a.y}, {QStringLiteral("altura"), a.altura}};
}

double Regras::rolar_notificacoes(double rolagem, double delta, double altura_lista) const {
  return ui::paineis::rolar_notificacoes(rolagem, delta, altura_lista);
}

namespace {
// Numbers the windows across the process. Providers are registered by name in an engine, so
// windows sharing one need different names: the first gets pravex1 and pravex1c, the second
// pravex2 and pravex2c.
std::atomic<int> proxima_janela{0};
}

GlobaisJanela::GlobaisJanela(QQmlEngine& m)
    : motor(m),
      armazem(new ArmazemImagens(QStringLiteral("pravex%1").arg(++proxima_janela))),
      contornos(new GeradorContornos(armazem->id() + QStringLiteral("c"))),
      dono_objetos(std::make_unique<QObject>()) {
  // The parent of the six objects below, which therefore live as long as dono_objetos. The context
  // only refers to them and does not own them.
  QObject* o = dono_objetos.get();
  aparencia = new AparenciaQt(*armazem, o);
  paleta = new PaletaSistema(o);
  posicao_popup = new PosicaoPopup(o);
  chamadas = new ChamadasGlobais(*armazem, *contornos, o);
  escala = new EscalaJanela(o);
  regras = new Regras(o);
  motor.addImageProvider(armazem->id(), armazem);  // the engine owns it from here
  motor.addImageProvider(contornos->id(), contornos);
  contexto = std::make_unique<QQmlContext>(motor.rootContext());
  // Set in one call, on a context of this window's own, so several windows can use the same names
  // in one engine without seeing each other's objects.
  contexto->setContextProperties({
      {QStringLiteral("Aparencia"), QVariant::fromValue<QObject*>(aparencia)},
      {QStringLiteral("PaletaSistema"), QVariant::fromValue<QObject*>(paleta)},
      {QStringLiteral("PosicaoPopup"), QVariant::fromValue<QObject*>(posicao_popup)},
      {QStringLiteral("ChamadasGlobais"), QVariant::fromValue<QObject*>(chamadas)},
      {QStringLiteral("EscalaJanela"), QVariant::fromValue<QObject*>(escala)},
      {QStringLiteral("Regras"), QVariant::fromValue<QObject*>(regras)},
  });
}

// The engine is held by reference and can outlive the window, so the providers are taken out here.
// Removal gives up the engine's ownership, so neither pointer may be used after its own call.
GlobaisJanela::~GlobaisJanela() {
  motor.removeImageProvider(contornos->id());
  motor.removeImageProvider(armazem->id());
}

}  // namespace app::janela
