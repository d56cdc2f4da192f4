#pragma once
// The View-mode window over Qt: its own globals, the markup root and the
// operations the View's renderer and input handling use (JanelaView).
#include <QObject>
#include <QQmlEngine>
#include <QQuickWindow>
#include <array>
#include <expected>
#include <functional>
#include <memory>
#include <string>

#include "app/janela/globais.h"
#include "nucleo/modo_view/estado.h"

namespace app::modo_view {

// Receives the markup's three signals and the system close request.
class PonteModoView : public QObject {
  Q_OBJECT
 public:
  std::function<void(int, float, float)> ao_ponteiro;
  std::function<void()> ao_fechar_painel;
  std::function<void(int)> ao_arrastar_borda;
  std::function<void()> ao_fechar_janela;
  bool eventFilter(QObject* alvo, QEvent* evento) override;
 public slots:
  void ponteiro(int codigo, double x, double y);
  void fechar();
  void arrastar_borda(int codigo);
};

class CamadaQt;
class SuperficieX11;

class JanelaModoViewQt : public ::modo_view::JanelaView {
 public:
  // The window, not yet shown; an error when the markup does not load.
  static std::expected<std::shared_ptr<JanelaModoViewQt>, std::string> criar(QQmlEngine& motor);
  ~JanelaModoViewQt() override;

  QQuickWindow& janela() { return *janela_; }
  PonteModoView& ponte() { return *ponte_; }
  std::expected<void, std::string> mostrar(uint32_t largura, uint32_t altura, int32_t x, int32_t y);
  void esconder();
  // A move, a left press and a left release at a logical point, through the
  // window's own pointer handling.
  void clicar(double x, double y);
  // Starts a system move (code 2) or the resize from an edge (10..17).
  void arrastar(int codigo);
  // The screen's logical dots per inch over 96, times its pixel ratio.
  double escala_tela() const;
  ::modo_view::Retangulo area_de_trabalho() const;

  bool minimizada() override;
  double fator_escala() override;
  std::pair<uint32_t, uint32_t> tamanho_fisico() override;
  std::optional<std::pair<int32_t, int32_t>> posicao() override;
  void mover(int32_t x, int32_t y) override;
  void redimensionar(uint32_t largura, uint32_t altura) override;
  void minimizar() override;
  void definir_camada(int indice, ::modo_view::CamadaModoView camada) override;
  void definir_realce(const ::modo_view::Realce& realce) override;
  void definir_cursor_mao(bool mao) override;
  void definir_maximizada(bool maximizada) override;
  std::optional<ImagemRgba> capturar() override;
  // Whether the layers go to X11 through the program's own surface.
  bool direto_no_x11() const { return superficie_ != nullptr; }

 private:
  JanelaModoViewQt() = default;
  std::unique_ptr<janela::GlobaisJanela> globais_;
  std::unique_ptr<QQuickWindow> janela_;
  std::unique_ptr<PonteModoView> ponte_;
  ::modo_view::Realce realce_;
  std::array<CamadaQt*, 5> camadas_{};
  // On X11, the layers and the highlight are drawn here instead.
  std::unique_ptr<SuperficieX11> superficie_;
};

}  // namespace app::modo_view
