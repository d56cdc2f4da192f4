/*
 * Draws the taskbar button icons from geometric shapes and keeps the buttons in step with the
 * media and microphone state. A shape is chosen by name, and the samples of a pixel that fall
 * inside it become its alpha. BarraMiniaturas::atualizar is called repeatedly: it first installs
 * the click callback, draws the icons and tries to add the buttons, then adds them again after a
 * recreation or sends a changed state. Clicks go the other way, from id to command word to
 * BotaoBarra event.
 */
#include "nucleo/sistema/barra.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "nucleo/mensagens/pedidos.h"

namespace sistema {

namespace {

constexpr uint32_t lado_icone = 32;
constexpr int amostras = 8;  // per axis

struct Ponto {
  double x, y;
};
struct Triangulo {
  Ponto a, b, c;
};
struct Barra {
  double x0, y0, x1, y1, raio;
};

// Either winding; points on an edge count.
bool no_triangulo(const Triangulo& t, double x, double y) {
  // The sign of the cross product tells on which side of the edge p-q the point lies; inside the
  // triangle all three signs agree, whichever the winding.
  const auto cruz = [&](Ponto p, Ponto q) { return (q.x - p.x) * (y - p.y) - (q.y - p.y) * (x - p.x); };
  const double d1 = cruz(t.a, t.b), d2 = cruz(t.b, t.c), d3 = cruz(t.c, t.a);
  return (d1 >= 0 && d2 >= 0 && d3 >= 0) || (d1 <= 0 && d2 <= 0 && d3 <= 0);
}

// A rounded rectangle by its signed distance.
bool na_barra(const Barra& b, double x, double y) {
  // Distances are measured from the rectangle shrunk by raio. For {9, 7, 14.5, 25, 1.2} at the
  // corner (14.5, 25), qx and qy are both 1.2, so hypot gives about 1.7, above raio, and the
  // corner is cut off.
  const double qx = std::abs(x - (b.x0 + b.x1) / 2) - ((b.x1 - b.x0) / 2 - b.raio);
  const double qy = std::abs(y - (b.y0 + b.y1) / 2) - ((b.y1 - b.y0) / 2 - b.raio);
  const double fora = std::hypot(std::max(qx, 0.0), std::max(qy, 0.0));
  return fora + std::min(std::max(qx, qy), 0.0) <= b.raio;
}

struct Forma {
  std::vector<Triangulo> triangulos;
  std::vector<Barra> barras;
  bool suporte = false;  // the microphone's holder
  bool risco = false;    // the slash of the muted microphone
};

Forma forma_do_icone(std::string_view nome) {
  const auto microfone = [](bool risco) {
    // The first bar's raio of 4 is half its width of 8, which turns both its ends into
    // semicircles.
    return Forma{{}, {{12, 4, 20, 19, 4}, {14.9, 22, 17.1, 27, 0.6}, {11, 26, 21, 28.4, 1}}, true, risco};
  };
  if (nome == "tocar") return {{{{10, 6}, {24, 16}, {10, 26}}}, {}};
  if (nome == "pausar") return {{}, {{9, 7, 14.5, 25, 1.2}, {17.5, 7, 23, 25, 1.2}}};
  if (nome == "proxima") return {{{{8, 7}, {20, 16}, {8, 25}}}, {{21, 7, 24.5, 25, 1}}};
  if (nome == "mic") return microfone(false);
  if (nome == "mic_mudo") return microfone(true);
  return {{{{24, 7}, {12, 16}, {24, 25}}}, {{7.5, 7, 11, 25, 1}}};
}

bool coberto(const Forma& f, double x, double y) {
  for (const auto& t : f.triangulos)
    if (no_triangulo(t, x, y)) return true;
  for (const auto& b : f.barras)
    if (na_barra(b, x, y)) return true;
  // The holder is the lower half of a ring centred on (16, 14); it reaches down to y = 23.2 and so
  // overlaps the stem, which starts at 22.
  if (f.suporte && y >= 14) {
    const double d = std::hypot(x - 16, y - 14);
    if (d >= 7 && d <= 9.2) return true;
  }
  return f.risco && std::abs(x - y) <= 1.6 && x >= 5 && x <= 27;
}

}  // namespace

ImagemRgba desenhar_icone(std::string_view nome, uint8_t nivel) {
  const Forma forma = forma_do_icone(nome);
  const bool mudo = nome == "mic_mudo";
  const uint8_t r = mudo ? 255 : nivel, g = mudo ? 70 : nivel, b = mudo ? 104 : nivel;
  ImagemRgba img;
  img.largura = img.altura = lado_icone;
  img.pixels.resize(static_cast<std::size_t>(lado_icone) * lado_icone * 4);
  for (uint32_t lin = 0; lin < lado_icone; ++lin) {
    for (uint32_t col = 0; col < lado_icone; ++col) {
      // Samples sit at the centres of an 8 x 8 grid, at 1/16, 3/16 and so on. With 32 of 64 hits
      // alpha is 32 * 255 / 64 = 127; the colour is the same on every pixel, so edges fade through
      // alpha alone.
      int n = 0;
      for (int i = 0; i < amostras; ++i)
        for (int j = 0; j < amostras; ++j)
          n += coberto(forma, col + (i + 0.5) / amostras, lin + (j + 0.5) / amostras) ? 1 : 0;
      uint8_t* px = &img.pixels[(static_cast<std::size_t>(lin) * lado_icone + col) * 4];
      px[0] = r;
      px[1] = g;
      px[2] = b;
      px[3] = static_cast<uint8_t>(n * 255 / (amostras * amostras));
    }
  }
  return img;
}

bool barra_clara(plataforma::Registro* registro) {
  if (!registro) return false;
  auto chave = registro->abrir(plataforma::RaizRegistro::usuario_atual,
                               "Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                               plataforma::VisaoRegistro::padrao);
  if (!chave) return false;
  const auto v = chave->valor("SystemUsesLightTheme");
  if (!v || v->tipo != plataforma::reg_dword || v->dados.size() != 4) return false;
  const uint32_t n = static_cast<uint32_t>(v->dados[0]) | static_cast<uint32_t>(v->dados[1]) << 8 |
                     static_cast<uint32_t>(v->dados[2]) << 16 | static_cast<uint32_t>(v->dados[3]) << 24;
  return n == 1;
}

plataforma::BotoesMiniatura montar_botoes(bool tem_midia, bool tocando, uint8_t microfone) {
  const bool mudo = microfone == 1;
  return {{
      {7400, "anterior", "Anterior", !tem_midia},
      {7401, tocando ? "pausar" : "tocar", tocando ? "Pausar" : "Tocar", !tem_midia},
      {7402, "proxima", "Próxima", !tem_midia},
      {7403, mudo ? "mic_mudo" : "mic", mudo ? "Reativar microfone" : "Mutar microfone", microfone == 2},
  }};
}

// 7401 gives "tocar" even while its button reads "Pausar", so the receiver gets one word for both.
std::optional<std::string> nome_do_botao(uint32_t id) {
  switch (id) {
    case 7400:
      return "anterior";
    case 7401:
      return "tocar";
    case 7402:
      return "proxima";
    case 7403:
      return "microfone";
    default:
      return std::nullopt;
  }
}

// Sends the stored state, so a caller with newer values must store them first; a failed add leaves
// adicionados_ false and the next run tries again.
bool BarraMiniaturas::adicionar(plataforma::BarraTarefas& barra) {
  if (!adicionados_ && barra.adicionar(montar_botoes(tem_midia_, tocando_, microfone_))) adicionados_ = true;
  return adicionados_;
}

bool BarraMiniaturas::atualizar(plataforma::BarraTarefas& barra, bool tem_midia, bool tocando, uint8_t microfone) {
  if (!instalada_) {
    // The callback holds its own copy of the notifier, so it does not depend on this object's
    // lifetime.
    instalada_ = barra.instalar([n = notificador_](uint32_t id) {
      if (auto nome = nome_do_botao(id)) mensagens::notificar(n, mensagens::evento::BotaoBarra{*nome});
    });
    if (!instalada_) return false;
    // Drawn once: a later change of the taskbar's theme does not recolour them.
    const uint8_t nivel = barra_clara(registro_) ? 0 : 255;
    for (std::string_view nome : nomes_icones) icones_.push_back(desenhar_icone(nome, nivel));
    // This sends the stored initial state, not this call's arguments; the next call sees any
    // difference and sends it.
    adicionar(barra);  // harmless while the taskbar button does not exist yet
    return adicionados_;
  }
  if (barra.recriada()) adicionados_ = false;
  if (!adicionados_) {
    tem_midia_ = tem_midia;
    tocando_ = tocando;
    microfone_ = microfone;
    return adicionar(barra);
  }
  if (tem_midia != tem_midia_ || tocando != tocando_ || microfone != microfone_) {
    // Kept only once sent, so a failed update is tried again next time.
    if (barra.atualizar(montar_botoes(tem_midia, tocando, microfone))) {
      tem_midia_ = tem_midia;
      tocando_ = tocando;
      microfone_ = microfone;
    }
  }
  return adicionados_;
}

}  // namespace sistema
