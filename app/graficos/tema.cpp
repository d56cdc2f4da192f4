/*
 * Applies a theme to one window and makes the pictures that depend on it. aplicar_tema turns the
 * configuration into a theme index, records it in the screen state, then pushes colours and media
 * pictures to the appearance, redraws the sidebar card and drops the cached volume pictures.
 * desenhar_anel_volume later reads the recorded index and the volume style from the same state,
 * and draws only when the cache lacks the request. The recorded index links the two, so it has to
 * be set before anything is redrawn.
 */
#include "app/graficos/tema.h"

#include <algorithm>
#include <array>
#include <memory>

#include "app/vinculo/estado_tela.h"
#include "nucleo/config/campos.h"
#include "nucleo/graficos/desenhos.h"
#include "nucleo/graficos/tema.h"
#include "nucleo/graficos/volume.h"
#include "nucleo/json/valores.h"

namespace graficos {

namespace {

using Janela = app::janela::Aparencia;
using Setter = void (Janela::*)(ui::Cor);

// The theme's numbered colours in the appearance global's declaration order,
// each to the name the window declares; null for the three left alone.
constexpr std::array<Setter, cores_numeradas> setters{{
    nullptr,                                     // 01
    &Janela::definir_cor_caixa_borda,            // 02
    &Janela::definir_cor_caixa_fundo,            // 03
    &Janela::definir_cor_cartao_borda,           // 04
    &Janela::definir_cor_cartao_fundo,           // 05
    &Janela::definir_cor_chave_bolinha,          // 06
    &Janela::definir_cor_chave_borda_bolinha,    // 07
    &Janela::definir_cor_chave_borda,            // 08
    &Janela::definir_cor_chave_fundo,            // 09
    &Janela::definir_cor_icone_tema,             // 10
    &Janela::definir_cor_linha_janela,           // 11
    &Janela::definir_cor_divisoria,              // 12
    &Janela::definir_cor_separador_titulo,       // 13
    &Janela::definir_cor_destaque,               // 14
    &Janela::definir_cor_texto_claro,            // 15
    &Janela::definir_cor_ganho_negativo,         // 16
    &Janela::definir_cor_ganho_positivo,         // 17
    &Janela::definir_cor_linha_equalizador,      // 18
    &Janela::definir_cor_hover,                  // 19
    &Janela::definir_cor_botao_destaque_borda,   // 20
    &Janela::definir_cor_botao_destaque_fundo,   // 21
    &Janela::definir_cor_texto_fraco,            // 22
    &Janela::definir_cor_fundo_janela,           // 23
    &Janela::definir_cor_fundo_liso,             // 24
    &Janela::definir_cor_divisoria_menu,         // 25
    &Janela::definir_cor_borda_escolha,          // 26
    &Janela::definir_cor_painel_fundo,           // 27
    &Janela::definir_cor_escolha_selecionada,    // 28
    &Janela::definir_cor_escolha_hover,          // 29
    &Janela::definir_cor_item_escolha,           // 30
    &Janela::definir_cor_texto_escolhido,        // 31
    &Janela::definir_cor_texto_menu,             // 32
    &Janela::definir_cor_midia_botao_borda,      // 33
    &Janela::definir_cor_midia_botao_fundo,      // 34
    nullptr,                                     // 35
    &Janela::definir_cor_botao_mudo_borda,       // 36
    &Janela::definir_cor_botao_mudo_fundo,       // 37
    &Janela::definir_cor_menu_destaque,          // 38
    &Janela::definir_cor_divisoria_notificacao,  // 39
    &Janela::definir_cor_notificacoes_fundo,     // 40
    &Janela::definir_cor_notificacao_hover,      // 41
    &Janela::definir_cor_sucesso,                // 42
    &Janela::definir_cor_botao_borda,            // 43
    &Janela::definir_cor_botao_fundo,            // 44
    &Janela::definir_cor_painel_borda,           // 45
    &Janela::definir_cor_inativo,                // 46
    &Janela::definir_cor_realce_aplicativos,     // 47
    nullptr,                                     // 48
    &Janela::definir_cor_alca_cartao,            // 49
    &Janela::definir_cor_trilho_banda,           // 50
    &Janela::definir_cor_texto_secundario,       // 51
    &Janela::definir_cor_texto,                  // 52
    &Janela::definir_cor_controle_borda,         // 53
    &Janela::definir_cor_controle_fundo,         // 54
}};

// A square picture of this side at 4 bytes a pixel takes 16777216 bytes, exactly
// CacheAneis::bytes_maximo, so even that one fits in an otherwise empty cache.
constexpr uint32_t tamanho_maximo_anel = 2048;

app::janela::Imagem imagem(ImagemRgba img) { return std::make_shared<const ImagemRgba>(std::move(img)); }

// Splits 0xRRGGBB by letting each cast keep the low byte: 0xc0bee2 gives 192, 190, 226.
Rgb8 rgb(uint32_t v) { return {uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)}; }

// Redraws the pictures whose colours follow the theme and hands them to the appearance. The pravex
// theme uses its colours as written; the others pass theirs through cor_clara with the theme
// index.
void desenhar_imagens(Janela& a, uint8_t tema) {
  const bool pravex = tema == tema_pravex;
  const Rgb8 c1 = pravex ? rgb(0xc0bee2) : cor_clara(tema, rgb(0xb0b2ca));
  const Rgb8 c2 = pravex ? rgb(0xffffff) : cor_clara(tema, rgb(0xffffff));
  const Destaque destaque =
      pravex ? Destaque{rgb(0xbeb4ff), 62.0f / 255} : Destaque{cor_clara(tema, rgb(0x343656)), 1.0f};
  // Play and pause are drawn at 42 and in c2 in both states; previous and next are drawn at 34 and
  // take c1 until highlighted. Only the highlighted pictures receive the destaque backing.
  auto botao = [&](BotaoMidia tipo, bool com_destaque) {
    const bool disco = tipo == BotaoMidia::tocar || tipo == BotaoMidia::pausar;
    return imagem(desenhar_botao_midia(tipo, disco ? 42 : 34, com_destaque ? c2 : (disco ? c2 : c1),
                                       com_destaque ? std::optional(destaque) : std::nullopt));
  };
  // The null matters: it removes the glow left by an earlier pravex theme, which would otherwise
  // stay on the window.
  a.definir_imagem_brilho_tema(pravex ? imagem(desenhar_brilho_tema()) : nullptr);
  a.definir_imagem_bolinha_grande_destaque(imagem(desenhar_puxador(26, true)));
  a.definir_imagem_bolinha_grande(imagem(desenhar_puxador(26, false)));
  a.definir_imagem_bolinha_pequena_destaque(imagem(desenhar_puxador(18, true)));
  a.definir_imagem_bolinha_pequena(imagem(desenhar_puxador(18, false)));
  a.definir_imagem_anterior(botao(BotaoMidia::anterior, false));
  a.definir_imagem_anterior_destaque(botao(BotaoMidia::anterior, true));
  a.definir_imagem_pausar(botao(BotaoMidia::pausar, false));
  a.definir_imagem_pausar_destaque(botao(BotaoMidia::pausar, true));
  a.definir_imagem_proxima(botao(BotaoMidia::proxima, false));
  a.definir_imagem_proxima_destaque(botao(BotaoMidia::proxima, true));
  a.definir_imagem_tocar(botao(BotaoMidia::tocar, false));
  a.definir_imagem_tocar_destaque(botao(BotaoMidia::tocar, true));
}

}  // namespace

void aplicar_tema(app::vinculo::EstadoTela& tela, const json::Valor& config) {
  const uint8_t tema = indice_tema(config::ler_ajustes(config).tema);
  if (tema == tela.tipo_tema) return;
  // Recorded before the drawing below, because redesenhar_barra_lateral takes the theme from the
  // state and not from an argument.
  tela.tipo_tema = tema;
  if (Janela* a = tela.aparencia) {
    a->definir_tema_padrao(tema == tema_pravex);
    a->definir_tema_claro(tema == tema_claro);
    // Entries with no setter or no colour are skipped, so such a property keeps whatever value it
    // had before this theme.
    const auto cores = cores_aparencia(tema);
    for (size_t i = 0; i < cores_numeradas; ++i)
      if (setters[i] && cores[i]) (a->*setters[i])(*cores[i]);
    desenhar_imagens(*a, tema);
  }
  redesenhar_barra_lateral(tela);
  // ChaveAnel does not hold the theme, so pictures in the old colours would still be found if they
  // stayed. Replacing the whole struct also returns the byte count and the clock to zero together
  // with the map.
  tela.cache_aneis = CacheAneis{};
}

void redesenhar_barra_lateral(app::vinculo::EstadoTela& tela) {
  if (!tela.raiz) return;
  // An index above tema_claro names no theme that can be drawn here, so the card falls back to
  // pravex.
  const uint8_t tema = tela.tipo_tema <= tema_claro ? tela.tipo_tema : tema_pravex;
  tela.raiz->definir_imagem_tema(imagem(desenhar_cartao_lateral(largura_cartao_lateral(tela), tema)));
}

uint32_t largura_cartao_lateral(const app::vinculo::EstadoTela& tela) {
  // Without a root the condition is false and the wide card is chosen. A menu of 99 gives 48 and
  // one of exactly 100 gives 188.
  return tela.raiz && tela.raiz->largura_menu() < 100 ? 48 : 188;
}

app::janela::Imagem desenhar_anel_volume(app::vinculo::EstadoTela& tela, uint32_t tamanho, int32_t nivel, bool vivo,
                                         bool mudo, std::optional<int32_t> pot) {
  tamanho = std::min(tamanho, tamanho_maximo_anel);
  if (tamanho == 0) return nullptr;
  const bool deslizante = tela.estilo_aplicado;
  // Mute enters the key only for the slider, so a ring gives the same entry muted or not. The
  // request below takes chave.mudo rather than mudo, which keeps the drawn picture in step with
  // its key.
  const ChaveAnel chave{tamanho, nivel, vivo, deslizante && mudo, pot, deslizante};
  CacheAneis& cache = tela.cache_aneis;
  if (auto it = cache.imagens.find(chave); it != cache.imagens.end()) {
    // Each hit takes a new clock value, so the smallest uso always marks the picture unused for
    // longest.
    it->second.uso = ++cache.relogio;
    return it->second.imagem;
  }
  const uint8_t tema = tela.tipo_tema <= tema_claro ? tela.tipo_tema : tema_pravex;
  const PedidoVolume pedido{tamanho, nivel, vivo, chave.mudo, pot};
  auto img = imagem(deslizante ? desenhar_deslizante(tema, pedido) : desenhar_anel(tema, pedido));
  // The new picture is counted before it is stored. With pictures of 160000 bytes, 104 fit in
  // 16777216; the 105th would bring the sum to 16800000, so one is dropped first. The loop also
  // stops on an empty map, so a picture larger than the limit would still be kept, alone.
  const size_t bytes = img->pixels.size();
  // A miss has just drawn a picture, so a scan for the oldest costs little.
  while (!cache.imagens.empty() && cache.bytes + bytes > CacheAneis::bytes_maximo) {
    auto velha = std::min_element(cache.imagens.begin(), cache.imagens.end(),
                                  [](const auto& a, const auto& b) { return a.second.uso < b.second.uso; });
    // Subtracted before the erase, which invalidates velha. bytes must equal the sum over the
    // stored pictures, or the limit drifts.
    cache.bytes -= velha->second.imagem->pixels.size();
    cache.imagens.erase(velha);
  }
  cache.imagens.emplace(chave, CacheAneis::Entrada{img, ++cache.relogio});
  cache.bytes += bytes;
  return img;
}

}  // namespace graficos
