#pragma once
// The capture's keyboard over Qt. Qt reports keys only to the
// application that has the focus, so on Linux the capture sees the keys
// pressed while a window of the program is focused (where the capture
// button was just clicked); the modifiers come from the system's state.
#include <QObject>
#include <map>
#include <memory>
#include <set>

#include "app/vinculo/ajustes_servicos.h"

namespace app::vinculo {

class EstadoTeclasQt final : public QObject, public plataforma::EstadoTeclas {
 public:
  // Watches the application's key events from now on.
  EstadoTeclasQt();
  ~EstadoTeclasQt() override;
  bool pressionada(uint16_t vk) override;
  std::string nome(uint16_t vk) override;

  // Windows virtual-key code of a Qt key; 0 when it has none.
  static uint16_t vk_de_qt(int tecla);

 protected:
  bool eventFilter(QObject* alvo, QEvent* evento) override;

 private:
  std::set<uint16_t> presas_;
  std::map<uint16_t, int> tecla_qt_;  // the Qt key last seen for a code, for its name
};

}  // namespace app::vinculo
