#pragma once
// The tray icon: tip "PRAVEX", a click or double click opens the main
// window, the menu holds "Abrir PRAVEX" and "Sair", and balloons carry the
// controller's notifications. The icon lives on the UI thread; its actions
// reach the controller as events on its channel.
#include <QImage>
#include <memory>
#include <string>

#include "nucleo/controlador/mensagens.h"

class QSystemTrayIcon;
class QMenu;

namespace app::main {

// One byte per action, as the controller's forwarder reads them.
enum class AcaoBandeja : uint8_t { abrir = 0, sair = 1 };

// The tray's picture: 64 x 64 RGBA.
QImage imagem_bandeja();

class Bandeja {
 public:
  // None when the desktop has no tray (offscreen, CI): the program then runs
  // without balloons and closing the window ends it.
  static std::unique_ptr<Bandeja> criar(controlador::Notificador notificador);
  ~Bandeja();
  void balao(const std::string& titulo, const std::string& texto);

 private:
  Bandeja() = default;
  std::unique_ptr<QMenu> menu_;
  std::unique_ptr<QSystemTrayIcon> icone_;
};

// The controller event of each tray action.
controlador::EventoControlador evento_da_acao(AcaoBandeja acao);

}  // namespace app::main
