#pragma once
// The program's own process read from /proc; every other process is asked of
// `outros` (the simulated machine on Linux), or is unknown without it. With
// `todos` (real audio, whose sessions carry this machine's process ids) every
// process of this user that /proc has is read there (another user's are not
// looked at), and `outros` answers the rest and
// the windows, unless `janelas` (the desktop's real windows) answers those.
#include <memory>

#include "nucleo/plataforma/processos.h"

namespace plataforma::nativo {

class FonteJanelas;

class ProcessosLinux final : public Processos {
 public:
  explicit ProcessosLinux(std::shared_ptr<Processos> outros = nullptr, bool todos = false,
                          std::shared_ptr<FonteJanelas> janelas = nullptr);

  std::optional<std::string> caminho_imagem(uint32_t pid) override;
  std::optional<std::string> linha_comando(uint32_t pid) override;
  std::optional<std::vector<uint8_t>> sid_dono(uint32_t pid) override;
  std::optional<std::vector<EntradaProcesso>> instantaneo() override;
  uint32_t processo_atual() override;
  std::optional<uint32_t> processo_janela_frente() override;
  std::vector<JanelaTopo> janelas() override;
  std::optional<uint32_t> processo_pai(uint32_t pid) override;
  void aparar_memoria() override;

 private:
  bool daqui(uint32_t pid) const;
  std::shared_ptr<Processos> outros_;
  bool todos_;
  std::shared_ptr<FonteJanelas> janelas_;
};

}  // namespace plataforma::nativo
