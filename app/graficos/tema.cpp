#include "app/graficos/tema.h"

#include "app/vinculo/estado_tela.h"

namespace graficos {

void aplicar_tema(app::main::EstadoTela&, const json::Valor&) {}

app::janela::Imagem desenhar_anel_volume(app::main::EstadoTela&, uint32_t, int32_t, bool, bool,
                                         std::optional<int32_t>) {
  return nullptr;
}

}  // namespace graficos
