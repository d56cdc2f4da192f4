/*
 * Runs one frame of the View and tells the caller how long to wait for the next. A media record,
 * taken from the test state or from the briefly borrowed controller, is compared with what the
 * state remembers; a new cover, track, playing state or application sets the relayout flag, which
 * a rebuild later in the same frame consumes. Lyrics are searched outside the frame and come back
 * through a channel polled here. The layers are then stepped and drawn in a fixed order, and the
 * pointer highlight is derived from whichever hit list is in force.
 */
#include "nucleo/modo_view/renderizar.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <thread>

#include "nucleo/apps/icones.h"
#include "nucleo/comum/numeros.h"
#include "nucleo/comum/utf.h"
#include "nucleo/controlador/canais.h"
#include "nucleo/controlador/estado.h"
#include "nucleo/letra/capa.h"
#include "nucleo/midia/estado.h"
#include "nucleo/modo_view/camadas.h"
#include "nucleo/modo_view/layout.h"
#include "nucleo/modo_view/painel.h"
#include "nucleo/modo_view/unidades.h"
#include "nucleo/modo_view/visual.h"

namespace modo_view {

namespace {

constexpr uint32_t atraso_minimizada = 500;
constexpr uint32_t atraso_quieto = 80;
constexpr uint32_t atraso_tocando = 22;
constexpr uint32_t atraso_animando = 16;
constexpr uint32_t atraso_emprestado = 16;
constexpr uint32_t barras_pedidas = 60;
// Longest step an animation may take. The clock mark does not advance while minimised, so after 10
// s the first frame would otherwise move everything by 10 s at once.
constexpr double dt_maximo = 0.2;

RegistroMidia midia_teste(const EstadoTeste& t) {
  RegistroMidia m;
  m.titulo = t.titulo;
  m.artista = t.artista;
  m.app = t.app;
  m.barras = t.barras;
  m.posicao = t.pos;
  m.duracao = t.dur;
  m.capa_id = t.capa_id;
  m.grave = t.grave;
  m.tocando = t.tocando;
  return m;
}

// A run kept off the network searches nothing: the track shows no lyrics.
bool sem_internet(const EstadoModoView& e) {
  if (!e.controlador) return false;
  try {
    return e.controlador->emprestar()->sem_internet;
  } catch (const std::logic_error&) {
    return false;  // borrowed for a change this instant: search as usual
  }
}

// Starts the search for one track. The new receiver replaces any earlier one, so an answer still
// under way for the previous track is no longer read.
void lancar_busca(EstadoModoView& e, const ChaveFaixa& chave) {
  if (sem_internet(e)) return;
  auto [emissor, receptor] = comum::canal<RespostaLetra>();
  e.letra_pendente = std::move(receptor);
  // Captures copies and the sender, not the state, so the search can run on another thread without
  // touching it.
  auto corpo = [sistema = e.sistema, emissor = std::move(emissor), chave]() mutable {
    buscar_letra(sistema, std::move(emissor), chave.titulo, chave.artista, chave.duracao);
  };
  try {
    if (e.servicos.lancar)
      e.servicos.lancar(std::move(corpo));
    else
      std::thread(std::move(corpo)).detach();
  } catch (...) {
    // No thread: this track shows no lyrics.
  }
}

void captura_teste(EstadoModoView& e, double t) {
  if (!e.teste || !e.teste->captura || !e.janela) return;
  if ((t - e.aberto_em) * 1000 <= static_cast<double>(e.teste->depois_ms)) return;
  if (auto imagem = e.janela->capturar()) {
    auto png = apps::codificar_png(*imagem);
    const std::string bytes = png ? std::string(png->begin(), png->end()) : std::string();
    if (e.sistema.arquivos) (void)e.sistema.arquivos->escrever(*e.teste->captura, bytes);
  }
  // Runs whether or not a picture was obtained, so a test run ends either way.
  if (e.sair) e.sair(0);
}

}  // namespace

double agora(const EstadoModoView& e) {
  const auto i = e.sistema.relogio->monotonico();
  return static_cast<double>(i.segundos) + static_cast<double>(i.nanos) * 1e-9;
}

// Two kinds of "nothing" must stay apart: an empty record means there is no media, while no record
// means the controller could not be read this time. In both cases `capa` is left as it was.
std::optional<RegistroMidia> midia_ao_vivo(EstadoModoView& e, std::shared_ptr<const std::vector<uint8_t>>& capa) {
  RegistroMidia m;
  if (!e.controlador) return m;
  // Held until the function returns, because the controller pointer below points into it.
  std::optional<CelulaControlador::Compartilhado> emprestimo;
  try {
    emprestimo.emplace(e.controlador->emprestar());
  } catch (const std::logic_error&) {
    return std::nullopt;  // the controller is being changed
  }
  const controlador::Controlador* c = &**emprestimo;
  if (!c->midia.midia) return m;
  auto snap = midia::estado_com_posicao(*c->midia.midia, *c->sistema.relogio);
  if (!snap) return m;
  m.titulo = snap->titulo;
  m.artista = snap->artista;
  m.posicao = snap->posicao;
  m.duracao = snap->duracao;
  m.tocando = snap->tocando;
  m.capa_id = snap->capa_id;
  capa = snap->capa;
  const auto exe = midia::exe_da_sessao(*snap);
  if (m.tocando && e.captura) {
    // Without an executable name the request goes out with no target. If no spectrum comes back,
    // the bars stay empty.
    std::optional<std::string> alvo;
    if (exe) alvo = utf::minusculas(*exe);
    if (auto r = vu::pedir_espectro(e.captura, barras_pedidas, alvo)) {
      m.barras.assign(r->first.begin(), r->first.end());
      m.grave = r->second;
    }
  }
  m.app = controlador::nome_app_midia(*c, *snap);
  return m;
}

// Needs a window: unlike estado_ponteiro, it uses the pointer without a check.
uint32_t renderizar(EstadoModoView& e) {
  const double t = agora(e);
  if (e.janela->minimizada()) return atraso_minimizada;
  double dt = t - e.quadro_anterior;
  if (dt < 0) dt = 0;
  e.quadro_anterior = t;

  // Media record of this frame; the cover is decoded only when its id changes.
  RegistroMidia m;
  std::shared_ptr<const std::vector<uint8_t>> bytes;
  if (e.teste) {
    m = midia_teste(*e.teste);
    bytes = e.teste->capa;
  } else if (auto ao_vivo = midia_ao_vivo(e, bytes)) {
    m = std::move(*ao_vivo);
  } else {
    // Going on with an empty record would look like a change of track and wipe the cover and
    // lyrics, so the whole frame is skipped.
    return atraso_emprestado;  // tried again shortly, as a borrowed state is
  }
  // Also guards the decoding below, which dereferences the bytes whenever the id is not 0.
  if (!bytes || bytes->empty()) m.capa_id = 0;
  if (m.capa_id != e.capa_guardada) {
    e.capa_guardada = m.capa_id;
    e.capas.capa = m.capa_id ? letra::capa_quadrada(*bytes) : std::nullopt;
    e.cor_destaque = letra::cor_da_capa(e.capas.capa);
    // The scaled covers and the discs derive from the old cover and must go with it.
    e.capas.por_lado.clear();
    e.discos.clear();
    e.relayout = true;
  }
  // Track change.
  const ChaveFaixa chave{m.titulo, m.artista, numeros::saturar<int64_t>(std::round(m.duracao))};
  if (!e.faixa || *e.faixa != chave) {
    e.faixa = chave;
    e.linhas.clear();
    e.ondas.clear();
    e.relayout = true;
  }
  // Arriving lyrics.
  if (e.letra_pendente) {
    if (auto r = e.letra_pendente->tentar_receber()) {
      // An answer for a track no longer playing is dropped, but its receiver is released all the
      // same.
      if (ChaveFaixa{r->titulo, r->artista, r->duracao} == *e.faixa) {
        e.linhas = std::move(r->linhas);
        e.chave_letra.reset();
      }
      e.letra_pendente.reset();
    }
  }
  // Lyric request.
  if (ligado(cfg_view(e), "letra") && !chave.titulo.empty() && e.ultima_pedida != chave) {
    // Recorded before the search starts, so a search that fails or cannot run is not repeated on
    // every frame. Turning the lyrics on in mid-track still gets here, since nothing was recorded
    // while they were off.
    e.ultima_pedida = chave;
    if (e.teste) {
      e.linhas = e.teste->linhas;
      e.chave_letra.reset();
    } else {
      lancar_busca(e, chave);
    }
  }
  // Must come before the record is moved into the state.
  if (m.tocando != e.midia_anterior.tocando || m.app != e.midia_anterior.app) e.relayout = true;
  e.midia = std::move(m);
  e.midia_anterior = e.midia;

  e.escala = e.janela->fator_escala();
  if (!(e.escala > 0)) e.escala = 1;
  const auto [W, H] = e.janela->tamanho_fisico();
  // Returns before the rebuild, so a pending relayout flag survives until the window is large
  // enough.
  if (W < 100 || H < 100) return atraso_quieto;
  if (W != e.largura || H != e.altura || e.relayout) reconstruir(e, W, H, t);
  // Comes after the rebuild because the panel is cut from the background.
  if (e.painel_aberto) desenhar_painel(e);
  dt = std::min(dt, dt_maximo);
  passo_layout(e, t, dt);
  // Ends the pressed look once its deadline passes, before the highlight is computed.
  if (e.prazo_soltura && t >= *e.prazo_soltura) {
    e.prazo_soltura.reset();
    e.pressionado = false;
  }
  estado_ponteiro(e);
  const bool ocioso = passo_visual(e, t, dt);
  // The first idle frame is still drawn, to show the resting state; later ones are skipped. Busy,
  // idle, idle means draw, draw, skip.
  if (!(ocioso && e.ocioso_desenhado)) {
    const auto inicio = std::chrono::steady_clock::now();
    desenhar_visual(e);
    if (e.tempos) {
      const std::chrono::duration<double, std::milli> ms = std::chrono::steady_clock::now() - inicio;
      std::fputs(fmt::format("visual {:.1f} ms\n", ms.count()).c_str(), stderr);
    }
  }
  e.ocioso_desenhado = ocioso;
  desenhar_letra(e);
  desenhar_progresso(e);
  // Last, so that the capture follows all the drawing of this frame.
  captura_teste(e, t);
  // The shortest delay is tested first, so a glide during playback gets 16 ms, not 22. A play
  // level above zero keeps the faster pace after the music stops.
  if (animando(e) || e.fade_letra < 1) return atraso_animando;
  if (e.midia.tocando || e.nivel_tocar > 0) return atraso_tocando;
  return atraso_quieto;
}

void estado_ponteiro(EstadoModoView& e) {
  if (!e.janela) return;
  std::optional<std::pair<double, double>> ponto;
  // While pressed, the press point counts rather than the pointer, so the highlight stays on the
  // pressed control if the pointer moves away.
  if (e.pressionado)
    ponto = {e.pressao_x, e.pressao_y};
  else if (e.dentro)
    ponto = {e.ponteiro_x, e.ponteiro_y};
  // An open panel replaces the main list, so the controls behind it do not react.
  const auto& lista = e.painel_aberto ? e.alvos_painel : e.alvos;
  const AlvoPainel a = ponto ? achar_alvo(lista, ponto->first, ponto->second) : AlvoPainel{};
  Realce r;
  // These get no highlight; of the three, only code 11 shows the hand.
  if (a.codigo == sem_alvo || a.codigo == 11 || a.codigo == 13) {
    e.janela->definir_cursor_mao(a.codigo == 11);
    e.janela->definir_realce(r);
    return;
  }
  e.janela->definir_cursor_mao(true);
  double x0 = std::floor(a.x0), y0 = std::floor(a.y0), x1 = std::floor(a.x1), y1 = std::floor(a.y1);
  const bool borda_topo = y0 == 0 && !e.painel_aberto;
  // A pressed highlight shrinks by 2 pixels on each side, except for one touching the window's top
  // edge, which would come away from it.
  if (e.pressionado && !borda_topo) {
    x0 += 2;
    y0 += 2;
    x1 -= 2;
    y1 -= 2;
  }
  // Targets are in physical pixels and the highlight in logical units: 40 pixels at a scale of
  // 1.25 become 32, with a radius of 16.
  const double k = e.escala;
  r.x = static_cast<float>(x0 / k);
  r.y = static_cast<float>(y0 / k);
  r.largura = static_cast<float>((x1 - x0) / k);
  r.altura = static_cast<float>((y1 - y0) / k);
  r.raio = borda_topo ? 0.0f : r.altura / 2;
  const json::Valor& view = cfg_view(e);
  // Controls that are on get a dark highlight instead of a light one. The panel's codes start at
  // 12, so its targets always get the light one.
  const bool ativo = a.codigo == 4 || (a.codigo == 6 && ligado(view, "capa")) ||
                     (a.codigo == 7 && ligado(view, "letra")) || (a.codigo == 8 && ligado(e.cfg_widget, "ligado"));
  if (a.codigo == 0)
    r.cor = {232, 69, 91, static_cast<uint8_t>(e.pressionado ? 191 : 255)};
  else if (ativo)
    r.cor = {0, 0, 0, static_cast<uint8_t>(e.pressionado ? 87 : 38)};
  else
    r.cor = {255, 255, 255, static_cast<uint8_t>(e.pressionado ? 87 : 38)};
  r.fechar = a.codigo == 0;
  r.visivel = true;
  e.janela->definir_realce(r);
}

}  // namespace modo_view
