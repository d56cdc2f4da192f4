#include "sistema/barra.h"

#include "controlador/pedidos.h"

namespace sistema {

plataforma::BotoesMiniatura montar_botoes(bool tem_midia, bool tocando, uint8_t microfone) {
  const bool mudo = microfone == 1;
  return {{
      {7400, "anterior", "Anterior", !tem_midia},
      {7401, tocando ? "pausar" : "tocar", tocando ? "Pausar" : "Tocar", !tem_midia},
      {7402, "proxima", "Próxima", !tem_midia},
      {7403, mudo ? "mic_mudo" : "mic", mudo ? "Reativar microfone" : "Mutar microfone", microfone == 2},
  }};
}

std::optional<std::string> nome_do_botao(uint32_t id) {
  switch (id) {
    case 7400: return "anterior";
    case 7401: return "tocar";
    case 7402: return "proxima";
    case 7403: return "microfone";
    default: return std::nullopt;
  }
}

bool BarraMiniaturas::adicionar(plataforma::BarraTarefas& barra) {
  if (!adicionados_ && barra.adicionar(montar_botoes(tem_midia_, tocando_, microfone_))) adicionados_ = true;
  return adicionados_;
}

bool BarraMiniaturas::atualizar(plataforma::BarraTarefas& barra, bool tem_midia, bool tocando, uint8_t microfone) {
  if (!instalada_) {
    instalada_ = barra.instalar([n = notificador_](uint32_t id) {
      if (auto nome = nome_do_botao(id)) controlador::notificar(n, controlador::evento::BotaoBarra{*nome});
    });
    if (!instalada_) return false;
    adicionar(barra);  // harmless while the taskbar button does not exist yet
    return adicionados_;
  }
  if (barra.recriada()) adicionados_ = false;
  if (!adicionados_) {
    tem_midia_ = tem_midia;
    tocando_ = tocando;
    microfone_ = microfone;
    return adicionar(barra);
  }
  if (tem_midia != tem_midia_ || tocando != tocando_ || microfone != microfone_) {
    // Kept only once sent, so a failed update is tried again next time.
    if (barra.atualizar(montar_botoes(tem_midia, tocando, microfone))) {
      tem_midia_ = tem_midia;
      tocando_ = tocando;
      microfone_ = microfone;
    }
  }
  return adicionados_;
}

}  // namespace sistema
