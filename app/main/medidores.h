#pragma once
// The 33 ms meters timer: while the main window is shown and the page in view
// has live content it animates that page (the microphone meter, the channel rows' meters, the media
// card's meter) and the settings page's widget preview.
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "app/main/passo.h"
#include "app/vinculo/estado_tela.h"

namespace app::main {

struct ContextoMedidores {
  std::shared_ptr<EstadoApp> estado;
  std::shared_ptr<vinculo::CelulaTela> tela;
  std::function<bool()> janela_mostrada;
  std::function<void()> parar;  // stops the meters timer
  // The channel list's rows: how many, and row m's meter picture.
  std::function<std::size_t(const vinculo::EstadoTela&)> linhas_canais;
  std::function<void(vinculo::EstadoTela&, std::size_t, janela::Imagem)> imagem_linha;
  // Draws one frame of the widget preview (the widget's render engine).
  std::function<void(vinculo::EstadoTela&, const plataforma::Sistema&, const midia::AcessoMidia&)> desenhar_previa;
  // The Mídia card size (logical pixels) the media meter was made for.
  std::optional<std::pair<int32_t, int32_t>> cartao_medidor_midia;
  // The numbers of the meter pictures last handed to the window (see
  // vu::MedidorVu::versao): the microphone's, the media card's, each row's.
  uint64_t versao_microfone = 0, versao_midia = 0;
  std::vector<uint64_t> versoes_linhas;
};

// One run of the timer; it stops the timer when the window is hidden or the
// page in view has nothing to animate.
void atualizar_medidores(ContextoMedidores& ctx);

// Whether the page in view has something the timer animates: the widget
// preview's sub-tab, or, with the meters on, the microphone's meter, the
// channel rows or the Mídia card. The View is a window of its own, which may
// sit beside the main one: it stops nothing here.
bool medidores_em_uso(const ContextoMedidores& ctx, const vinculo::EstadoTela& t, const config::Configuracao& config);

// Updates the running mean and gives the shown level: a channel above its
// average shows up to 25% above its level, a steady one about 55% of it.
double nivel_mostrado(double nivel, double& media);
// The media meter's top offset for a card of that height.
double topo_medidor_midia(double altura_cartao);

}  // namespace app::main
