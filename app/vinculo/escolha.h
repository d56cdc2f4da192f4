#pragma once
// The choice-list panel's model: its entries laid out from a list the
// opening handler prepares (applications for a channel, output devices,
// microphones, lyric fonts), with the current value marked.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/janela/tipos_raiz.h"
#include "app/vinculo/estado_tela.h"
#include "nucleo/apps/escolha.h"
#include "nucleo/controlador/estado.h"

namespace app::vinculo {

// An entry as the opening handler builds it; no value: a group header.
using EntradaEscolha = apps::EntradaAlvo;

struct ItemEscolha {
  std::string valor;  // "" for a header
  std::string rotulo;
  janela::Imagem icone;
  int y = 0;
  bool cabecalho = false;
  bool tem_icone = false;
  friend bool operator==(const ItemEscolha&, const ItemEscolha&) = default;
};

std::shared_ptr<janela::ModeloLinhas<ItemEscolha>> novo_modelo_escolha(janela::ArmazemImagens* armazem);

// Replaces every row of `modelo_escolha`, then writes `altura_itens_escolha`
// and `valor_escolhido`. With `icones`, every entry with a value gets the
// overlay's icon of that target, its executable found through the
// configuration's paths and the audio engine.
void preencher_seletor(EstadoTela& tela, const config::Configuracao& config, const audio::MotorAudio& motor,
                       std::vector<EntradaEscolha> entradas, const std::string& atual, bool icones);

// What the device and font lists pass: the entries and the current value.
struct ListaEscolha {
  std::vector<EntradaEscolha> entradas;
  std::string atual;
};
// fluxo 0: "SAÍDAS DE SOM" and the active outputs; 1: "MICROFONES" and the
// active inputs. The current value is the default endpoint's id, "" without.
ListaEscolha lista_dispositivos(const plataforma::Sistema& sistema, int fluxo);
// The seven lyric fonts; the current one is letra.json's `fonte` when it is
// a text, else "Inter".
ListaEscolha lista_fontes(const json::Valor& letra);

}  // namespace app::vinculo
