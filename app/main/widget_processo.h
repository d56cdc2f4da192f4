#pragma once
// The widget process (the program started with "--widget"): it reads the
// host's frames from standard input on a thread of its own, tells the host
// it is ready and runs until the host sends {"t": "sair"} or closes the pipe.
#include <cstddef>
#include <functional>

#include "nucleo/widget/pipe.h"

namespace app::main {

// Reads exactly n bytes of standard input; false at its end or on an error.
bool ler_entrada(char* destino, std::size_t n);

// Writes one frame to standard output and flushes; errors are not reported.
void enviar_ao_app(const json::Valor& mensagem);

// Runs the process; the widget's window hooks in through `ao_mensagem`
// (nothing yet). Returns the exit code.
int executar_widget(int argc, char** argv, std::function<void(const ::widget::MensagemWidget&)> ao_mensagem = {});

}  // namespace app::main
