/*
 * Brings the home page up to date during a window refresh: it measures the card grid, reads the
 * stored layout against the measured row count, then pushes rows and values to the root. Card and
 * empty-cell rows are rebuilt only when positions, page size or edit mode changed, while values of
 * the visible cards are looked up again each time. Geometry, visible cards and kept-aside cards
 * stay in the page's edit state, where the menu and drag handlers read them, so those handlers
 * depend on an earlier refresh. The equalizer card has its own key to avoid needless redrawing.
 */
#include "app/vinculo/inicio.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "app/vinculo/inicio_modelos.h"
#include "nucleo/audio/dispositivos.h"
#include "nucleo/capa/processamento.h"
#include "nucleo/comum/numeros.h"
#include "nucleo/config/configuracao.h"
#include "nucleo/controlador/canais.h"
#include "nucleo/controlador/respostas.h"
#include "nucleo/controlador/vista.h"
#include "nucleo/equalizador/apo.h"
#include "nucleo/equalizador/sistema.h"
#include "nucleo/json/valores.h"

namespace app::vinculo {

namespace {

// Ring size and name length used when the channels card is not shown or its channels have room
// enough; atualizar_inicio shrinks both from here.
constexpr uint32_t anel_padrao = 100, limite_nome_padrao = 22;

janela::Imagem imagem(ImagemRgba img) { return std::make_shared<const ImagemRgba>(std::move(img)); }

// A size pair holds rows first and columns second, so sizes {1,2} and {1,3} make the width
// adjustable, while {1,2} and {2,2} do not. With no sizes the predicate does not run, so front()
// is not called on an empty list.
bool muda_largura(const std::string& id) {
  const auto& t = inicio::tamanhos_cartao(id);
  return std::any_of(t.begin(), t.end(), [&](const auto& s) { return s.second != t.front().second; });
}
bool muda_altura(const std::string& id) {
  const auto& t = inicio::tamanhos_cartao(id);
  return std::any_of(t.begin(), t.end(), [&](const auto& s) { return s.first != t.front().first; });
}

// Works from the geometry and visible cards in the edit state, so the caller stores the new ones
// before calling.
void montar_modelos(EstadoTela& tela, ModelosInicio& m) {
  EdicaoInicio& e = tela.edicao_inicio;
  const auto& g = e.geometria;
  std::vector<CartaoInicio> cartoes;
  for (const auto& p : e.visiveis) {
    const auto r = inicio::retangulo(g, p.l, p.c, p.a, p.w);
    CartaoInicio linha{inicio::icone_cartao(p.id),
                       p.id,
                       inicio::nome_cartao(p.id),
                       nullptr,
                       static_cast<float>(r.altura),
                       p.a,
                       static_cast<float>(r.largura),
                       static_cast<float>(r.x),
                       static_cast<float>(r.y),
                       muda_largura(p.id),
                       muda_altura(p.id)};
    if (e.editando)
      linha.moldura =
          imagem(inicio::moldura_edicao(numeros::saturar<uint32_t>(r.largura), numeros::saturar<uint32_t>(r.altura)));
    cartoes.push_back(std::move(linha));
  }
  m.cartoes->atualizar(std::move(cartoes));
  tela.raiz->definir_editando_cartoes(e.editando);

  std::vector<CelulaInicio> celulas;
  // Outside edit mode the list stays empty, and the update below then removes the cells left from
  // editing.
  if (e.editando) {
    const auto& grade = e.desenhos.grade_pontos;
    for (int32_t l = 0; l < g.linhas; ++l)
      for (int32_t c = 0; c < inicio::colunas; ++c) {
        // Probing with a one-by-one card leaves only the cells that no visible card covers.
        if (!inicio::cabe(l, c, 1, 1, e.visiveis, g.linhas)) continue;
        const auto r = inicio::retangulo(g, l, c, 1, 1);
        const auto w = numeros::saturar<uint32_t>(r.largura), h = numeros::saturar<uint32_t>(r.altura);
        celulas.push_back({grade ? grade(w, h, false) : nullptr, grade ? grade(w, h, true) : nullptr, c,
                           static_cast<float>(r.altura), l, static_cast<float>(r.largura), static_cast<float>(r.x),
                           static_cast<float>(r.y)});
      }
  }
  m.celulas->atualizar(std::move(celulas));
}

void cartao_equalizador(EstadoTela& tela, controlador::Controlador& c, const inicio::Retangulo& r, ModelosInicio& m) {
  EdicaoInicio& e = tela.edicao_inicio;
  controlador::reverificar_apo(c);
  const json::Valor estado = controlador::estado_eq(c);
  const auto membro = [&](const char* k) {
    const json::Valor* v = json::membro(estado, k);
    return v ? *v : json::Valor();
  };
  const json::Valor estado_apo = membro("estado"), aviso = membro("aviso");
  // The key decides whether the card is redrawn. A state or warning that is not a string counts as
  // empty text, since get<std::string>() on another type would throw.
  EdicaoInicio::ChaveEq chave{
      json::compacto(membro("ligado")) + (estado_apo.is_string() ? estado_apo.get<std::string>() : std::string()) +
          (aviso.is_string() ? aviso.get<std::string>() : std::string()) + json::compacto(membro("bandas")),
      numeros::saturar<int32_t>(r.largura), numeros::saturar<int32_t>(r.altura), tema_desenho(tela.tipo_tema)};
  // Stored ahead of the early return, so the width is current even when nothing is redrawn.
  e.largura_cartao_eq = chave.largura;
  if (e.chave_eq == chave) return;
  e.chave_eq = chave;
  std::array<inicio::Rgb, 2> paleta{inicio::Rgb{110, 110, 130}, inicio::Rgb{170, 170, 190}};
  // Without a palette function the two greys above are used.
  if (e.desenhos.paleta_grafico) paleta = e.desenhos.paleta_grafico(chave.tema);
  auto cartao = inicio::montar_cartao_eq(estado, chave.largura, chave.altura, paleta,
                                         controlador::sistema(c).equalizador != nullptr);
  janela::Raiz& raiz = *tela.raiz;
  raiz.definir_equalizador_ligado(cartao.ligado);
  raiz.definir_equalizador_ok(cartao.ok);
  raiz.definir_rotulo_acao_equalizador(cartao.rotulo_acao);
  raiz.definir_perfil_equalizador(cartao.perfil);
  m.bandas->atualizar(std::move(cartao.bandas));
  raiz.definir_curva_cartao_equalizador(imagem(std::move(cartao.curva)));
}

// Gives a dash when there is no audio system, no default device or no name. The length limit grows
// with the card, 34 characters per 252 px: a card 126 px wide allows 17. It is held at 0 or more
// before the cast, because a negative value would become a huge unsigned one.
std::string nome_dispositivo(const plataforma::Sistema& s, int fluxo, const inicio::Retangulo& r) {
  const auto d = s.audio ? audio::dispositivo_padrao(*s.audio, fluxo) : std::nullopt;
  const std::string nome = d && d->nome && !d->nome->empty() ? *d->nome : "—";
  const auto limite = numeros::arredondar_para<int64_t>(r.largura * 34 / 252);
  return capa::encurtar_texto(nome, static_cast<std::size_t>(std::max<int64_t>(limite, 0)));
}

// Compares pointers first, so a refresh does not hand the root a model it already has.
void instalar_modelos(janela::Raiz& raiz, ModelosInicio& m) {
  if (raiz.cartoes_inicio() != m.cartoes) raiz.definir_cartoes_inicio(m.cartoes);
  if (raiz.celulas_vazias() != m.celulas) raiz.definir_celulas_vazias(m.celulas);
  if (raiz.opcoes_menu_cartoes() != m.opcoes) raiz.definir_opcoes_menu_cartoes(m.opcoes);
  if (raiz.bandas_cartao_equalizador() != m.bandas) raiz.definir_bandas_cartao_equalizador(m.bandas);
}

}  // namespace

void atualizar_inicio(EstadoTela& tela, controlador::Controlador& c) {
  if (!tela.raiz) return;
  janela::Raiz& raiz = *tela.raiz;
  EdicaoInicio& e = tela.edicao_inicio;
  ModelosInicio& m = modelos_inicio(e, tela.armazem);
  instalar_modelos(raiz, m);

  uint32_t w = 1040, h = 684;
  double escala = 1;
  if (e.janela) {
    std::tie(w, h) = e.janela->tamanho();
    escala = e.janela->fator_escala();
  }
  // Written as a negation so that NaN is replaced too, along with zero and negative factors.
  if (!(escala > 0)) escala = 1;
  e.geometria = inicio::medir(w, h, escala, raiz.largura_menu());
  e.geometria_conhecida = true;
  auto layout = inicio::ler_layout(&config::layout_inicio(controlador::configuracao(c)), e.geometria.linhas);

  const EdicaoInicio::ChaveModelos chave{numeros::saturar<int32_t>(e.geometria.largura_conteudo),
                                         numeros::saturar<int32_t>(e.geometria.altura_pagina), e.editando};
  // Must be worked out before the moves below overwrite the old card list it compares with.
  const bool reconstruir = layout.visiveis != e.visiveis || e.chave_modelos != chave;
  e.visiveis = std::move(layout.visiveis);
  e.guardados = std::move(layout.guardados);
  if (reconstruir) {
    e.chave_modelos = chave;
    montar_modelos(tela, m);
  }

  // Back to the defaults on each refresh, so a removed channels or media card leaves no stale
  // values behind.
  e.tamanho_anel_inicio = anel_padrao;
  e.limite_nome = limite_nome_padrao;
  tela.tem_cartao_midia = false;
  for (const auto& p : e.visiveis) {
    const auto r = inicio::retangulo(e.geometria, p.l, p.c, p.a, p.w);
    if (p.id == "canais") {
      const int32_t extras = static_cast<int32_t>(controlador::numero_extras(c));
      // One row holds all channels; a taller card splits them over two, rounding up. With one
      // extra channel that is 5 per row, or (1 + 5) / 2 = 3.
      const int32_t por_linha = p.a == 1 ? 4 + extras : std::max(2, (extras + 5) / 2);
      const double faixa = r.largura / por_linha;
      // A slot of 112 px or more gets the full ring; below that the ring is 14 px narrower than
      // the slot, but at least 66. A 90 px slot gives 76, a 75 px slot gives 66.
      e.tamanho_anel_inicio =
          faixa >= 112 ? anel_padrao : static_cast<uint32_t>(std::max(66, numeros::saturar<int32_t>(faixa - 14)));
      // The name limit shrinks in proportion below 189 px per channel, with a floor of 10: a slot
      // of 94.5 px gives 11 characters.
      e.limite_nome = static_cast<uint32_t>(
          std::max(10, numeros::arredondar_para<int32_t>(std::min(faixa / 189, 1.0) * limite_nome_padrao)));
    } else if (p.id == "midia") {
      tela.tem_cartao_midia = true;
      tela.largura_cartao_midia = numeros::saturar<int32_t>(r.largura);
      tela.altura_cartao_midia = numeros::saturar<int32_t>(r.altura);
    } else if (p.id == "disp") {
      raiz.definir_dispositivo_saida(nome_dispositivo(controlador::sistema(c), 0, r));
      raiz.definir_dispositivo_entrada(nome_dispositivo(controlador::sistema(c), 1, r));
    } else if (p.id == "eq") {
      cartao_equalizador(tela, c, r, m);
    }
  }
}

}  // namespace app::vinculo
