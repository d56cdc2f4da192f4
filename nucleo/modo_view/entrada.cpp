/*
 * Turns pointer events into changes of the View's state. A press is looked up among the target
 * rectangles stored with the last drawing, and the code found selects a branch of acao_painel
 * while the panel is open, or of acao_principal otherwise. The branches call the shell or the
 * window, or change a setting and raise `relayout` so that the frame is rebuilt later. Changed
 * settings are written as whole documents before the shell is told. The state stays borrowed for
 * the whole event.
 */
#include "nucleo/modo_view/entrada.h"

#include <algorithm>
#include <cmath>

#include "nucleo/comum/numeros.h"
#include "nucleo/controlador/estado.h"
#include "nucleo/midia/estado.h"
#include "nucleo/modo_view/renderizar.h"
#include "nucleo/modo_view/unidades.h"

namespace modo_view {

namespace {

// Seconds. A release leaves `pressionado` as it is and sets a deadline this far ahead, which the
// next press cancels.
constexpr double atraso_soltura = 0.13;
constexpr double clique_duplo = 0.4;
constexpr int codigo_titulo = 2;

void chamar(const std::function<void()>& f) {
  if (f) f();
}
void comando(EstadoModoView& e, const char* nome) {
  if (e.chamadas.comando_midia) e.chamadas.comando_midia(nome);
}

// `cfg_view` is empty until the first load, so an object is put there for callers to index. The
// reference points into the state and ends with the next replacement of `cfg_view`.
json::Valor& view(EstadoModoView& e) {
  if (!e.cfg_view) e.cfg_view = json::Valor::object();
  return *e.cfg_view;
}

// Writes the copy held in memory, so the caller must change view(e) first.
void salvar_view(EstadoModoView& e) {
  if (e.documentos.salvar) e.documentos.salvar(doc_modo_view, view(e));
  chamar(e.chamadas.ajustes_mudaram);
  e.relayout = true;
}

// Falls back to an empty object when there is no loader or the document is not an object, so
// callers can look up and set keys without checking.
json::Valor carregar(EstadoModoView& e, std::string_view nome) {
  if (!e.documentos.carregar) return json::Valor::object();
  json::Valor d = e.documentos.carregar(nome);
  return d.is_object() ? d : json::Valor::object();
}

// The current number truncated, then stepped.
int64_t inteiro(const json::Valor& doc, std::string_view chave) {
  return numeros::saturar<int64_t>(numero_config(doc, chave));
}

// A key that is missing or not a boolean counts as off, so its first toggle gives true.
bool alternado(const json::Valor& doc, std::string_view chave) {
  const auto it = doc.find(chave);
  return !(it != doc.end() && it->is_boolean() && it->get<bool>());
}

// A key present on one side only is a difference; one absent from both is not.
bool diferente(const json::Valor& a, const json::Valor& b, std::string_view chave) {
  const auto ia = a.find(chave), ib = b.find(chave);
  const bool ta = ia != a.end(), tb = ib != b.end();
  if (ta != tb) return true;
  return ta && *ia != *ib;
}

// The flag is flipped in memory only, so that the button can follow at once. Nothing is saved
// here, and the next recarregar_config replaces the flag with the document's value.
void alternar_widget(EstadoModoView& e) {
  chamar(e.chamadas.alternar_widget);
  e.cfg_widget["ligado"] = alternado(e.cfg_widget, "ligado");
  e.relayout = true;
}

void buscar(EstadoModoView& e, double segundos) {
  if (e.servicos.buscar_posicao) {
    e.servicos.buscar_posicao(segundos);
    return;
  }
  // A seek that finds the controller borrowed is dropped, not queued.
  if (!e.controlador || e.controlador->emprestada()) return;
  auto c = e.controlador->emprestar();
  (void)midia::buscar_posicao(c->midia, *c->sistema.relogio, segundos);
}

// With ends 100 and 500, x 200 gives 0.25 and x 600 is held at 1. The minimum width of 1 avoids a
// division by zero while both ends are still 0.
double fracao(const EstadoModoView& e, double x) {
  return std::clamp((x - e.barra_x0) / std::max(e.barra_x1 - e.barra_x0, 1.0), 0.0, 1.0);
}

// Codes 0 to 11 are the ones reconstruir attaches to its targets; other codes reach the title
// strip test.
void acao_principal(EstadoModoView& e, const AlvoPainel& a, double X, double Y) {
  switch (a.codigo) {
    case 0:
      chamar(e.chamadas.fechar);
      break;
    case 1:
      geometria_janela(e);
      break;
    case 2:
      e.janela->minimizar();
      break;
    case 3:
      comando(e, "anterior");
      break;
    case 4:
      comando(e, "tocar");
      break;
    case 5:
      comando(e, "proxima");
      break;
    case 6:
      view(e)["capa"] = alternado(view(e), "capa");
      e.ondas.clear();
      salvar_view(e);
      break;
    case 7:
      view(e)["letra"] = alternado(view(e), "letra");
      e.animar_proximo = true;
      salvar_view(e);
      break;
    case 8:
      alternar_widget(e);
      break;
    case 9:
      e.painel_aberto = true;
      e.relayout = true;
      break;
    case 10:
      // The second modulo keeps the hue within 0 to 359 for negative stored values too: 300
      // becomes 10, and -100 becomes -30, then 330.
      view(e)["matiz"] = ((inteiro(view(e), "matiz") + 70) % 360 + 360) % 360;
      salvar_view(e);
      break;
    case 11:
      // The press only starts the drag. The seek goes out on release, and without a known duration
      // there is nothing to scale the fraction by.
      if (e.midia.duracao > 0) {
        e.arrasto_busca = true;
        e.fracao_arrasto = fracao(e, X);
      }
      break;
    default: {
      // The title strip, left of the window buttons.
      const double W = e.largura;
      // 138 is three window buttons of 46, so the strip ends where their targets begin.
      if (!(Y < un(e, 38) && X < W - un(e, 138))) break;
      const double t = agora(e);
      // The stored time is cleared after a double click, so a third quick press starts a new pair
      // instead of toggling the window back.
      if (e.ultimo_clique_titulo && t - *e.ultimo_clique_titulo < clique_duplo) {
        e.ultimo_clique_titulo.reset();
        geometria_janela(e);
        break;
      }
      e.ultimo_clique_titulo = t;
      // The press is ended before the window drag is handed over, so it is not left marked as
      // held. A maximised window is not dragged.
      if (!e.maximizada) {
        e.pressionado = false;
        if (e.servicos.arrastar_janela) e.servicos.arrastar_janela(codigo_titulo);
      }
    }
  }
}

void acao_painel(EstadoModoView& e, const AlvoPainel& a) {
  // Steps the stored number and then clamps it: 98 with a step of 5 gives 100, not 103.
  auto passo = [&](std::string_view chave, int64_t minimo, int64_t maximo) {
    return std::clamp(inteiro(view(e), chave) + a.passo, minimo, maximo);
  };
  switch (a.codigo) {
    // Code 13 does nothing on purpose of its own case: falling to the default would close the
    // panel.
    case 13:
      break;
    case 14:
      e.aba = a.aba;
      e.relayout = true;
      break;
    case 15:
      view(e)["pos"] = a.opcao;
      e.animar_proximo = true;
      salvar_view(e);
      break;
    case 16:
    case 17: {
      // Both settings share the range 0 to 100, so the clamped value is never negative when cast
      // to unsigned.
      const char* chave = a.codigo == 16 ? "giro" : "sens";
      view(e)[chave] = static_cast<uint64_t>(passo(chave, 0, 100));
      salvar_view(e);
      break;
    }
    case 18: {
      const std::string atual = texto_config(e.cfg_letra, "fonte");
      const auto& tabela = letra::tabela_fontes;
      const int64_t n = static_cast<int64_t>(tabela.size());
      // A stored family that is not in the table leaves the index at 0, so the step counts from
      // the first font.
      int64_t i = 0;
      for (int64_t k = 0; k < n; ++k)
        if (tabela[static_cast<size_t>(k)].familia == atual) i = k;
      // Wraps in both directions: with 5 fonts, a step of -1 from index 0 gives -1, then 4.
      const int64_t novo = ((i + a.passo) % n + n) % n;
      salvar_letra(e, "fonte", std::string(tabela[static_cast<size_t>(novo)].familia));
      e.relayout = true;
      break;
    }
    case 19:
      salvar_letra(e, "tam", std::clamp<int64_t>(inteiro(e.cfg_letra, "tam") + a.passo, 60, 160));
      e.relayout = true;
      break;
    case 20:
      salvar_letra(e, "caixa", alternado(e.cfg_letra, "caixa"));
      e.relayout = true;
      break;
    case 21:
      alternar_widget(e);
      break;
    case 22:
      salvar_widget(e, "letra", alternado(e.cfg_widget, "letra"));
      e.relayout = true;
      break;
    case 23:
      salvar_widget(e, "pos", a.opcao);
      e.relayout = true;
      break;
    case 24:
      salvar_widget(e, "tam", std::clamp<int64_t>(inteiro(e.cfg_widget, "tam") + a.passo, 50, 400));
      e.relayout = true;
      break;
    case 25:
      salvar_widget(e, "travado", alternado(e.cfg_widget, "travado"));
      e.relayout = true;
      break;
    default:
      fechar_painel(e);  // 12, and outside the panel
  }
}

}  // namespace

// The borrow lasts until the return, so callbacks invoked below run while it is held, and a
// pointer event nested in one of them ends at this check.
void evento_ponteiro(CelulaModoView& celula, int32_t codigo, float x, float y) {
  if (celula.emprestada()) return;
  auto e = celula.emprestar_mut();
  // Targets and stored pointer positions are in physical pixels: at scale 1.5, a logical x of 100
  // becomes 150.
  const double X = x * e->escala, Y = y * e->escala;
  switch (codigo) {
    case 0:
      e->dentro = true;
      e->ponteiro_x = X;
      e->ponteiro_y = Y;
      if (e->arrasto_busca) e->fracao_arrasto = fracao(*e, X);
      estado_ponteiro(*e);
      break;
    case 3:
      e->dentro = false;
      estado_ponteiro(*e);
      break;
    case 2:
      e->prazo_soltura = agora(*e) + atraso_soltura;
      // The fraction becomes seconds here: 0.25 of a 200 second track seeks to 50. With a test
      // state the drag ends without a seek.
      if (e->arrasto_busca && !e->teste) buscar(*e, e->fracao_arrasto * e->midia.duracao);
      e->arrasto_busca = false;
      break;
    case 1: {
      e->pressionado = true;
      e->pressao_x = X;
      e->pressao_y = Y;
      e->dentro = true;
      e->ponteiro_x = X;
      e->ponteiro_y = Y;
      // Drops the deadline left by an earlier release so that it cannot end this new press.
      e->prazo_soltura.reset();
      estado_ponteiro(*e);
      if (e->painel_aberto)
        acao_painel(*e, achar_alvo(e->alvos_painel, X, Y));
      else
        acao_principal(*e, achar_alvo(e->alvos, X, Y), X, Y);
      break;
    }
    default:
      break;
  }
}

// Clears the panel's targets together with its layer, so neither outlasts the other until the
// rebuild.
void fechar_painel(EstadoModoView& e) {
  if (!e.painel_aberto) return;
  e.alvos_painel.clear();
  e.painel_aberto = false;
  e.relayout = true;
  if (e.janela) e.janela->definir_camada(5, CamadaModoView{});
}

// Requires a window. The saved fields are meaningful only while `maximizada` is true, and the
// window is told of the new mode last, after it has been moved and resized.
void geometria_janela(EstadoModoView& e) {
  e.relayout = true;
  if (e.maximizada) {
    e.janela->redimensionar(e.salvo_largura, e.salvo_altura);
    e.janela->mover(e.salvo_x, e.salvo_y);
    e.maximizada = false;
  } else {
    const Retangulo area = e.servicos.area_de_trabalho ? e.servicos.area_de_trabalho() : Retangulo{};
    // Position and size are read before the window moves; read afterwards, they would hold the
    // maximised geometry and there would be nothing to restore.
    const auto pos = e.janela->posicao().value_or(std::pair<int32_t, int32_t>{0, 0});
    const auto [w, h] = e.janela->tamanho_fisico();
    e.salvo_x = pos.first;
    e.salvo_y = pos.second;
    e.salvo_largura = w;
    e.salvo_altura = h;
    e.maximizada = true;
    e.janela->mover(area.esquerda, area.topo);
    // An inverted rectangle gives 0 here; cast directly, its negative size would become a huge
    // unsigned number.
    e.janela->redimensionar(static_cast<uint32_t>(std::max(area.direita - area.esquerda, 0)),
                            static_cast<uint32_t>(std::max(area.baixo - area.topo, 0)));
  }
  e.janela->definir_maximizada(e.maximizada);
}

void salvar_letra(EstadoModoView& e, std::string_view chave, const json::Valor& valor) {
  // The document is loaded again before the key is set, so changes saved elsewhere since the last
  // reload are kept.
  json::Valor doc = carregar(e, doc_letra);
  doc[std::string(chave)] = valor;
  const auto v = doc.find("v");
  // A `v` of 4 becomes 5; a missing or non-integer one starts again at 1.
  const bool inteiro_v = v != doc.end() && v->is_number_integer();
  doc["v"] = inteiro_v ? json::Valor(v->get<int64_t>() + 1) : json::Valor(1);
  if (e.documentos.salvar) e.documentos.salvar(doc_letra, doc);
  e.cfg_letra = std::move(doc);
  // The pieces and keys were derived from the old document, so they go with it. The shell is told
  // last, when both the saved document and the copy are new.
  e.pecas_letra.clear();
  e.estilo_letra.reset();
  e.chave_letra.reset();
  chamar(e.chamadas.ajustes_mudaram);
}

void salvar_widget(EstadoModoView& e, std::string_view chave, const json::Valor& valor) {
  json::Valor doc = carregar(e, doc_widget);
  doc[std::string(chave)] = valor;
  if (e.documentos.salvar) e.documentos.salvar(doc_widget, doc);
  e.cfg_widget = std::move(doc);
  chamar(e.chamadas.ajustes_mudaram);
}

void recarregar_config(EstadoModoView& e) {
  json::Valor novo = carregar(e, doc_modo_view);
  // The old and new documents are compared before the copy is replaced. On the first load there is
  // no old one, so no animation is requested.
  if (e.cfg_view) {
    if (diferente(*e.cfg_view, novo, "pos") || diferente(*e.cfg_view, novo, "letra")) e.animar_proximo = true;
    if (diferente(*e.cfg_view, novo, "capa")) e.ondas.clear();
  }
  json::Valor letra = carregar(e, doc_letra);
  // Compares the whole document, so a change of the counter `v` alone also drops the cached lyric
  // pieces.
  if (letra != e.cfg_letra) {
    e.pecas_letra.clear();
    e.estilo_letra.reset();
    e.chave_letra.reset();
  }
  e.cfg_letra = std::move(letra);
  e.cfg_view = std::move(novo);
  e.cfg_widget = carregar(e, doc_widget);
  e.relayout = true;
}

}  // namespace modo_view
