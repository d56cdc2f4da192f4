#include "app/main/principal.h"

int main(int argc, char** argv) { return app::main::principal(argc, argv); }
