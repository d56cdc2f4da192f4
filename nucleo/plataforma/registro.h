#pragma once
// The registry, read with its 64-bit and 32-bit views.
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace plataforma {

enum class RaizRegistro { maquina_local, usuario_atual };
enum class VisaoRegistro { padrao, de64, de32 };  // no flag, KEY_WOW64_64KEY, KEY_WOW64_32KEY

inline constexpr uint32_t reg_sz = 1;
inline constexpr uint32_t reg_expand_sz = 2;
inline constexpr uint32_t reg_binary = 3;
inline constexpr uint32_t reg_dword = 4;
inline constexpr uint32_t reg_multi_sz = 7;

struct ValorRegistro {
  std::string nome;
  uint32_t tipo = reg_sz;
  std::vector<uint8_t> dados;  // as stored: texts are UTF-16LE with their NULs
};

// Why RegEnumValueW stopped on an index.
enum class FimValor { fim, grande_demais, falha };

class ChaveRegistro {
 public:
  virtual ~ChaveRegistro() = default;
  // RegEnumKeyExW with a buffer of `max_nome` characters; absent at the end
  // of the list or for a longer name.
  virtual std::optional<std::string> subchave(uint32_t indice, std::size_t max_nome) = 0;
  // RegQueryValueExW; the empty name is the default value.
  virtual std::optional<ValorRegistro> valor(const std::string& nome) = 0;
  // RegEnumValueW with buffers of `max_nome` characters and `max_dados` bytes.
  virtual std::expected<ValorRegistro, FimValor> valor_indice(uint32_t indice, std::size_t max_nome,
                                                              std::size_t max_dados) = 0;
  virtual bool definir_valor(const ValorRegistro& valor) = 0;
  virtual bool apagar_valor(const std::string& nome) = 0;
};

class Registro {
 public:
  virtual ~Registro() = default;
  // RegOpenKeyExW with KEY_READ (and KEY_WRITE when asked) plus the view.
  virtual std::unique_ptr<ChaveRegistro> abrir(RaizRegistro raiz, const std::string& caminho, VisaoRegistro visao,
                                               bool escrita = false) = 0;
};

}  // namespace plataforma
