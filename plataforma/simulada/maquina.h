#pragma once
// The simulated machine: every service as an in-memory stand-in that tests
// arrange and inspect, described as a whole by a JSON document (FORMATO.md).
#include <expected>
#include <filesystem>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "plataforma/simulada/ambiente_simulado.h"
#include "plataforma/simulada/arquivos_simulados.h"
#include "plataforma/simulada/captura_simulada.h"
#include "plataforma/simulada/relogio_virtual.h"
#include "plataforma/simulada/serial_simulada.h"
#include "plataforma/sistema.h"

namespace plataforma::simulada {

class Maquina {
 public:
  // Files of the simulated machine live under `raiz` on the real disk.
  explicit Maquina(std::filesystem::path raiz);

  // Lays the description over the machine; a wrong part is a Portuguese error.
  std::expected<void, std::string> carregar(const nlohmann::json& descricao);
  std::expected<void, std::string> carregar_arquivo(const std::filesystem::path& caminho);
  // The description used when none is given.
  static nlohmann::json descricao_padrao();

  // Every service from the stand-ins (virtual clock included).
  Sistema sistema() const;
  // The program on Linux: the real clock, environment, files and serial
  // ports of `nativo` (the simulated ports when the description names
  // some), the stand-ins for what this machine does not have.
  Sistema sistema_sobre(const Sistema& nativo) const;

  RelogioVirtual& relogio() { return *relogio_; }
  AmbienteSimulado& ambiente() { return *ambiente_; }
  ArquivosSimulados& arquivos() { return *arquivos_; }
  CapturaSimulada& captura() { return *captura_; }
  SerialSimulada& serial() { return *serial_; }

 private:
  std::shared_ptr<RelogioVirtual> relogio_;
  std::shared_ptr<AmbienteSimulado> ambiente_;
  std::shared_ptr<ArquivosSimulados> arquivos_;
  std::shared_ptr<CapturaSimulada> captura_;
  std::shared_ptr<SerialSimulada> serial_;
};

}  // namespace plataforma::simulada
