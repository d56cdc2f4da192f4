#pragma once
// The home page's card layout and its edit state.

namespace app::main {

struct EdicaoInicio {};

}  // namespace app::main
