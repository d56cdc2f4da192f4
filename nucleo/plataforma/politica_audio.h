#pragma once
// The policy-configuration object of the audio system: endpoint properties
// (listen-to-this-device) and the default endpoint of each role.
#include <cstdint>
#include <memory>
#include <string>

#include "nucleo/plataforma/audio.h"

namespace plataforma {

struct ChavePropriedade {
  std::string formato;  // the GUID as "{xxxxxxxx-...}", upper case
  uint32_t id = 0;
  friend bool operator==(const ChavePropriedade&, const ChavePropriedade&) = default;
};

inline constexpr uint16_t vt_empty = 0;
inline constexpr uint16_t vt_bool = 11;

// The part of a PROPVARIANT the program reads and writes.
struct ValorPropriedade {
  uint16_t tipo = vt_empty;
  int32_t valor = 0;  // VT_BOOL: 0xFFFF true (as unsigned 16 bits), 0 false
};

class PolicyConfig {
 public:
  virtual ~PolicyConfig() = default;
  virtual ResultadoAudio<ValorPropriedade> ler_propriedade(const std::u16string& id, const ChavePropriedade& chave) = 0;
  virtual ResultadoAudio<void> definir_propriedade(const std::u16string& id, const ChavePropriedade& chave,
                                                   const ValorPropriedade& valor) = 0;
  virtual ResultadoAudio<void> definir_padrao(const std::u16string& id, Papel papel) = 0;
};

class PoliticaAudio {
 public:
  virtual ~PoliticaAudio() = default;
  virtual ResultadoAudio<std::shared_ptr<PolicyConfig>> criar_policy_config() = 0;
};

}  // namespace plataforma
