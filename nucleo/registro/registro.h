#pragma once
// Small registry helpers, and whether Equalizer APO is installed on the
// default output device.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "nucleo/plataforma/sistema.h"

namespace registro {

std::unique_ptr<plataforma::ChaveRegistro> abrir_chave(plataforma::Registro& r, plataforma::RaizRegistro raiz,
                                                       const std::string& caminho, plataforma::VisaoRegistro visao);
// In index order, up to the first index that fails.
std::vector<std::string> listar_subchaves(plataforma::ChaveRegistro& chave);
// The value's data as UTF-16 without trailing NULs, whatever its type; the
// empty name reads the default value.
std::optional<std::string> ler_texto(plataforma::ChaveRegistro& chave, const std::string& nome);
void apagar_valor(plataforma::ChaveRegistro& chave, const std::string& nome);

// The controller's cache of the device check.
struct VerificacaoApo {
  double instante = 0.0;  // monotonic seconds of the last evaluation
  // Outer absent: never evaluated; inner absent: no notice.
  std::optional<std::optional<std::string>> resultado;
};

// The name of the default output device when Equalizer APO is installed but
// not on it; recomputed at most every 3 s, only while the status is 2.
std::optional<std::string> dispositivo_sem_eq_apo(const plataforma::Sistema& s, uint8_t estado_apo,
                                                  VerificacaoApo& verificacao, double agora);

}  // namespace registro
