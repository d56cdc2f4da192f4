#pragma once
// The main window's platform operations over Qt: the system move and resize
// loops (followed by a pointer-exited event), minimise and maximise, size
// and place in physical pixels, the scale and zoom, and the work area.
#include "app/janela/janela_principal.h"
#include "app/vinculo/operacoes_janela.h"

namespace app::main {

class OperacoesQt final : public vinculo::OperacoesJanela {
 public:
  explicit OperacoesQt(janela::JanelaPrincipal& janela) : janela_(janela) {}
  bool mostrada() override;
  bool minimizada() override;
  bool maximizada() override;
  void alternar_maximizar() override;
  // Asynchronous, as the window system may be in the middle of an event.
  void minimizar() override;
  bool iniciar_movimento() override;
  bool iniciar_redimensionamento(int codigo) override;
  void ponteiro_saiu() override;
  std::pair<uint32_t, uint32_t> tamanho() override;
  void definir_tamanho(uint32_t largura, uint32_t altura) override;
  void definir_posicao(int32_t x, int32_t y) override;
  float fator_escala() override;
  void definir_zoom(double zoom) override;
  // QScreen::availableGeometry of the window's screen, in physical pixels.
  vinculo::AreaTrabalho area_de_trabalho() override;

 private:
  // After the system loop has returned, no control may stay hovered or pressed.
  void saida_apos_laco();
  janela::JanelaPrincipal& janela_;
};

}  // namespace app::main
