#include "app/vinculo/escolha.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "app/janela/modelo_linhas.h"
#include "app/vinculo/atualizar_modelo.h"
#include "app/vinculo/linhas_canal.h"
#include "apps/nomes.h"
#include "audio/dispositivos.h"
#include "comum/numeros.h"
#include "controlador/canais.h"
#include "controlador/config.h"

namespace app::main {

namespace {

constexpr int y_inicial = 4;
constexpr int altura_cabecalho = 26, altura_entrada = 28;
constexpr double icone_escolha = 18;
constexpr uint32_t px_minimo = 8;
constexpr std::array<std::string_view, 7> fontes_letra{"Inter",      "Bahnschrift", "Georgia",    "Candara",
                                                       "Manuscrita", "Impact",      "Segoe Black"};
constexpr std::string_view falha_dispositivo = "Não consegui trocar o dispositivo de áudio.";

void rodar_passo(const ContextoUi& ctx) {
  if (auto passo = ctx.atualizar; passo && *passo) (*passo)();
}

}  // namespace

std::shared_ptr<janela::ModeloLinhas<ItemEscolha>> novo_modelo_escolha(janela::ArmazemImagens* armazem) {
  using L = ItemEscolha;
  janela::ModeloLinhas<L>::Papeis papeis{
      {"valor", [](const L& l) { return texto_qt(l.valor); }},
      {"rotulo", [](const L& l) { return texto_qt(l.rotulo); }},
      {"icone",
       [armazem](const L& l) { return url_imagem(armazem, QStringLiteral("escolha.%1").arg(l.y), l.icone); }},
      {"y", [](const L& l) { return QVariant(l.y); }},
      {"cabecalho", [](const L& l) { return QVariant(l.cabecalho); }},
      {"tem_icone", [](const L& l) { return QVariant(l.tem_icone); }},
  };
  return std::make_shared<janela::ModeloLinhas<L>>(std::move(papeis), [](const L&, const L&) { return true; });
}

void preencher_seletor(EstadoTela& tela, controlador::Controlador& c, std::vector<EntradaEscolha> entradas,
                       const std::string& atual, bool icones) {
  const auto px = std::max<uint32_t>(px_minimo,
                                     numeros::saturar<uint32_t>(std::round(icone_escolha * fator_escala(tela))));
  std::vector<ItemEscolha> itens;
  itens.reserve(entradas.size());
  int y = y_inicial;
  for (auto& e : entradas) {
    ItemEscolha item;
    item.y = y;
    if (icones && e.valor && tela.icone_alvo) {
      const auto caminho = apps::caminho_exe_alvo(c.config, c.motor, *e.valor);
      if (auto im = tela.icone_alvo(tela.cache_icones_alvo, *e.valor, caminho, px))
        item.icone = std::make_shared<const ImagemRgba>(std::move(*im));
      item.tem_icone = static_cast<bool>(item.icone);
    }
    item.cabecalho = !e.valor;
    item.valor = e.valor.value_or("");
    item.rotulo = std::move(e.rotulo);
    y += item.cabecalho ? altura_cabecalho : altura_entrada;
    itens.push_back(std::move(item));
  }
  if (!tela.modelo_escolha) {
    tela.modelo_escolha = novo_modelo_escolha(tela.armazem);
    if (tela.raiz) tela.raiz->definir_itens_escolha(tela.modelo_escolha);
  }
  tela.modelo_escolha->substituir(std::move(itens));
  if (!tela.raiz) return;
  tela.raiz->definir_altura_itens_escolha(y - y_inicial);
  tela.raiz->definir_valor_escolhido(atual);
}

ListaEscolha lista_dispositivos(controlador::Controlador& c, int fluxo) {
  ListaEscolha r;
  r.entradas.push_back({std::nullopt, fluxo == 0 ? "SAÍDAS DE SOM" : "MICROFONES"});
  if (!c.sistema.audio) return r;
  for (auto& d : audio::listar_dispositivos(*c.sistema.audio, fluxo))
    r.entradas.push_back({std::move(d.id), std::move(d.nome)});
  if (auto d = audio::dispositivo_padrao(*c.sistema.audio, fluxo)) r.atual = d->id;
  return r;
}

ListaEscolha lista_fontes(const json::Valor& letra) {
  ListaEscolha r;
  for (const auto f : fontes_letra) r.entradas.push_back({std::string(f), std::string(f)});
  const auto* fonte = letra.is_object() ? json::membro(letra, "fonte") : nullptr;
  r.atual = fonte && fonte->is_string() ? fonte->get<std::string>() : std::string(fontes_letra[0]);
  return r;
}

void escolher_app_canal(janela::Raiz& raiz, ContextoUi& ctx, int indice) {
  if (indice < 0) return;
  const auto i = static_cast<std::size_t>(indice);
  {
    auto c = ctx.estado->emprestar_mut();
    std::array<std::string, controlador::canais_fixos> alvos;
    for (std::size_t k = 0; k < alvos.size(); ++k) alvos[k] = controlador::alvo_canal(*c, k);
    auto lista = apps::listar_alvos_canal(c->sistema, c->motor, c->config, alvos, apps::cache_descricoes());
    if (lista.config_alterada) controlador::salvar_config(*c);
    const std::string atual = i < controlador::canais_fixos ? controlador::alvo_canal(*c, i)
                                                            : controlador::alvo_extra(*c, i - controlador::canais_fixos);
    auto tela = ctx.tela->emprestar_mut();
    preencher_seletor(*tela, *c, std::move(lista.entradas), atual, true);
  }
  raiz.definir_tipo_escolha(indice);
}

// By the kind of the open list:
//   0..3     the controller channel's target
//   4..99    extra channel (tipo - 4)'s target
//   100, 101 the default output / input (an error box when refused), then
//            listening is read again
//   102      letra.json `fonte`, then the widget restarts with it
//   other    only the changed flag
void escolher_item(janela::Raiz& raiz, ContextoUi& ctx, int tipo, const std::string& valor) {
  bool reiniciar = false;
  if (tipo >= 0) {
    auto c = ctx.estado->emprestar_mut();
    if (tipo < static_cast<int>(controlador::canais_fixos)) {
      controlador::definir_alvo_canal(*c, static_cast<std::size_t>(tipo), valor);
    } else if (tipo < escolha_saida) {
      const auto e = static_cast<std::size_t>(tipo) - controlador::canais_fixos;
      if (e < controlador::numero_extras(*c)) controlador::definir_alvo_extra(*c, e, valor);
    } else {
      if (tipo == escolha_saida || tipo == escolha_microfone) {
        const bool ok = c->sistema.politica_audio && audio::definir_dispositivo_padrao(*c->sistema.politica_audio, valor);
        if (!ok)
          c->fila_ui.push_back({controlador::TipoEventoUi::mensagem_erro, "", std::string(falha_dispositivo), ""});
        if (c->sistema.audio && c->sistema.politica_audio)
          c->ouvir_mic = audio::ler_ouvir_microfone(*c->sistema.audio, *c->sistema.politica_audio);
      } else if (tipo == escolha_fonte) {
        if (ctx.definir_ajuste) ctx.definir_ajuste(*c, "l:fonte", json::Valor(valor));
        reiniciar = true;
      }
      c->alterado = true;
    }
  }
  if (reiniciar && ctx.reiniciar_widget) ctx.reiniciar_widget();
  raiz.definir_tipo_escolha(-1);
  rodar_passo(ctx);
}

void fechar_escolha(janela::Raiz& raiz) { raiz.definir_tipo_escolha(-1); }

}  // namespace app::main
