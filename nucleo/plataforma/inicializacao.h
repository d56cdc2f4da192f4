#pragma once
// Programs started with the user's logon: named entries holding a command
// line (the Run key of the user on Windows, XDG autostart entries on Linux).
#include <optional>
#include <string>
#include <vector>

namespace plataforma {

class Inicializacao {
 public:
  virtual ~Inicializacao() = default;
  // The entry's command line; none when there is no entry or it cannot be read.
  virtual std::optional<std::string> ler(const std::string& nome) = 0;
  // Writes the entry that starts `programa` with `argumentos`, replacing an
  // older one; the platform quotes them in its own form. False when it cannot.
  virtual bool gravar(const std::string& nome, const std::string& programa,
                      const std::vector<std::string>& argumentos) = 0;
  // Removes the entry; an absent entry is no failure.
  virtual bool remover(const std::string& nome) = 0;
};

}  // namespace plataforma
