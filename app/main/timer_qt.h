#pragma once
// TimerUi over a QTimer.
#include <QObject>
#include <QTimer>
#include <functional>

#include "app/main/timer_ui.h"

namespace app::main {

class TimerQt final : public TimerUi {
 public:
  // The body run at every expiry; call it once.
  void ao_expirar(std::function<void()> corpo) { QObject::connect(&t_, &QTimer::timeout, std::move(corpo)); }
  bool ativo() const override { return t_.isActive(); }
  void iniciar(int ms) override { t_.start(ms); }
  void parar() override { t_.stop(); }

 private:
  QTimer t_;
};

}  // namespace app::main
