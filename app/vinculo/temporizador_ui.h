#pragma once
// The Temporizador over a QTimer, also driven directly by the window
// handlers that delay or repeat a job.
#include <QObject>
#include <QTimer>
#include <functional>

#include "app/vinculo/temporizador.h"

namespace app::vinculo {

// A UI timer created stopped; every start replaces the job, so of several
// starts within the delay only the last one runs. As a Temporizador it
// repeats.
class TemporizadorUi final : public Temporizador {
 public:
  TemporizadorUi() {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      if (!timer_.isSingleShot()) {
        auto job = job_;  // the job may stop this timer
        if (job) job();
        return;
      }
      auto job = std::move(job_);  // a job may restart this timer
      job_ = nullptr;
      if (job) job();
    });
  }
  void reiniciar(int ms, std::function<void()> job, bool repetir = false) {
    job_ = std::move(job);
    timer_.setSingleShot(!repetir);
    timer_.start(ms);
  }
  void iniciar(int intervalo_ms, std::function<void()> tarefa) override {
    reiniciar(intervalo_ms, std::move(tarefa), true);
  }
  void parar() override {
    timer_.stop();
    job_ = nullptr;
  }
  bool ativo() const override { return timer_.isActive(); }

 private:
  QTimer timer_;
  std::function<void()> job_;
};

}  // namespace app::vinculo
