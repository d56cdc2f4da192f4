#pragma once
// What the window's handlers do to the main window as a platform window:
// the system move and resize, minimise and maximise, its size and place. The
// Qt shell implements it over the main window; tests record it.
#include <cstdint>
#include <utility>

namespace app::vinculo {

struct AreaTrabalho {
  int32_t x = 0, y = 0, largura = 0, altura = 0;  // physical pixels
};

class OperacoesJanela {
 public:
  virtual ~OperacoesJanela() = default;
  virtual bool mostrada() = 0;
  virtual bool minimizada() = 0;
  virtual bool maximizada() = 0;
  virtual void alternar_maximizar() = 0;
  virtual void minimizar() = 0;
  // Hand the move, or the resize from the edge of a hit-test code 10..17, to
  // the window system; false when it cannot.
  virtual bool iniciar_movimento() = 0;
  virtual bool iniciar_redimensionamento(int codigo) = 0;
  // A synthetic pointer-exited event, as after a system move or size loop.
  virtual void ponteiro_saiu() = 0;
  // Physical pixels.
  virtual std::pair<uint32_t, uint32_t> tamanho() = 0;
  virtual void definir_tamanho(uint32_t largura, uint32_t altura) = 0;
  virtual void definir_posicao(int32_t x, int32_t y) = 0;
  // Physical pixels per logical pixel (the system's ratio times the zoom).
  virtual float fator_escala() = 0;
  virtual void definir_zoom(double zoom) = 0;
  // The work area of the monitor that holds the window.
  virtual AreaTrabalho area_de_trabalho() = 0;
};

}  // namespace app::vinculo
