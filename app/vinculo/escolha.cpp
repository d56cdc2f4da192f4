/*
 * Builds the entries of the choice list and lays them out for the window. The list functions
 * produce value and label pairs plus the current value; preencher_seletor turns such pairs into
 * rows with a vertical position and, on request, an icon, then hands them to one model that is
 * kept in EstadoTela and refilled each time. An entry without a value is a heading.
 */
#include "app/vinculo/escolha.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "app/janela/modelo_linhas.h"
#include "app/vinculo/atualizar_modelo.h"
#include "app/vinculo/linhas_canal.h"
#include "nucleo/apps/nomes.h"
#include "nucleo/audio/dispositivos.h"
#include "nucleo/comum/numeros.h"
#include "nucleo/controlador/canais.h"

namespace app::vinculo {

namespace {

constexpr int y_inicial = 4;
constexpr int altura_cabecalho = 26, altura_entrada = 28;
constexpr double icone_escolha = 18;
constexpr uint32_t px_minimo = 8;
constexpr std::array<std::string_view, 7> fontes_letra{"Inter",      "Bahnschrift", "Georgia",    "Candara",
                                                       "Manuscrita", "Impact",      "Segoe Black"};

}  // namespace

std::shared_ptr<janela::ModeloLinhas<ItemEscolha>> novo_modelo_escolha(janela::ArmazemImagens* armazem) {
  using L = ItemEscolha;
  // The store pointer is captured as it is, so the store must outlive the model. Pictures are
  // keyed by the row's y, which is unique within a list because each row moves it down.
  janela::ModeloLinhas<L>::Papeis papeis{
      {"valor", [](const L& l) { return texto_qt(l.valor); }},
      {"rotulo", [](const L& l) { return texto_qt(l.rotulo); }},
      {"icone", [armazem](const L& l) { return url_imagem(armazem, QStringLiteral("escolha.%1").arg(l.y), l.icone); }},
      {"y", [](const L& l) { return QVariant(l.y); }},
      {"cabecalho", [](const L& l) { return QVariant(l.cabecalho); }},
      {"tem_icone", [](const L& l) { return QVariant(l.tem_icone); }},
  };
  // Treats any two rows as different, so nothing is compared when rows are written.
  return std::make_shared<janela::ModeloLinhas<L>>(std::move(papeis), [](const L&, const L&) { return true; });
}

void preencher_seletor(EstadoTela& tela, const config::Configuracao& config, const audio::MotorAudio& motor,
                       std::vector<EntradaEscolha> entradas, const std::string& atual, bool icones) {
  // Icons are requested in physical pixels: 18 at scale 1.5 gives 27, and never fewer than 8.
  const auto px =
      std::max<uint32_t>(px_minimo, numeros::saturar<uint32_t>(std::round(icone_escolha * fator_escala(tela))));
  std::vector<ItemEscolha> itens;
  itens.reserve(entradas.size());
  int y = y_inicial;
  for (auto& e : entradas) {
    ItemEscolha item;
    item.y = y;
    // Headings have no target to look up, and without an icon service the rows stay text only.
    if (icones && e.valor && tela.icone_alvo) {
      const auto caminho =
          apps::caminho_exe_alvo({config::mapa_nomes(config), config::mapa_caminhos(config)}, motor, *e.valor);
      if (auto im = tela.icone_alvo(tela.cache_icones_alvo, *e.valor, caminho, px))
        item.icone = std::make_shared<const ImagemRgba>(std::move(*im));
      item.tem_icone = static_cast<bool>(item.icone);
    }
    item.cabecalho = !e.valor;
    item.valor = e.valor.value_or("");
    item.rotulo = std::move(e.rotulo);
    // A heading and two entries get y = 4, 30 and 58; y ends at 86, so the height reported below
    // is 82.
    y += item.cabecalho ? altura_cabecalho : altura_entrada;
    itens.push_back(std::move(item));
  }
  if (!tela.modelo_escolha) {
    tela.modelo_escolha = novo_modelo_escolha(tela.armazem);
    if (tela.raiz) tela.raiz->definir_itens_escolha(tela.modelo_escolha);
  }
  tela.modelo_escolha->substituir(std::move(itens));
  // Without a window the rows are still filled in the model; only the window's properties are
  // skipped.
  if (!tela.raiz) return;
  tela.raiz->definir_altura_itens_escolha(y - y_inicial);
  tela.raiz->definir_valor_escolhido(atual);
}

ListaEscolha lista_dispositivos(const plataforma::Sistema& sistema, int fluxo) {
  ListaEscolha r;
  // The heading is added first, so a system without audio still gives a list with its title.
  r.entradas.push_back({std::nullopt, fluxo == 0 ? "SAÍDAS DE SOM" : "MICROFONES"});
  if (!sistema.audio) return r;
  for (auto& d : audio::listar_dispositivos(*sistema.audio, fluxo))
    r.entradas.push_back({std::move(d.id), std::move(d.nome)});
  // With no default device `atual` stays empty.
  if (auto d = audio::dispositivo_padrao(*sistema.audio, fluxo)) r.atual = d->id;
  return r;
}

ListaEscolha lista_fontes(const json::Valor& letra) {
  ListaEscolha r;
  for (const auto f : fontes_letra) r.entradas.push_back({std::string(f), std::string(f)});
  const auto* fonte = letra.is_object() ? json::membro(letra, "fonte") : nullptr;
  // A missing or non-text font falls back to the first in the list; a stored name is passed on
  // even if the list does not have it.
  r.atual = fonte && fonte->is_string() ? fonte->get<std::string>() : std::string(fontes_letra[0]);
  return r;
}

}  // namespace app::vinculo
