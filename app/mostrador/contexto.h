#pragma once
// What the volume overlay keeps between two requests to show it: the one
// overlay window's state and its three UI timers (hold, fade, coalescing),
// each shared by the trigger, the settings preview and the timers' own
// callbacks. UI thread only; no lock.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "nucleo/imagem/imagem_rgba.h"
#include "nucleo/mostrador/desenho.h"
#include "nucleo/mostrador/icones.h"
#include "nucleo/mostrador/mostrador.h"
#include "nucleo/plataforma/relogio.h"

namespace mostrador {

// A UI timer: single shot or repeating; starting a running one restarts it.
class Temporizador {
 public:
  virtual ~Temporizador() = default;
  virtual void iniciar(std::chrono::milliseconds intervalo, bool repetir) = 0;
  virtual void parar() = 0;
  virtual bool ativo() const = 0;
  virtual void ao_disparar(std::function<void()> f) = 0;
};

// The overlay window: frameless, above every other window, never focused,
// transparent to the pointer. Positions and sizes in physical pixels.
class JanelaSobreposta {
 public:
  virtual ~JanelaSobreposta() = default;
  virtual bool visivel() const = 0;
  // Shows the straight-alpha picture at (x, y) with a constant alpha.
  virtual void mostrar(const ImagemRgba& imagem, int32_t x, int32_t y, uint8_t alfa) = 0;
  virtual void definir_alfa(uint8_t alfa) = 0;
  virtual void esconder() = 0;
};

struct ServicosMostrador {
  // Null result: the window could not be made this time.
  std::function<std::unique_ptr<JanelaSobreposta>()> criar_janela;
  // The work area of the monitor in front.
  std::function<Retangulo()> area_de_trabalho;
  FontesIcone icones;  // its relogio is the overlay's clock
};

struct JanelaMostrador {
  ServicosMostrador servicos;
  std::unique_ptr<JanelaSobreposta> janela;
  std::optional<std::pair<EstadoMostrador, EstiloMostrador>> pendente;
  std::optional<plataforma::Instante> ultimo_desenho;
  uint8_t alfa = 0;
  CacheIconesAlvo icones;
  CacheMostrador moldura;
};

struct ContextoMostrador {
  std::shared_ptr<JanelaMostrador> janela;  // null until start-up makes the overlay
  std::shared_ptr<Temporizador> espera, esmaecer, agrupar;
};

}  // namespace mostrador
