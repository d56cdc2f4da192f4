// The media keys of synthetic key sequences (the phone's, the macros')
// reach the current player directly. A desktop without a media-key daemon
// (a plain window manager) leaves a synthetic media key to whichever
// program grabbed it, usually none; the player's own methods always arrive.
#include <vector>

#include "plataforma/linux/midia_mpris.h"

namespace plataforma::nativo {
namespace {

std::optional<ComandoSessao> comando_da_tecla(uint16_t vk) {
  switch (vk) {
    case tecla::midia_proxima:
      return ComandoSessao::proxima;
    case tecla::midia_anterior:
      return ComandoSessao::anterior;
    case tecla::midia_parar:
      return ComandoSessao::parar;
    case tecla::midia_tocar:
      return ComandoSessao::alternar;
    default:
      return std::nullopt;
  }
}

class TecladoComMidia final : public Teclado {
 public:
  TecladoComMidia(std::shared_ptr<Midia> midia, std::shared_ptr<Teclado> teclas)
      : midia_(std::move(midia)), teclas_(std::move(teclas)) {}

  // In order, as one sequence: the keys between two media keys go on to the
  // keyboard in one piece; a media key's press commands the player and its
  // release is taken as done. The count stops where the keyboard stopped.
  size_t enviar(std::span<const EventoTecla> eventos) override {
    size_t feitos = 0;
    std::vector<EventoTecla> pendentes;
    const auto descarregar = [&] {
      if (pendentes.empty()) return true;
      const size_t n = teclas_ ? teclas_->enviar(pendentes) : 0;
      feitos += n;
      const bool todos = n == pendentes.size();
      pendentes.clear();
      return todos;
    };
    for (const auto& e : eventos) {
      const auto comando = comando_da_tecla(e.vk);
      std::shared_ptr<SessaoMidia> sessao;
      if (comando && (sessao = atual())) {
        if (!descarregar()) return feitos;
        if (!e.soltar) (void)sessao->comandar(*comando);
        ++feitos;
      } else {
        pendentes.push_back(e);
      }
    }
    (void)descarregar();
    return feitos;
  }

 private:
  std::shared_ptr<SessaoMidia> atual() {
    auto g = midia_ ? midia_->obter_gerenciador() : nullptr;
    return g ? g->sessao_atual() : nullptr;
  }

  std::shared_ptr<Midia> midia_;
  std::shared_ptr<Teclado> teclas_;
};

}  // namespace

std::shared_ptr<Teclado> teclado_com_midia(std::shared_ptr<Midia> midia, std::shared_ptr<Teclado> teclas) {
  return std::make_shared<TecladoComMidia>(std::move(midia), std::move(teclas));
}

}  // namespace plataforma::nativo
