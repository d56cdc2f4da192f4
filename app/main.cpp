#include "app/janela/supressoes_lsan.h"
#include "app/main/principal.h"

extern "C" const char* __lsan_default_suppressions() { return app::janela::supressoes_lsan(); }

int main(int argc, char** argv) { return app::main::principal(argc, argv); }
