// The overlay's trigger conditions, state, style and placement.
#include "nucleo/mostrador/mostrador.h"

#include <cmath>

#include "nucleo/apps/nomes.h"
#include "nucleo/audio/motor.h"
#include "nucleo/canais/alvo.h"
#include "nucleo/comum/numeros.h"
#include "nucleo/comum/tempo.h"
#include "nucleo/graficos/tema.h"

namespace mostrador {

namespace {

// Decides whether a showing happens and gathers what it needs: the state to draw, the style from
// the settings, and the top left position. The four public functions do not call one another or
// keep anything between calls, so the caller passes in the resolved target, scale and picture
// size.
Rgb rgb(graficos::Rgb8 c) { return {float(c[0]), float(c[1]), float(c[2])}; }

}  // namespace

bool deve_disparar(const plataforma::Sistema& s, bool ligado, double silencio_ate, std::string_view alvo) {
  if (!ligado) return false;
  if (canais::ler_alvo(alvo).tipo == canais::Alvo::Tipo::nenhum) return false;
  // The end is exclusive: at exactly `silencio_ate` the overlay may show. Without a clock this
  // condition is skipped.
  if (s.relogio && tempo::agora_relogio(*s.relogio) < silencio_ate) return false;
  if (s.processos) {
    const auto frente = s.processos->processo_janela_frente();
    // An unknown front window does not hold the overlay back.
    if (frente && *frente == s.processos->processo_atual()) return false;
  }
  return true;
}

EstadoMostrador estado(const plataforma::Sistema&, const apps::MapasApps& mapas, audio::MotorAudio& motor,
                       const std::string& alvo, const audio::AlvoResolvido& resolvido, bool tem_valor, int32_t valor,
                       bool mudo, float escala) {
  EstadoMostrador e;
  e.tem_valor = tem_valor;
  e.valor = valor;
  e.mudo = mudo;
  e.escala = escala;
  e.nome = alvo;
  if (canais::ler_alvo(alvo).tipo == canais::Alvo::Tipo::foco && resolvido.tipo == audio::AlvoResolvido::Tipo::sessao)
    e.nome = canais::texto_alvo(canais::alvo_app(resolvido.identidade));
  // Tested on the name after the replacement above, so a focus target that reached a session gets
  // a path too; one that reached none keeps its own name.
  if (e.nome.starts_with("app:")) e.caminho = apps::caminho_exe_alvo(mapas, motor, e.nome);
  return e;
}

EstiloMostrador estilo(const AjustesEstilo& a) {
  EstiloMostrador e;
  e.cor = a.cor;
  e.canto = a.canto;
  // Any style name but "reto" gives the round card.
  e.barra = a.estilo == "reto";
  const uint8_t tema = graficos::indice_tema(a.tema);
  e.tema_claro = tema == graficos::tema_claro;
  const graficos::PaletaGrafico p = graficos::paleta_grafico(tema);
  e.cinza_inicio = rgb(p.cores[11]);
  e.cinza_fim = rgb(p.cores[12]);
  return e;
}

std::pair<int32_t, int32_t> posicao(Retangulo area, uint32_t largura, uint32_t altura, std::string_view canto,
                                    float escala) {
  const int64_t m = numeros::saturar<int64_t>(std::round(12.0 * escala));
  // A name that matches neither test, or has at most two characters, falls to the top right.
  const bool longo = canto.size() > 2;
  const bool esquerda = longo && canto.ends_with("esq"), baixo = longo && canto.starts_with("inf");
  // Worked out in 64 bits and saturated at the end, so extreme areas cannot overflow. With a right
  // edge of 1920, width 164 and scale 1, x is 1920 - 12 - 164 = 1744.
  const int64_t x = esquerda ? area.esquerda + m : int64_t{area.direita} - m - largura;
  const int64_t y = baixo ? int64_t{area.baixo} - m - altura : area.topo + m;
  return {numeros::saturar<int32_t>(double(x)), numeros::saturar<int32_t>(double(y))};
}

}  // namespace mostrador
