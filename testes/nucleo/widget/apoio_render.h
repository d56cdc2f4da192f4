#pragma once
// Small builders shared by the render tests.
#include <string>

#include "nucleo/imagem/imagem_rgba.h"
#include "nucleo/widget/capa.h"
#include "nucleo/widget/motor.h"
#include "nucleo/widget/perf.h"

namespace apoio {

inline std::string bytes(size_t n, char valor) { return std::string(n, valor); }

// A "capa" asset of side w, opaque red, with a full mask and no shadow.
inline void receber_capa(widget::motor::EstadoRender& r, const std::string& chave, int64_t w) {
  std::string carga;
  for (int64_t i = 0; i < w * w; ++i) carga += std::string("\xff\x00\x00\xff", 4);
  carga += std::string(static_cast<size_t>(w * w), '\xff');
  auto ok = widget::motor::receber_asset(r, chave, "capa", json::Valor{{"w", w}}, carga);
  if (!ok) throw std::runtime_error(ok.error());
}

inline const widget::motor::PecaAsset* pendente(const widget::motor::EstadoRender& r, std::string_view tipo) {
  for (const auto& p : r.pendentes)
    if (p.tipo == tipo) return &p;
  return nullptr;
}

// A 64 x 64 opaque picture of two gradients, as a track's cover.
inline ImagemRgba foto_degrade() {
  ImagemRgba foto{std::vector<uint8_t>(64 * 64 * 4), 64, 64};
  for (size_t i = 0; i < 64 * 64; ++i) {
    foto.pixels[i * 4] = static_cast<uint8_t>(i % 64 * 4);
    foto.pixels[i * 4 + 1] = static_cast<uint8_t>(i / 64 * 4);
    foto.pixels[i * 4 + 2] = 160;
    foto.pixels[i * 4 + 3] = 255;
  }
  return foto;
}

// The queued "capa" request answered as the main process would, from
// `foto`; false when there is none or the asset is refused.
inline bool responder_capa(widget::motor::EstadoRender& r, const ImagemRgba& foto) {
  const auto* pedido = pendente(r, "capa");
  if (!pedido) return false;
  const auto& d = pedido->dados;
  const auto preparada = widget::preparar_capa(foto, d["forma"].get<std::string>(), d["sombra"].get<double>(),
                                               d["gira"].get<bool>(), d["r"].get<double>(), d["m"].get<uint64_t>());
  return widget::motor::receber_asset(r, pedido->chave, "capa", preparada.cabecalho,
                                      std::string(preparada.carga.begin(), preparada.carga.end()))
      .has_value();
}

}  // namespace apoio
