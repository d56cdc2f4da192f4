#pragma once
// The seven-band equalizer written as a file for the outside program
// Equalizer APO: finding its configuration folder, making sure its main file
// includes ours, writing ours, and the summed response of the bands.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "nucleo/plataforma/sistema.h"

namespace equalizador {

struct EqualizadorApo {
  std::optional<std::string> pasta_config;
  std::optional<std::string> ultimo_erro;  // a later success does not clear it
};

// Status: 255 "pendente", 0 "ausente", 1 "sem_permissao", 2 "ok".
inline constexpr uint8_t apo_pendente = 255;
inline constexpr uint8_t apo_ausente = 0;
inline constexpr uint8_t apo_sem_permissao = 1;
inline constexpr uint8_t apo_ok = 2;
std::string_view texto_estado_apo(uint8_t estado);

struct BandaEq {
  std::string_view chave;
  std::string_view nome;
  std::string_view tipo;  // "LSC", "PK", "HSC"
  double freq;
  double q;
};
// The order of the bands everywhere.
extern const std::array<BandaEq, 7> bandas_eq;

// Band key -> gain in dB; a missing band counts as 0.
using GanhosEq = std::map<std::string, double>;  // as config::ganhos_eq gives it

inline constexpr std::string_view nome_arquivo_eq = "pravex_eq.txt";

std::optional<std::string> achar_pasta_config(const plataforma::Sistema& s);
uint8_t garantir_include(plataforma::Arquivos& arquivos, EqualizadorApo& apo);
std::string texto_arquivo_eq(bool ligado, const GanhosEq& ganhos);
// The preamp and the seven filters as the file writes them (the preamp is 0
// when off), for the system's own equalizer.
plataforma::EstadoEqSistema estado_eq_sistema(bool ligado, const GanhosEq& ganhos, std::string perfil = {});
// n points from 20 Hz to 20 kHz on a logarithmic axis: (Hz, dB).
std::vector<std::pair<double, double>> resposta_eq(const GanhosEq& ganhos, int n);
bool gravar_arquivo_eq(plataforma::Arquivos& arquivos, EqualizadorApo& apo, bool ligado, const GanhosEq& ganhos);

}  // namespace equalizador
