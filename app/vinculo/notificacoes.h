#pragma once
// The notifications panel: the newest alerts wrapped into lines with the
// font and sizes the panel draws them in, every entry's vertical position
// computed here, and the handlers that open, fill and clear the panel.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/vinculo/atualizar_modelo.h"
#include "app/vinculo/contexto_ui.h"
#include "nucleo/controlador/alertas.h"
#include "nucleo/letra/fontes.h"
#include "nucleo/plataforma/relogio.h"

namespace notificacoes {

// A face of the built-in Inter at a weight (600 titles, 400 messages).
letra::Fonte carregar_fonte_inter(letra::CacheFontes& cache, float peso);
// Whether the text's width (advances rounded to whole pixels one by one, no
// kerning) is at most `largura`.
bool texto_cabe(std::string_view texto, const letra::FonteCarregada& face, double tamanho, double largura);
// Paragraphs at line feeds (a carriage return before one dropped), words at
// blanks, a word too wide broken between characters. At least one line per
// paragraph.
std::vector<std::string> quebrar_linhas(std::string_view texto, const letra::FonteCarregada& face, double tamanho,
                                        double largura);

}  // namespace notificacoes

namespace app::vinculo {

struct ItemNotificacao {
  std::string id_acao;
  std::string rotulo_acao;
  std::string quando;
  std::string tipo_alerta;
  std::shared_ptr<ModeloTextos> linhas_titulo;
  std::shared_ptr<ModeloTextos> linhas_texto;
  float y_topo = 0, y_texto = 0, y_acao = 0, y_fim = 0;
  friend bool operator==(const ItemNotificacao&, const ItemNotificacao&) = default;
};

// Minutes that local time is ahead of UTC now, from the two clocks.
int deslocamento_local(plataforma::Relogio& relogio);
// "agora", "há N min", "há N h", else the local "dd/mm hh:mm".
std::string texto_quando(double agora, double hora, int deslocamento_min);

struct PainelNotificacoes {
  std::vector<ItemNotificacao> itens;
  double altura = 0;
};
// The first six alerts laid out from y = 60.
PainelNotificacoes montar_notificacoes(const std::vector<controlador::Alerta>& alertas, double agora,
                                       int deslocamento_min, const letra::FonteCarregada& titulo,
                                       const letra::FonteCarregada& texto);

// Handlers of `abrir_notificacoes` and `limpar_notificacoes`.
void atualizar_notificacoes(janela::Raiz& raiz, ContextoUi& ctx);
void limpar_alertas(janela::Raiz& raiz, ContextoUi& ctx);

}  // namespace app::vinculo
