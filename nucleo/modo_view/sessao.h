#pragma once
// The Qt-free half of a View session: building its state at open, where the
// window goes, the frame step with its pacing, and the process-wide flag that
// says a View runs.
#include <cstdint>
#include <memory>
#include <utility>

#include "nucleo/modo_view/estado.h"
#include "nucleo/modo_view/ganchos.h"

namespace modo_view {

// Logical size of a new View window (902, not 900).
inline constexpr uint32_t largura_logica = 902;
inline constexpr uint32_t altura_logica = 692;

// Everything `abrir` hands the state.
struct AberturaView {
  std::shared_ptr<JanelaView> janela;
  std::shared_ptr<CelulaControlador> controlador;
  plataforma::Sistema sistema;
  ChamadasView chamadas;
  DocumentosView documentos;
  ServicosView servicos;
  double escala_dpi = 1.0;
  GanchosView ganchos;
};

// The session state: documents loaded, capture state made, the test state
// and the card of the hooks applied, the three instants taken now.
std::shared_ptr<CelulaModoView> criar_estado(AberturaView abertura);

// Physical position and size of the window: 902 x 692 times s, centred in
// the work area, or pinned to its top-left corner when larger.
struct Colocacao {
  int32_t x = 0, y = 0;
  uint32_t largura = 0, altura = 0;
  friend bool operator==(const Colocacao&, const Colocacao&) = default;
};
Colocacao colocacao_inicial(const Retangulo& area, double s);

// The delay after a frame that took `decorrido_ms`: what is left of its
// budget, at least 2 ms.
uint32_t atraso_seguinte(uint32_t atraso, uint64_t decorrido_ms);

// One frame run by the frame timer: a frame while the state is free (16 ms
// retry when borrowed), then the delay until the next one.
uint32_t passo_quadro(CelulaModoView& celula);

// Set once a View window has been shown, cleared when its session ends.
bool view_rodando();
void definir_view_rodando(bool rodando);

}  // namespace modo_view
