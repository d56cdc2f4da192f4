#pragma once
// Emptying the working set on Linux: the allocator's free pages go back to
// the system, and the process's clean file-backed pages leave its page
// tables. Those stay in the kernel's page cache and count again only once
// touched, as trimmed pages on Windows wait on the standby list.
#include <cstdint>
#include <string_view>
#include <vector>

namespace plataforma::nativo {

struct FaixaMemoria {
  uintptr_t inicio = 0, fim = 0;
  bool operator==(const FaixaMemoria&) const = default;
};

// The mappings of an smaps text whose resident pages can be dropped without
// losing a byte: private, not writable, backed by a file on disk (not a
// memfd, a device or a deleted file) and holding no anonymous (copied on
// write) page. A mapping the loader relocated and then made read-only holds
// such pages and is left alone. Mappings with nothing resident are skipped.
std::vector<FaixaMemoria> faixas_descartaveis(std::string_view smaps);

// Both steps for this process; a failure is ignored.
void aparar_memoria_processo();

}  // namespace plataforma::nativo
