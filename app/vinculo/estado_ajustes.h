#pragma once
// The settings page's state kept between refreshes.

namespace app::main {

struct EstadoAjustes {};

}  // namespace app::main
