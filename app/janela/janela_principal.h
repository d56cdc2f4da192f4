#pragma once
// The main window: its globals, its markup root and the operations the rest
// of the program calls on it (show, hide, the platform window, the scale
// factor, the globals, system move and resize).
#include <QImage>
#include <QQmlEngine>
#include <QQuickWindow>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "app/janela/globais.h"
#include "app/janela/raiz_qt.h"
#include "nucleo/imagem/imagem_rgba.h"

namespace app::janela {

class JanelaPrincipal;

// A reference to the main window that does not keep it alive.
class RefJanela {
 public:
  RefJanela() = default;
  // The window while it exists, else null.
  JanelaPrincipal* obter() const { return vida_.expired() ? nullptr : janela_; }

 private:
  friend class JanelaPrincipal;
  RefJanela(std::weak_ptr<void> vida, JanelaPrincipal* j) : vida_(std::move(vida)), janela_(j) {}
  std::weak_ptr<void> vida_;
  JanelaPrincipal* janela_ = nullptr;
};

class FiltroFechar;

class JanelaPrincipal {
 public:
  // Registers the embedded fonts, makes the window's globals, then its root;
  // the window is not shown yet.
  static std::expected<std::unique_ptr<JanelaPrincipal>, std::string> criar(QQmlEngine& motor);
  ~JanelaPrincipal();

  Raiz& raiz() { return *raiz_; }
  QQuickWindow& janela() { return *janela_; }
  GlobaisJanela& globais() { return *globais_; }
  Aparencia& global_aparencia() { return *globais_->aparencia; }
  ChamadasGlobais& global_secundario() { return *globais_->chamadas; }

  // Harmless on a visible window. A window shown again returns where it was
  // when it was hidden.
  std::expected<void, std::string> mostrar();
  void esconder();
  // Physical pixels per logical pixel: the system's ratio times the zoom.
  double fator_escala() const { return globais_->escala->fator(); }
  void definir_zoom(double zoom) { globais_->escala->definir_zoom(zoom); }
  // Same effect as a settings row raising `alterar_ajuste`.
  void chamar_ajuste_mudou(const std::string& chave, const std::string& valor) { raiz_->alterar_ajuste(chave, valor); }

  // Hands the move, or the resize from the edge of a hit-test code 10..17, to
  // the window system; false when it cannot (an unknown code, or a platform
  // without it).
  bool iniciar_movimento();
  bool iniciar_redimensionamento(int codigo);

  // The window's current frame.
  QImage capturar();
  // The same as 8-bit RGBA pixels, or why it could not be taken.
  std::expected<ImagemRgba, std::string> instantaneo();

  // Shown: not hidden (a minimised window is still shown).
  bool mostrada() const;
  bool minimizada() const;
  bool maximizada() const;
  // Physical pixels; setting resizes the window.
  std::pair<uint32_t, uint32_t> tamanho() const;
  void definir_tamanho(uint32_t largura, uint32_t altura);

  // The system's close command asks `tratador`, on the UI thread, whether the
  // window is to be hidden (true, also without a handler) or kept shown.
  void ao_pedido_fechar(std::function<bool()> tratador);

  // Synthetic pointer events in logical pixels, delivered at once as if they
  // came from the system; a move while a button is held carries it.
  void ponteiro_moveu(double x, double y);
  void ponteiro_pressionado(double x, double y, Qt::MouseButton botao = Qt::LeftButton);
  void ponteiro_solto(double x, double y, Qt::MouseButton botao = Qt::LeftButton);
  void ponteiro_saiu();

  RefJanela referencia_fraca() { return RefJanela(vida_, this); }

 private:
  JanelaPrincipal() = default;
  void entregar_mouse(QEvent::Type tipo, double x, double y, Qt::MouseButton botao);
  std::shared_ptr<int> vida_ = std::make_shared<int>(0);
  Qt::MouseButtons botoes_;
  std::optional<QPoint> posicao_;  // where the window was when last hidden
  std::unique_ptr<FiltroFechar> filtro_fechar_;
  std::unique_ptr<GlobaisJanela> globais_;
  std::unique_ptr<QQuickWindow> janela_;
  std::unique_ptr<RaizQt> raiz_;
};

// Registers Inter and the icon font once per process, and makes Inter the
// application's font; waits for a registration antecipar_fontes started.
std::expected<void, std::string> registrar_fontes();
// Starts registering the embedded fonts on a thread of its own (a tenth of
// the start-up before the first frame) while the UI thread builds the rest;
// the application object must exist.
void antecipar_fontes();

}  // namespace app::janela
