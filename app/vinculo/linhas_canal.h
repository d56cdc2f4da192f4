#pragma once
// The channel rows of the Início and Aplicativos pages (the four controller
// channels, then the extra ones) and the application-icon cache they share
// with the media card.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/janela/tipos_raiz.h"
#include "app/vinculo/estado_tela.h"
#include "nucleo/controlador/estado.h"

namespace app::vinculo {

// What a row's volume picture is drawn from: equal inputs, equal pixels.
struct EntradasVolume {
  uint32_t tamanho = 0;
  int32_t nivel = 0;
  bool vivo = false;
  bool mudo = false;
  std::optional<int32_t> marcador;
  bool deslizante = false;  // the volume style
  uint8_t tema = 0;
  friend bool operator==(const EntradasVolume&, const EntradasVolume&) = default;
};

struct LinhaCanal {
  std::string titulo_canal;
  std::string nome_alvo;
  std::string nome_curto;
  std::string status_linha1, status_linha2;
  std::string glifo;
  janela::Imagem icone;
  janela::Imagem imagem_volume;
  janela::Imagem imagem_vu;
  int estado_som = 3;  // the dot: 1 filled, 2 hollow, 3 none (two plain lines)
  int indice = 0;
  int percentual = -1;
  bool alvo_presente = false;
  bool app_midia = false;
  bool canal_extra = false;
  bool esta_mudo = false;
  bool tem_alvo = false;
  bool tem_icone = false;
  bool app_tocando = false;
  // The pictures' inputs, which the rows compare instead of their pixels:
  // the volume picture's, and the count of the meter's picture changes.
  EntradasVolume entradas_volume;
  uint64_t versao_vu = 0;
  friend bool operator==(const LinhaCanal&, const LinhaCanal&) = default;
};

// The model installed in `canais`; its pictures go through `armazem`.
std::shared_ptr<janela::ModeloLinhas<LinhaCanal>> novo_modelo_canais(janela::ArmazemImagens* armazem);

// The rows as the channel block makes them (also what the tests read).
std::vector<LinhaCanal> montar_linhas_canal(EstadoTela& tela, controlador::Controlador& c, uint32_t tamanho_anel,
                                            bool aplicativos);

// The channel block of the refresh: every row written, then
// `pode_adicionar_canal`.
void atualizar_linhas_canal(EstadoTela& tela, controlador::Controlador& c, uint32_t tamanho_anel, bool aplicativos);

// What the 33 ms meters write between refreshes: the rows `canais` holds
// (0 before the first refresh), and row m's meter picture, changed in place
// so only that row's `imagem_vu` is read again (the row notes the meter's
// count of changes it was copied at).
std::size_t numero_linhas_canal(const EstadoTela& tela);
void definir_vu_linha(EstadoTela& tela, std::size_t m, janela::Imagem imagem);

// An executable's icon at a logical size, cached by pixel size and path; a
// failed extraction is not tried again for 15 s. Null without a path or an
// icon.
janela::Imagem icone_app_cache(EstadoTela& tela, const plataforma::Sistema& sistema,
                               const std::optional<std::string>& caminho, double tamanho_logico);

// The window's physical pixels per logical pixel (1 without a window).
double fator_escala(const EstadoTela& tela);

}  // namespace app::vinculo
