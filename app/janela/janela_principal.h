#pragma once
// The main window: its globals, its markup root and the operations the rest
// of the program calls on it (show, hide, the platform window, the scale
// factor, the globals, system move and resize).
#include <QImage>
#include <QQmlEngine>
#include <QQuickWindow>
#include <expected>
#include <memory>
#include <string>

#include "app/janela/globais.h"
#include "app/janela/raiz_qt.h"

namespace app::janela {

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

  // Harmless on a visible window.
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

 private:
  JanelaPrincipal() = default;
  std::unique_ptr<GlobaisJanela> globais_;
  std::unique_ptr<QQuickWindow> janela_;
  std::unique_ptr<RaizQt> raiz_;
};

// Registers Inter and the icon font once per process.
std::expected<void, std::string> registrar_fontes();

}  // namespace app::janela
