#pragma once
// How often this process's threads of a given name have woken: their
// context switches so far, voluntary or not, as /proc counts them.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace apoio {

inline uint64_t trocas_da_thread(const std::string& nome) {
  uint64_t n = 0;
  std::error_code ec;
  for (const auto& t : std::filesystem::directory_iterator("/proc/self/task", ec)) {
    std::ifstream comm(t.path() / "comm");
    std::string c;
    if (!std::getline(comm, c) || c != nome) continue;
    std::ifstream status(t.path() / "status");
    for (std::string linha; std::getline(status, linha);)
      if (linha.starts_with("voluntary_ctxt_switches:") || linha.starts_with("nonvoluntary_ctxt_switches:"))
        n += std::stoull(linha.substr(linha.find(':') + 1));
  }
  return n;
}

}  // namespace apoio
