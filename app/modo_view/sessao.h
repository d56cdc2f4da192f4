#pragma once
// A View session as the shell keeps it: the shared state, the window and the
// frame timer. Opening builds the window and its state, places and shows it
// and starts the frames; ending stops and hides everything.
#include <QQmlEngine>
#include <QTimer>
#include <memory>
#include <optional>

#include "app/modo_view/janela_modo_view.h"
#include "nucleo/modo_view/sessao.h"

namespace app::modo_view {

struct SessaoModoView {
  std::shared_ptr<::modo_view::CelulaModoView> estado;
  std::shared_ptr<JanelaModoViewQt> janela;
  std::shared_ptr<QTimer> temporizador;
  std::vector<std::unique_ptr<QTimer>> cliques;  // the scripted clicks of the test hook
};

// What the shell hands over besides the controller and the four callbacks.
struct OpcoesAbertura {
  QQmlEngine* motor = nullptr;
  // None: the documents in the data folder (modo_view::documentos_em_arquivos).
  std::optional<::modo_view::DocumentosView> documentos;
  // None: the controller's own media seek.
  std::function<void(double)> buscar_posicao;
};

// The View opened: none when the window cannot be made or shown. The
// controller's Sistema serves for the clock, the files and the fonts.
std::optional<SessaoModoView> abrir(std::shared_ptr<::modo_view::CelulaControlador> controlador,
                                    ::modo_view::ChamadasView chamadas, const OpcoesAbertura& opcoes);

// Ends a session (nothing for an empty one).
void encerrar_sessao(std::optional<SessaoModoView>& sessao);

// (Re)arms the single-shot frame timer with the frame closure.
void agendar_quadro(const std::shared_ptr<QTimer>& temporizador,
                    const std::shared_ptr<::modo_view::CelulaModoView>& estado, uint32_t atraso_ms);

// The open session follows a setting changed or reset in the main window.
void recarregar_config(SessaoModoView& sessao);

}  // namespace app::modo_view
