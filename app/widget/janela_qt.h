#pragma once
// The widget window over Qt: a frameless, translucent tool window that
// shows the frame loop's bitmap, reports the pointer and opens the context
// menu. On an X display that can reach this process's memory the frames go
// to the window through a shared-memory segment, in which the frame loop's
// bitmap itself lives; elsewhere (the offscreen and Wayland platforms, a
// remote display) through Qt's backing store.
#include <QImage>
#include <QWidget>
#include <memory>
#include <optional>
#include <span>

#include "nucleo/widget/processo.h"

namespace plataforma::nativo {
class QuadroX11;
}

namespace app::widget {

// Positions are the screen's logical pixels; the desktop offers no portable
// way to ask which window lies over a point, so the widget never counts as
// covered here.
class JanelaQt final : public QWidget,
                       public ::widget::janela::PlataformaJanela,
                       private ::widget::janela::MemoriaBitmap {
 public:
  JanelaQt();
  ~JanelaQt() override;

  ::widget::janela::JanelaWidget* estado = nullptr;

  Ponteiro ponteiro() override;
  bool propria_em(::widget::janela::Ponto p) override;
  bool outra_janela_em(::widget::janela::Ponto) override { return false; }
  ::widget::janela::AreaTrabalho area_trabalho(::widget::janela::Ponto p) override;
  double dpi() override;
  ::widget::janela::Ponto tamanho_tela() override;
  bool atualizar(std::span<const uint8_t> bitmap, int64_t largura, int64_t altura, int32_t esquerda, int32_t topo,
                 uint8_t opacidade, std::optional<::widget::perf::Regiao> sujo) override;
  void fixar_dono(bool em_cima) override { aplicar(em_cima, travado_); }
  void deixar_passar_cliques(bool travado) override { aplicar(em_cima_, travado); }
  void menu_contexto(::widget::janela::JanelaWidget& j, ::widget::janela::Ponto p) override;
  ::widget::janela::MemoriaBitmap* memoria_bitmap() override { return x11_ && !x11_falhou_ ? this : nullptr; }

  // The current native window (made when it is still to be made).
  uint64_t janela_nativa();
  // Shows the window, out of the taskbar and the pager on X11.
  void mostrar();
  // Whether frames go through the shared-memory segment now.
  bool direto_no_x11() const { return direto_; }

  QPaintEngine* paintEngine() const override;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override { botao(e, true); }
  void mouseReleaseEvent(QMouseEvent* e) override { botao(e, false); }

 private:
  void aplicar(bool em_cima, bool travado);
  void botao(QMouseEvent* e, bool apertado);
  bool mostrar_direto(std::optional<QRect> mudou);
  void usar_direto(bool sim);
  uint8_t* reservar(size_t bytes) override;
  bool soltar(uint8_t* p) override;

  QImage imagem_;
  // Kept while the bitmap may live in its memory, also once it failed.
  std::unique_ptr<plataforma::nativo::QuadroX11> x11_;
  bool x11_falhou_ = false;
  bool direto_ = false;
  std::optional<QPoint> ponto_;
  int opacidade_ = -1;
  bool esq_ = false;
  bool dir_ = false;
  bool em_cima_ = false;
  bool travado_ = false;
};

}  // namespace app::widget
