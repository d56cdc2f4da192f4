/*
 * Creates the state of a View session, computes where its window goes and paces its frames. The
 * state lives in a cell that allows one writer at a time; the frame step checks that it is free,
 * holds it for the whole frame, and subtracts the time spent from the delay the frame asked for. A
 * separate atomic flag records, for the whole process, whether a View is running.
 */
#include "nucleo/modo_view/sessao.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "nucleo/comum/numeros.h"
#include "nucleo/letra/capa.h"
#include "nucleo/modo_view/entrada.h"
#include "nucleo/modo_view/renderizar.h"

namespace modo_view {

namespace {

std::atomic<bool> rodando_global{false};

constexpr uint32_t atraso_emprestado = 16;
constexpr uint32_t atraso_minimo = 2;

}  // namespace

bool view_rodando() { return rodando_global.load(); }
void definir_view_rodando(bool rodando) { rodando_global.store(rodando); }

// The system is copied rather than moved because the capture, the font cache and the clock still
// need it. The write borrow ends on return, so the caller receives a free cell.
std::shared_ptr<CelulaModoView> criar_estado(AberturaView a) {
  auto celula = std::make_shared<CelulaModoView>();
  auto e = celula->emprestar_mut();
  e->janela = std::move(a.janela);
  e->controlador = std::move(a.controlador);
  e->sistema = a.sistema;
  e->chamadas = std::move(a.chamadas);
  e->documentos = std::move(a.documentos);
  e->servicos = std::move(a.servicos);
  e->s = a.escala_dpi > 0 ? a.escala_dpi : 1.0;
  e->captura = vu::nova_captura(a.sistema);
  e->fontes = std::make_unique<letra::CacheFontes>(a.sistema);
  e->teste = std::move(a.ganchos.teste);
  e->tempos = a.ganchos.tempos;
  e->cor_destaque = letra::cor_da_capa(std::nullopt);
  const double t = agora(*e);
  e->aberto_em = t;
  e->quadro_anterior = t;
  e->ultima_batida = t;
  // Needs the documents handed over above.
  recarregar_config(*e);
  // The card opens the panel on a given tab, and is ignored without a test state.
  if (e->teste && a.ganchos.card) {
    e->painel_aberto = true;
    e->aba = *a.ganchos.card;
  }
  return celula;
}

Colocacao colocacao_inicial(const Retangulo& area, double s) {
  Colocacao c;
  c.largura = numeros::saturar<uint32_t>(largura_logica * s);
  c.altura = numeros::saturar<uint32_t>(altura_logica * s);
  const int64_t w = c.largura, h = c.altura;
  // Computed in 64 bits, so the differences cannot overflow. For s = 2 the window is 1804 x 1384;
  // in a 1920 x 1040 area at the origin, 116 spare pixels give x = 58, and the -344 in height is
  // held at 0.
  const int64_t livre_x = static_cast<int64_t>(area.direita) - area.esquerda - w;
  const int64_t livre_y = static_cast<int64_t>(area.baixo) - area.topo - h;
  // Integer division truncates towards zero, as the placement asks.
  c.x = numeros::saturar<int32_t>(static_cast<double>(area.esquerda + std::max<int64_t>(livre_x / 2, 0)));
  c.y = numeros::saturar<int32_t>(static_cast<double>(area.topo + std::max<int64_t>(livre_y / 2, 0)));
  return c;
}

uint32_t atraso_seguinte(uint32_t atraso, uint64_t decorrido_ms) {
  // Compared before subtracting, since the unsigned result would wrap. A 22 ms budget leaves 13
  // after a 9 ms frame, and the 2 ms minimum after a 30 ms one.
  const uint64_t resto = decorrido_ms >= atraso ? 0 : atraso - decorrido_ms;
  return std::max<uint32_t>(static_cast<uint32_t>(resto), atraso_minimo);
}

uint32_t passo_quadro(CelulaModoView& celula) {
  if (celula.emprestada()) return atraso_seguinte(atraso_emprestado, 0);
  auto e = celula.emprestar_mut();
  const auto t0 = e->sistema.relogio->monotonico();
  const uint32_t atraso = renderizar(*e);
  const auto t1 = e->sistema.relogio->monotonico();
  uint64_t ms = 0;
  if (t1 > t0) {
    // The nanosecond part may be negative, hence the signed arithmetic: from 5.9 s to 6.1 s is
    // 1,000,000,000 - 800,000,000 ns, or 200 ms.
    const int64_t nanos = static_cast<int64_t>(t1.segundos - t0.segundos) * 1'000'000'000 +
                          (static_cast<int64_t>(t1.nanos) - static_cast<int64_t>(t0.nanos));
    ms = static_cast<uint64_t>(nanos / 1'000'000);
  }
  return atraso_seguinte(atraso, ms);
}

}  // namespace modo_view
