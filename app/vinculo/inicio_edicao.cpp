// The home page's editing handlers: edit mode, the add-card menu, adding and
// removing cards, and dragging a card to move or resize it. Each stored
// layout runs the tick from a zero-delay job.
#include <algorithm>

#include "app/vinculo/inicio.h"
#include "app/vinculo/inicio_modelos.h"
#include "app/vinculo/tratadores_apoio.h"
#include "nucleo/controlador/config.h"
#include "nucleo/controlador/vista.h"

namespace app::vinculo {

namespace {

// Takes the place of the size rule in a menu entry that cannot be added.
constexpr const char* nao_cabe = "Não cabe neste espaço";
// Where the grid starts inside the page, and the gap between cells; abrir_menu uses them to find
// the centre of the clicked cell.
constexpr double margem = 32, topo = 106, vao = 12;

// The pointer refers into `cartoes`, so it is valid only while that list is unchanged; null means
// the card is not in it.
const inicio::PosicaoCartao* achar(const inicio::Cartoes& cartoes, std::string_view id) {
  for (const auto& p : cartoes)
    if (p.id == id) return &p;
  return nullptr;
}

// Stores the layout now; the tick runs on a later turn of the event loop.
void guardar_layout(const Contexto& ctx, const Vida& vida, json::Valor layout) {
  {
    // The borrow ends with this block, before the tick is scheduled. Callers must have let go of
    // the window state by now, since the controller's cell is borrowed first.
    auto c = ctx->estado->emprestar_mut();
    controlador::definir_layout_inicio(*c, std::move(layout));
    controlador::marcar_alterado(*c);
  }
  adiar(vida, [ctx] { rodar_passo(*ctx); });
}

void abrir_menu(EstadoTela& tela, int32_t linha, int32_t coluna) {
  EdicaoInicio& e = tela.edicao_inicio;
  // Before the first refresh there are no cell sizes to place the menu by.
  if (!e.geometria_conhecida) return;
  janela::Raiz& raiz = *tela.raiz;
  const auto& g = e.geometria;
  std::vector<OpcaoCartao> opcoes = proximo_cartao_disponivel(e, linha, coluna);
  const double n = static_cast<double>(opcoes.size());
  // Entries take 58 px each on top of a fixed 74, and an empty menu keeps the room of one: three
  // entries give 248, none gives 132.
  const double altura = std::max(n, 1.0) * 58 + 74;
  // The menu's left edge 150 px left of the cell's centre, kept inside the page.
  const double x = std::max(
      std::min(g.largura_coluna * 0.5 + (g.largura_coluna + vao) * coluna + margem - 150, g.largura_conteudo - 306),
      4.0);
  // Centres the menu on the cell's row, then keeps it 4 px off the page's bottom. The outer max
  // comes last, so on a page too short for the menu the top edge wins. A 200 px row 0 with three
  // entries gives 100 + 106 - 123 = 83.
  const double y = std::max(std::min(g.altura_linha * 0.5 + (g.altura_linha + vao) * linha + topo - (altura - 2) * 0.5,
                                     g.altura_pagina - altura - 4),
                            4.0);
  raiz.definir_menu_cartoes_x(x);
  raiz.definir_menu_cartoes_y(y);
  // Remembered for the add handler, which receives only the card's id.
  e.linha_clicada = linha;
  e.coluna_clicada = coluna;
  if (const auto& f = e.desenhos.botao_redondo) {
    raiz.definir_imagem_botao_redondo_destaque(f(tema_desenho(tela.tipo_tema), true));
    raiz.definir_imagem_botao_redondo(f(tema_desenho(tela.tipo_tema), false));
  }
  ModelosInicio& m = modelos_inicio(e, tela.armazem);
  // The menu can be opened with another model in place, so the check is repeated here.
  if (raiz.opcoes_menu_cartoes() != m.opcoes) raiz.definir_opcoes_menu_cartoes(m.opcoes);
  m.opcoes->atualizar(std::move(opcoes));
  raiz.definir_menu_cartoes_aberto(true);
}

void iniciar_arrasto(EstadoTela& tela, const std::string& id, int modo) {
  EdicaoInicio& e = tela.edicao_inicio;
  const inicio::PosicaoCartao* p = achar(e.visiveis, id);
  if (!p) return;
  // A copy, because a refresh during the drag may replace the visible cards that `p` points into.
  e.arrastado = *p;
  // A mode outside 0 to 4 falls back to 0, the one value the drop does not flag as non-zero to
  // mover_cartao.
  e.modo_arrasto = modo >= 0 && modo <= 4 ? static_cast<uint8_t>(modo) : 0;
  // Has to leave 2, the ended state, or the call below would return at once.
  e.estado_arrasto = 0;
  e.alvo.reset();
  // A zero offset puts the moving card and its ghost at the starting place before they are shown.
  arrastar_cartao(tela, 0, 0);
  e.estado_arrasto = 0;  // the press alone is not a move
  tela.raiz->definir_cartao_em_movimento(false);
  tela.raiz->definir_movendo_cartao(true);
}

// The layout to store after a drop, when the drop changes it.
std::optional<json::Valor> soltar(EstadoTela& tela) {
  EdicaoInicio& e = tela.edicao_inicio;
  tela.raiz->definir_movendo_cartao(false);
  if (!e.geometria_conhecida) return std::nullopt;
  const int32_t antes = e.estado_arrasto;
  // Ends the drag whatever the outcome, so later pointer steps are ignored until the next press.
  e.estado_arrasto = 2;
  // Only a drag that moved and found a target counts; a plain click leaves the state at 0 and
  // stores nothing.
  if (antes != 1 || !e.alvo) return std::nullopt;
  const auto& a = *e.alvo;
  const auto& p = e.arrastado;
  if (a.l == p.l && a.c == p.c && a.a == p.a && a.w == p.w) return std::nullopt;
  const auto novo = inicio::mover_cartao(p.id, a, e.modo_arrasto != 0, e.visiveis, e.geometria.linhas);
  if (!novo) return std::nullopt;
  // The kept-aside cards are written back too, otherwise storing the drop would lose them.
  return inicio::layout_json(*novo, e.guardados);
}

}  // namespace

std::vector<OpcaoCartao> proximo_cartao_disponivel(const EdicaoInicio& e, int32_t linha, int32_t coluna) {
  std::vector<OpcaoCartao> opcoes;
  for (const auto& id : inicio::tipos_cartao()) {
    if (achar(e.visiveis, id)) continue;  // kinds kept aside are offered again
    // A kind without room is still listed, but with `cabe` false and the no-room text as its rule.
    const bool cabe = inicio::achar_lugar_cartao(id, linha, coluna, e.visiveis, e.geometria.linhas).has_value();
    opcoes.push_back({inicio::icone_cartao(id), id, inicio::nome_cartao(id),
                      cabe ? inicio::regra_tamanho_cartao(id) : nao_cabe, cabe});
  }
  return opcoes;
}

// Offsets count from the press and are applied to the card as it was then, so skipped or repeated
// steps do not add up to an error.
void arrastar_cartao(EstadoTela& tela, double dx, double dy) {
  EdicaoInicio& e = tela.edicao_inicio;
  if (!e.geometria_conhecida || e.estado_arrasto == 2) return;
  janela::Raiz& raiz = *tela.raiz;
  const auto& g = e.geometria;
  const auto seguindo = inicio::seguindo_ponteiro(g, e.arrastado, e.modo_arrasto, dx, dy);
  raiz.definir_cartao_movido_x(seguindo.x);
  raiz.definir_cartao_movido_y(seguindo.y);
  raiz.definir_cartao_movido_largura(seguindo.largura);
  raiz.definir_cartao_movido_altura(seguindo.altura);
  // No allowed size fits: the previous target stays, if there is one.
  if (auto alvo = inicio::alvo_arrasto(g, e.arrastado, e.modo_arrasto, dx, dy)) e.alvo = std::move(alvo);
  // With no target so far, the ghost and the drag state stay as they were.
  if (!e.alvo) return;
  e.estado_arrasto = 1;
  const auto& a = *e.alvo;
  const auto r = inicio::retangulo(g, a.l, a.c, a.a, a.w);
  raiz.definir_fantasma_x(r.x);
  raiz.definir_fantasma_y(r.y);
  raiz.definir_fantasma_largura(r.largura);
  raiz.definir_fantasma_altura(r.altura);
  // Asks the same question as soltar will, so the ghost shows beforehand whether a drop here would
  // be accepted.
  raiz.definir_fantasma_valido(
      inicio::mover_cartao(e.arrastado.id, a, e.modo_arrasto != 0, e.visiveis, g.linhas).has_value());
  raiz.definir_cartao_em_movimento(true);
}

void conectar_edicao_inicio(janela::Raiz& raiz, ContextoUi& contexto) {
  const Contexto ctx = std::make_shared<const ContextoUi>(contexto);
  const Vida vida = nova_vida();
  // Handlers and delayed jobs keep this plain pointer, so the root must outlive them.
  janela::Raiz* r = &raiz;

  raiz.ao_alternar_edicao([ctx, r] {
    {
      auto t = ctx->tela->emprestar_mut();
      t->edicao_inicio.editando = !t->edicao_inicio.editando;
      // Toggling in the middle of a drag drops it; a later release then stores nothing.
      t->edicao_inicio.estado_arrasto = 2;
    }
    r->definir_menu_cartoes_aberto(false);
    r->definir_movendo_cartao(false);
    marcar_alterado(*ctx);
    rodar_passo(*ctx);
  });
  raiz.ao_abrir_menu_cartoes([ctx](int linha, int coluna) {
    auto t = ctx->tela->emprestar_mut();
    abrir_menu(*t, linha, coluna);
  });
  raiz.ao_fechar_menu_cartoes([vida, r] { adiar(vida, [r] { r->definir_menu_cartoes_aberto(false); }); });
  raiz.ao_adicionar_cartao([ctx, vida, r](const std::string& id) {
    std::optional<json::Valor> layout;
    {
      auto t = ctx->tela->emprestar();
      const EdicaoInicio& e = t->edicao_inicio;
      // An empty name marks an unknown kind. Together with the second test it stops an unknown or
      // already shown card from being stored.
      if (!inicio::nome_cartao(id).empty() && !achar(e.visiveis, id)) {
        // Two rows are assumed until the page has been measured.
        const int32_t linhas = e.geometria_conhecida ? e.geometria.linhas : 2;
        if (auto lugar = inicio::achar_lugar_cartao(id, e.linha_clicada, e.coluna_clicada, e.visiveis, linhas)) {
          inicio::Cartoes cartoes = e.visiveis;
          cartoes.push_back(std::move(*lugar));
          layout = inicio::layout_json(cartoes, e.guardados);
        }
      }
    }
    // The menu closes even when nothing was added. The layout travels into the job by value, as
    // the window state's borrow is already over.
    adiar(vida, [ctx, r, layout = std::move(layout)] {
      r->definir_menu_cartoes_aberto(false);
      if (!layout) return;
      {
        auto c = ctx->estado->emprestar_mut();
        controlador::definir_layout_inicio(*c, *layout);
        controlador::marcar_alterado(*c);
      }
      rodar_passo(*ctx);
    });
  });
  raiz.ao_remover_cartao([ctx, vida](const std::string& id) {
    json::Valor layout;
    {
      auto t = ctx->tela->emprestar();
      inicio::Cartoes restantes;
      // An id that is not shown filters nothing out, so the same cards are stored again.
      for (const auto& p : t->edicao_inicio.visiveis)
        if (p.id != id) restantes.push_back(p);
      layout = inicio::layout_json(restantes, t->edicao_inicio.guardados);
    }
    guardar_layout(ctx, vida, std::move(layout));
  });
  raiz.ao_iniciar_arrasto_cartao([ctx](const std::string& id, int modo) {
    auto t = ctx->tela->emprestar_mut();
    iniciar_arrasto(*t, id, modo);
  });
  raiz.ao_arrastar_cartao([ctx](double dx, double dy) {
    auto t = ctx->tela->emprestar_mut();
    arrastar_cartao(*t, dx, dy);
  });
  raiz.ao_soltar_cartao([ctx, vida] {
    std::optional<json::Valor> layout;
    {
      auto t = ctx->tela->emprestar_mut();
      layout = soltar(*t);
    }
    // Outside the block above, so the window state is released before the controller is borrowed.
    if (layout) guardar_layout(ctx, vida, std::move(*layout));
  });
  // A lost pointer grab, or the page going away mid-drag, puts nothing down.
  // The page may go away while a handler holds the window state, so the
  // drag ends on the next turn of the event loop.
  raiz.ao_cancelar_arrasto_cartao([ctx, vida] {
    adiar(vida, [ctx] {
      auto t = ctx->tela->emprestar_mut();
      // With the state at 2, a release that arrives afterwards finds no drag to store.
      t->edicao_inicio.estado_arrasto = 2;
      t->raiz->definir_movendo_cartao(false);
    });
  });
}

}  // namespace app::vinculo
