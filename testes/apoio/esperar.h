#pragma once
// Waiting for another thread in a test, failing instead of hanging.
#include <chrono>
#include <functional>
#include <thread>

namespace apoio {

inline bool ate(const std::function<bool()>& pronto, std::chrono::seconds limite = std::chrono::seconds(10)) {
  const auto fim = std::chrono::steady_clock::now() + limite;
  while (!pronto()) {
    if (std::chrono::steady_clock::now() > fim) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace apoio
