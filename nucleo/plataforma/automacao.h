#pragma once
// UI Automation: the elements inside a window, their names, and pressing them.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "nucleo/plataforma/janelas.h"

namespace plataforma {

enum class TipoControle : int32_t { botao = 50000, hiperlink = 50005 };

class ElementoUi {
 public:
  virtual ~ElementoUi() = default;
  // Nothing when the name cannot be read.
  virtual std::optional<std::string> nome() = 0;
  // Presses the element through its invoke pattern; false when it has none
  // or the press failed.
  virtual bool invocar() = 0;
};

class ClienteAutomacao {
 public:
  virtual ~ClienteAutomacao() = default;
  // Every descendant element of the window with that control type, in tree
  // order; nothing when the window's element or the search fails.
  virtual std::optional<std::vector<std::shared_ptr<ElementoUi>>> descendentes(Janela j, TipoControle tipo) = 0;
};

class Automacao {
 public:
  virtual ~Automacao() = default;
  // Made once by the thread that uses it; null on failure.
  virtual std::shared_ptr<ClienteAutomacao> criar() = 0;
};

}  // namespace plataforma
