#pragma once
// The widget process (`pravex --widget`): a frameless, translucent window
// that stays below other windows (or on top, per settings) and shows the
// frames the widget draws from what the host sends on standard input.
#include <functional>
#include <string>

#include "nucleo/widget/processo.h"

namespace app::widget {

// Runs the widget process until the host says "sair", closes the pipe or
// sends an unreadable frame. Returns the exit code (0).
int executar_processo(int argc, char** argv);

// Body of the standard-input reader: every frame goes on the queue and
// `acordar` is called; at the end of input, on a read error or on JSON that
// does not parse, the end marker goes on the queue, `acordar` once more.
void ler_stdin(const comum::Emissor<::widget::janela::ItemFila>& fila, const std::function<void()>& acordar,
               const ::widget::LerBytes& ler);

}  // namespace app::widget
