#pragma once
// The program's main routine: the command line, the panic hook, the widget
// process, a single copy per session, the controller, the tray, the main
// tick and its timers, the test hooks and the event loop.
namespace app::main {

int principal(int argc, char** argv);

}  // namespace app::main
