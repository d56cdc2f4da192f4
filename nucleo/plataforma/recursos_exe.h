#pragma once
// Resources of executable files: the version resource and the icons.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace plataforma {

// A version resource read whole (GetFileVersionInfoW).
class InfoVersao {
 public:
  virtual ~InfoVersao() = default;
  // VerQueryValueW: the bytes of the sub-block, absent when it fails.
  virtual std::optional<std::vector<uint8_t>> consultar(const std::string& subbloco) = 0;
};

// An icon handle; released with the last pointer (DestroyIcon).
class Icone {
 public:
  virtual ~Icone() = default;
};

class RecursosExe {
 public:
  virtual ~RecursosExe() = default;
  // nullptr when the file has no version resource or it cannot be read.
  virtual std::shared_ptr<InfoVersao> info_versao(const std::string& caminho) = 0;
  // PrivateExtractIconsW of icon 0 at d x d; nullptr when none came out.
  virtual std::shared_ptr<Icone> extrair_icone(const std::string& caminho, uint32_t d) = 0;
  // DrawIconEx into an n x n 32-bit top-down bitmap filled first with the
  // COLORREF `fundo` when given (else zero): the BGRA bytes, absent when the
  // bitmap cannot be made.
  virtual std::optional<std::vector<uint8_t>> desenhar_icone(const Icone& icone, uint32_t n,
                                                             std::optional<uint32_t> fundo) = 0;
};

}  // namespace plataforma
