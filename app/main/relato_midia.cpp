/*
 * Builds one line of text from the widget host's last track and cover, and another from the open
 * View's state. Both functions only read, and give no line when their source is not running.
 */
#include "app/main/relato_midia.h"

#include <fmt/format.h>

#include <stdexcept>

#include "app/modo_view/alternar.h"

namespace app::main {

std::optional<std::string> linha_widget(const ::widget::HostWidget& host) {
  if (!host.processo) return std::nullopt;
  const ::widget::FaixaWidget faixa = host.ultima_faixa.value_or(::widget::FaixaWidget{});
  return fmt::format("widget: faixa = “{}” de “{}”; capa = {}", faixa.titulo, faixa.artista, host.ultima_capa_id);
}

std::optional<std::string> linha_modo_view(const std::shared_ptr<void>& instancia) {
  const modo_view::SessaoModoView* sessao = modo_view::sessao_de(instancia);
  if (!sessao || !sessao->estado) return std::nullopt;
  try {
    // Held until the return, so title, artist and cover size come from one state. A borrow that
    // throws std::logic_error ends as no line.
    const auto e = sessao->estado->emprestar();
    const auto& capa = e->capas.capa;
    const std::string texto_capa = capa ? fmt::format("{} x {}", capa->largura, capa->altura) : "nenhuma";
    return fmt::format("modo view: faixa = “{}” de “{}”; capa = {}", e->midia.titulo, e->midia.artista, texto_capa);
  } catch (const std::logic_error&) {
    return std::nullopt;  // a frame holds it right now
  }
}

}  // namespace app::main
