#pragma once
// Waking the UI thread from any thread. Wake-ups coalesce: however many
// arrive before the UI thread gets to run, one queued callback runs the
// main tick once; a wake-up made while the tick runs queues one more.
#include <functional>
#include <memory>

namespace app::main {

// Callable from any thread.
void acordar_interface();
// The shared wake-up callable that every Notificador carries.
std::shared_ptr<const std::function<void()>> acordar_compartilhado();

// The UI thread's tick slot, run by each wake-up callback.
void instalar_passo(std::shared_ptr<const std::function<void()>> passo);
// The queued callback (UI thread).
void rodar_passo_acordado();
// Runs the main tick now from the UI thread's slot; nothing before it is installed.
void rodar_passo_agora();

}  // namespace app::main
