#pragma once
// The settings page's desktop-widget preview between two frames.

namespace app::main {

struct EstadoPrevia {};

}  // namespace app::main
