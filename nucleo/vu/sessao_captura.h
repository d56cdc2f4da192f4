#pragma once
// The loopback capture thread of one spectrum reader: listens to what is
// playing (the media player's own audio when it can be captured, else the
// default output), keeps the last 2048 mono samples and at most every 33 ms
// publishes bars and bass into the reader's EstadoCaptura. It ends by itself
// 2 s after the last request, when the default output or the target changes,
// and on any audio failure; every failure is silent.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "nucleo/espectro/analise.h"
#include "nucleo/plataforma/captura.h"
#include "nucleo/vu/captura.h"

namespace vu {

// The thread body; clears the state's running flag as its last act.
void capturar(std::shared_ptr<EstadoCaptura> estado);

// The thread's work in steps: start-up, then one pass of the loop at a time
// (the thread sleeps 10 ms between passes). Dropping it stops the client.
class SessaoCaptura {
 public:
  explicit SessaoCaptura(std::shared_ptr<EstadoCaptura> estado);
  ~SessaoCaptura();
  SessaoCaptura(const SessaoCaptura&) = delete;
  SessaoCaptura& operator=(const SessaoCaptura&) = delete;

  // False ends the thread.
  bool iniciar();
  // False leaves the loop.
  bool passo();

  // The stream being read, once started.
  struct Fluxo {
    double taxa = 0;
    uint16_t canais = 0;
    uint16_t alinhamento = 0;
    uint16_t bits = 0;
    bool flutuante = false;
    double escala = 1.0;
  };
  const Fluxo& fluxo() const { return fluxo_; }
  bool do_processo() const { return do_processo_; }

 private:
  bool abrir_processo(const std::string& app);
  bool abrir_saida();
  bool drenar(bool& com_som);
  void guardar(double amostra);

  std::shared_ptr<EstadoCaptura> estado_;
  std::string id_saida_;
  std::optional<std::string> app_;
  std::unique_ptr<plataforma::ClienteAudio> cliente_;
  bool iniciado_ = false;
  bool do_processo_ = false;
  Fluxo fluxo_;
  std::array<double, espectro::tamanho_fft> anel_{};  // circular; anel_[inicio_] is the oldest
  std::size_t inicio_ = 0;
  std::optional<espectro::AnalisadorEspectro> analisador_;
  std::vector<espectro::BandaEspectro> bandas_;
  std::vector<double> bloco_;
  std::vector<float> barras_;
  int64_t ultima_analise_ = 0, ultima_verificacao_ = 0;
  std::optional<int64_t> ultimo_som_;
};

}  // namespace vu
