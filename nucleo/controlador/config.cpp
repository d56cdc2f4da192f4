#include "controlador/config.h"

namespace controlador {
}  // namespace controlador
