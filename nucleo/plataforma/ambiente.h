#pragma once
#include <optional>
#include <string>

namespace plataforma {

// Environment variables and the process's current folder.
class Ambiente {
 public:
  virtual ~Ambiente() = default;
  virtual std::optional<std::string> obter(const std::string& nome) const = 0;
  virtual std::string pasta_atual() const = 0;
};

}  // namespace plataforma
