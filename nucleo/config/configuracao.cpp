#include "config/configuracao.h"

namespace config {
}  // namespace config
