// Phone bytes into the bridge's parsers: the upgrade request and the frame
// reader, then each message through the JSON reader.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "nucleo/mobile/protocolo.h"

namespace {

class CanalMemoria final : public mobile::CanalBytes {
 public:
  CanalMemoria(const uint8_t* d, std::size_t n, std::size_t passo) : d_(d), n_(n), passo_(passo) {}
  std::optional<std::size_t> ler(std::span<uint8_t> b) override {
    std::size_t k = b.size() < passo_ ? b.size() : passo_;
    if (k > n_ - pos_) k = n_ - pos_;
    for (std::size_t i = 0; i < k; ++i) b[i] = d_[pos_ + i];
    pos_ += k;
    return k;
  }
  bool escrever(std::span<const uint8_t> d) override {
    // Only pongs and the close frame are written, each within the limit.
    if (d.size() > mobile::limite_mensagem + 10) std::abort();
    return true;
  }

 private:
  const uint8_t* d_;
  std::size_t n_, pos_ = 0, passo_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, std::size_t n) {
  const std::size_t passo = n > 0 ? dados[0] % 7 + 1 : 1;  // reads of varying sizes

  CanalMemoria pedido(dados, n, passo * 300);
  if (const auto p = mobile::coletar_pedido(pedido)) {
    if (p->size() > mobile::limite_pedido + 1024) std::abort();
    (void)mobile::responder_upgrade(mobile::ler_pedido(*p));
  }

  CanalMemoria quadros(dados, n, passo);
  std::string mensagem;
  while (mobile::ler_mensagem(quadros, mensagem) == mobile::FimLeitura::mensagem) {
    if (mensagem.size() > mobile::limite_mensagem) std::abort();
    (void)mobile::ler_json_mensagem(mensagem);
  }
  return 0;
}
