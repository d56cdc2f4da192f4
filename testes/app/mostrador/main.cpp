// The Qt application these tests draw in, headless.
#include "testes/apoio/main_qt.h"
