#pragma once
// Small builders shared by the render tests.
#include <string>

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

}  // namespace apoio
