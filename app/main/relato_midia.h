#pragma once
// Test mode's report of what the media consumers were last handed: the
// widget host's track and cover, and the open View's. A whole-program test
// reads these lines on standard output to see the media session reach them.
#include <memory>
#include <optional>
#include <string>

#include "nucleo/widget/host.h"

namespace app::main {

// "widget: faixa = “título” de “artista”; capa = <id>"; none while no widget
// process runs.
std::optional<std::string> linha_widget(const ::widget::HostWidget& host);
// "modo view: faixa = “título” de “artista”; capa = <largura> x <altura>"
// (capa = nenhuma without one); none while the View is closed or busy.
std::optional<std::string> linha_modo_view(const std::shared_ptr<void>& instancia);

}  // namespace app::main
