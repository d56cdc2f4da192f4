#pragma once
// The window-wide globals of one top-level window. Each window owns its own
// set and hands it to its markup through its own QML context, so the main
// window and the View-mode window keep independent themes.
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QQmlContext>
#include <QQmlPropertyMap>
#include <QQuickImageProvider>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <map>
#include <memory>

#include "app/janela/aparencia.h"

class QQmlEngine;
class QQuickWindow;

namespace app::janela {

// Pictures the window shows, by key; the markup reaches them through URLs
// of this provider, which change with every new picture so Image reloads.
// The picture a key already holds, stored again, keeps its URL: a model
// row read again after a refresh must not make the markup reload it.
class ArmazemImagens : public QQuickImageProvider {
 public:
  explicit ArmazemImagens(QString id);
  // URL of the stored picture; empty text for the empty picture.
  QString guardar(const QString& chave, const Imagem& imagem);
  QString guardar(const QString& chave, QImage imagem);
  // The same for a picture that changes in place, up to thirty times a
  // second (a live meter): its URL stays the key's whatever the picture, so
  // no binding runs again and no new text is made per frame; the items that
  // show it are told with ImagemDireta::recarregar.
  QString guardar_vivo(const QString& chave, const Imagem& imagem);
  QImage requestImage(const QString& id, QSize* tamanho, const QSize& pedido) override;
  const QString& id() const { return id_; }

 private:
  QString id_;
  QMutex trava_;
  struct Guardada {
    QImage imagem;
    Imagem origem;  // what `imagem` was made from, when it came as a picture
    QString url;
  };
  std::map<QString, Guardada> imagens_;
  // With the lock held: the picture under `chave` at a URL ending in `fim`;
  // a null picture takes the key's out.
  QString por(const QString& chave, QImage imagem, Imagem origem, const QString& fim);
  quint64 sequencia_ = 0;
};

// Tinted pill outlines, drawn when the markup asks for their URL
// (image://<id>/<largura>/<altura>/<raio>/<#aarrggbb>/<geracao>); nothing is
// stored per URL here, so an animated tint leaves no trail of pictures.
class GeradorContornos : public QQuickImageProvider {
 public:
  using Funcao = std::function<Imagem(int largura, int altura, int raio, ui::Cor cor)>;
  explicit GeradorContornos(QString id);
  void registrar(Funcao f);
  // Empty until a function is registered: a URL before that only earns the
  // engine's "Failed to get image from provider" warning.
  QString url(int largura, int altura, int raio, const QColor& cor, int geracao) const;
  QImage requestImage(const QString& id, QSize* tamanho, const QSize& pedido) override;
  const QString& id() const { return id_; }

 private:
  QString id_;
  mutable QMutex trava_;
  Funcao funcao_;
};

class AparenciaQt : public QQmlPropertyMap, public Aparencia {
  Q_OBJECT
 public:
  AparenciaQt(ArmazemImagens& armazem, QObject* pai);
#define PRAVEX_F(nome, padrao) \
  bool nome() const override;  \
  void definir_##nome(bool valor) override;
#define PRAVEX_C(nome, padrao)   \
  ui::Cor nome() const override; \
  void definir_##nome(ui::Cor valor) override;
#define PRAVEX_I(nome)          \
  Imagem nome() const override; \
  void definir_##nome(Imagem valor) override;
  PRAVEX_APARENCIA(PRAVEX_F, PRAVEX_C, PRAVEX_I)
#undef PRAVEX_F
#undef PRAVEX_C
#undef PRAVEX_I

 private:
  ArmazemImagens& armazem_;
  std::map<QString, Imagem> imagens_;
};

// Colour scheme of the window as the window system reports it (0 unknown,
// 1 dark, 2 light) and the foreground colour that follows it.
class PaletaSistema : public QObject {
  Q_OBJECT
  Q_PROPERTY(int esquema_cores READ esquema_cores NOTIFY mudou)
  Q_PROPERTY(QColor cor_primeiro_plano READ cor_primeiro_plano NOTIFY mudou)
 public:
  explicit PaletaSistema(QObject* pai);
  int esquema_cores() const { return esquema_; }
  QColor cor_primeiro_plano() const;
  // Qt 6.4 cannot ask the window system for its scheme; the platform layer
  // reports it here when it knows.
  void definir_esquema_cores(int esquema);
  bool eventFilter(QObject* alvo, QEvent* evento) override;
 signals:
  void mudou();

 private:
  int esquema_ = 0;
};

// Rectangle, in window coordinates, that a popup anchors to.
class PosicaoPopup : public QObject {
  Q_OBJECT
  Q_PROPERTY(qreal x MEMBER x_ NOTIFY mudou)
  Q_PROPERTY(qreal y MEMBER y_ NOTIFY mudou)
  Q_PROPERTY(qreal largura MEMBER largura_ NOTIFY mudou)
  Q_PROPERTY(qreal altura MEMBER altura_ NOTIFY mudou)
 public:
  using QObject::QObject;
  double x() const { return x_; }
  double y() const { return y_; }
  double largura() const { return largura_; }
  double altura() const { return altura_; }
  void definir(double x, double y, double largura, double altura);
 signals:
  void mudou();

 private:
  qreal x_ = 0, y_ = 0, largura_ = 0, altura_ = 0;
};

// Picture functions that bindings call; their handlers are the program's.
// Registering one bumps `geracao`, which every such binding reads, so the
// bindings are evaluated again.
class ChamadasGlobais : public QObject {
  Q_OBJECT
  Q_PROPERTY(int geracao READ geracao NOTIFY geracao_mudou)
 public:
  using FuncaoPilula = std::function<Imagem(int largura, int altura)>;
  using FuncaoCartao = std::function<Imagem(int largura, int altura, int raio, int margem, bool claro)>;
  ChamadasGlobais(ArmazemImagens& armazem, GeradorContornos& contornos, QObject* pai);
  int geracao() const { return geracao_; }
  void registrar_contorno_pilula(FuncaoPilula f);
  void registrar_contorno_tingido(GeradorContornos::Funcao f);
  void registrar_cartao_arredondado(FuncaoCartao f);
  Q_INVOKABLE QString contorno_pilula(int largura, int altura);
  // The pill outline in `cor` (colour replaced, alpha scaled by the colour's
  // alpha), in physical pixels; the software scene graph cannot tint the
  // white one, so a tint animation asks for one picture per frame.
  Q_INVOKABLE QString contorno_tingido(int largura, int altura, int raio, const QColor& cor) const;
  Q_INVOKABLE QString cartao_arredondado(int largura, int altura, int raio, int margem, bool claro);
 signals:
  void geracao_mudou();

 private:
  ArmazemImagens& armazem_;
  GeradorContornos& contornos_;
  FuncaoPilula pilula_;
  FuncaoCartao cartao_;
  int geracao_ = 0;
};

// The interface zoom: one scale on the content item, since Qt cannot change
// a window's device pixel ratio while it runs. `fator` is the scale factor
// the Parts' formulas use (physical pixels per logical pixel).
class EscalaJanela : public QObject {
  Q_OBJECT
  Q_PROPERTY(qreal zoom READ zoom NOTIFY mudou)
  Q_PROPERTY(qreal fator READ fator NOTIFY mudou)
 public:
  using QObject::QObject;
  double zoom() const { return zoom_; }
  double fator() const;
  void definir_zoom(double zoom);
  void acompanhar(QQuickWindow* janela);
 signals:
  void mudou();

 private:
  double zoom_ = 1;
  QPointer<QQuickWindow> janela_;
};

// Stateless decisions the markup asks of C++ (ui::janela, ui::controle_volume,
// ui::glifos), so that what a gesture or a value means is tested without QML.
class Regras : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  // A page's number by its key ("inicio", "apps", "mic", "eq", "ajustes"); -1 for any other.
  Q_INVOKABLE int pagina(const QString& chave) const;
  Q_INVOKABLE QString titulo_pagina(double pagina) const;
  Q_INVOKABLE double passo_veu(double nivel) const;
  Q_INVOKABLE QString texto_selo(int nao_lidas) const;
  Q_INVOKABLE bool menu_estreito(double largura_menu) const;
  Q_INVOKABLE double tamanho_implicito(double minimo, double preferido) const;
  Q_INVOKABLE QString glifo(const QString& texto) const;
  // Rows {x, y, largura, altura, codigo, cursor} of the eight resize edges.
  Q_INVOKABLE QVariantList bordas(double largura, double altura) const;
  // The offset to report as a point, or undefined when the gesture is ignored.
  Q_INVOKABLE QVariant girar_ao_pressionar(double mx, double my, double w, double h) const;
  Q_INVOKABLE QVariant girar_ao_mover(double mx, double my, double w, double h) const;
  Q_INVOKABLE double fracao_deslizante(double my, double altura_imagem) const;
  // The settings slider: knob fraction, and the value under the pointer.
  Q_INVOKABLE double fracao_ajuste(double valor, double minimo, double maximo) const;
  Q_INVOKABLE int valor_ajuste(double mx, int minimo, int maximo) const;
  // The settings scroll bar: thumb height and top, and the distance scrolled
  // after a press ({ancora, distancia}), a thumb drag and a wheel turn.
  Q_INVOKABLE double altura_alca_ajustes(double trilho, double altura_visivel, double altura_conteudo) const;
  Q_INVOKABLE double y_alca_ajustes(double distancia, double faixa, double trilho, double altura_alca) const;
  Q_INVOKABLE QVariantMap pressionar_barra_ajustes(double p, double distancia, double faixa, double trilho,
                                                   double altura_visivel, double altura_alca) const;
  Q_INVOKABLE double arrastar_barra_ajustes(double p, double ancora, double faixa, double trilho,
                                            double altura_alca) const;
  Q_INVOKABLE double rolar_barra_ajustes(double distancia, double delta, double faixa) const;
  Q_INVOKABLE double tamanho_mudo(double tamanho_texto) const;
  // The Aplicativos page's strip (ui::faixa_canais).
  Q_INVOKABLE double largura_faixa(int linhas, bool pode_adicionar) const;
  Q_INVOKABLE double x_cartao(int i, bool arrastando, int arrastado, int destino) const;
  Q_INVOKABLE double limite_rolagem(double largura_faixa, double largura_conteudo) const;
  Q_INVOKABLE double rolar_faixa(double deslocamento, double delta, double limite) const;
  Q_INVOKABLE double rolar_nas_bordas(double deslocamento, double x, double largura_menu, double largura_janela,
                                      double limite) const;
  Q_INVOKABLE int destino_arrasto(double x, double origem_x, double deslocamento, int linhas) const;
  Q_INVOKABLE bool comecou_arrasto(double dx, double dy) const;
  Q_INVOKABLE int destino_ao_soltar(int de, int destino, int linhas) const;
  Q_INVOKABLE double largura_polegar(double area, double faixa) const;
  Q_INVOKABLE double x_polegar(double area, double faixa, double deslocamento) const;
  Q_INVOKABLE double deslocamento_da_barra(double m, double area, double faixa) const;
  // The Equalizador page's columns and presets (ui::coluna_banda).
  Q_INVOKABLE QString texto_ganho(double ganho) const;
  Q_INVOKABLE double y_ganho(double ganho) const;
  Q_INVOKABLE double ganho_do_ponteiro(double y) const;
  Q_INVOKABLE double x_perfil(double largura, int n, int i) const;
  Q_INVOKABLE int variante_status_eq(bool aviso, bool ligado) const;
  // Name of the Aparencia colour of a button in style `estilo` ("destaque",
  // "mudo", anything else normal): its fill, or its border.
  Q_INVOKABLE QString cor_botao(const QString& estilo, bool borda) const;
  // The home page's cards (ui::inicio).
  Q_INVOKABLE QString texto_tempo(double segundos) const;
  Q_INVOKABLE double posicao_escolhida(double x, double largura, double duracao) const;
  Q_INVOKABLE double ganho_sob_ponteiro(double py, double base_faixas) const;
  Q_INVOKABLE int colunas_canais(int canais, double linhas) const;
  // The floating panels (ui::paineis): the choice list's box {x, y, largura,
  // altura} fully open, its scrolling and thumb {y, altura}, the
  // notifications list's scrolling.
  Q_INVOKABLE QVariantMap colocar_escolha(int tipo, double x, double y, double largura, double altura,
                                          double altura_itens, double largura_janela, double altura_janela) const;
  Q_INVOKABLE double rolar_escolha(double deslocamento, double delta, double visivel, double conteudo) const;
  Q_INVOKABLE double arrastar_alca_escolha(double deslocamento, double dy, double visivel, double conteudo) const;
  Q_INVOKABLE QVariantMap alca_escolha(double deslocamento, double visivel, double conteudo) const;
  Q_INVOKABLE double rolar_notificacoes(double rolagem, double delta, double altura_lista) const;
};

// The record of one window's globals; created before the window's root and
// freed with it.
struct GlobaisJanela {
  explicit GlobaisJanela(QQmlEngine& motor);
  ~GlobaisJanela();
  GlobaisJanela(const GlobaisJanela&) = delete;
  GlobaisJanela& operator=(const GlobaisJanela&) = delete;

  QQmlEngine& motor;
  ArmazemImagens* armazem;      // owned by the engine, removed with the window
  GeradorContornos* contornos;  // likewise
  std::unique_ptr<QObject> dono_objetos;
  AparenciaQt* aparencia;
  PaletaSistema* paleta;
  PosicaoPopup* posicao_popup;
  ChamadasGlobais* chamadas;
  EscalaJanela* escala;
  Regras* regras;
  std::unique_ptr<QQmlContext> contexto;
};

}  // namespace app::janela
