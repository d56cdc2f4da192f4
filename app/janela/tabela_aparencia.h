#pragma once
// The appearance global of a window: four flags, 51 colours and 13 pictures,
// with the product theme as the values at creation. Colours are #rrggbb or
// #rrggbbaa (alpha last); pictures start empty until the theme draws them.
// F(nome, padrao) flag, C(nome, "#rrggbb[aa]") colour, I(nome) picture.

#define PRAVEX_APARENCIA(F, C, I)          \
  F(tema_padrao, true)                     \
  F(tema_claro, false)                     \
  F(estilo_deslizante, false)              \
  F(volume_pela_roda, true)                \
  C(cor_texto, "#ececf4")                  \
  C(cor_texto_secundario, "#8b8da6")       \
  C(cor_texto_fraco, "#5c5e7c")            \
  C(cor_texto_menu, "#b4b7cc")             \
  C(cor_texto_claro, "#ffffff")            \
  C(cor_texto_escolhido, "#ffffff")        \
  C(cor_destaque, "#a58cff")               \
  C(cor_sucesso, "#5cc98a")                \
  C(cor_fundo_janela, "#111032")           \
  C(cor_fundo_liso, "#1c1442")             \
  C(cor_linha_janela, "#3f306e")           \
  C(cor_divisoria_menu, "#3a2d66")         \
  C(cor_separador_titulo, "#2d2a5f")       \
  C(cor_hover, "#2d2a5f")                  \
  C(cor_icone_tema, "#a58cff")             \
  C(cor_menu_destaque, "#beb4ff13")        \
  C(cor_divisoria, "#362655")              \
  C(cor_cartao_fundo, "#beb4ff13")         \
  C(cor_cartao_borda, "#beb4ff21")         \
  C(cor_caixa_fundo, "#beb4ff14")          \
  C(cor_caixa_borda, "#beb4ff30")          \
  C(cor_botao_fundo, "#beb4ff18")          \
  C(cor_botao_borda, "#beb4ff3e")          \
  C(cor_botao_destaque_fundo, "#8c69ff3e") \
  C(cor_botao_destaque_borda, "#9e7aff")   \
  C(cor_botao_mudo_fundo, "#ff466832")     \
  C(cor_botao_mudo_borda, "#ff6b81af")     \
  C(cor_controle_fundo, "#beb4ff18")       \
  C(cor_controle_borda, "#beb4ff36")       \
  C(cor_chave_fundo, "#beb4ff1e")          \
  C(cor_chave_borda, "#beb4ff50")          \
  C(cor_chave_bolinha, "#c4c0e8eb")        \
  C(cor_chave_borda_bolinha, "#00000000")  \
  C(cor_midia_botao_fundo, "#beb4ff18")    \
  C(cor_midia_botao_borda, "#beb4ff36")    \
  C(cor_alca_cartao, "#a58cff")            \
  C(cor_trilho_banda, "#2a2c44")           \
  C(cor_linha_equalizador, "#3a3c5a")      \
  C(cor_ganho_positivo, "#6e68ff")         \
  C(cor_ganho_negativo, "#4872ff")         \
  C(cor_painel_fundo, "#1d1b44")           \
  C(cor_painel_borda, "#3a3a7a")           \
  C(cor_borda_escolha, "#363472")          \
  C(cor_escolha_selecionada, "#4b36b8")    \
  C(cor_escolha_hover, "#2d2a5a")          \
  C(cor_item_escolha, "#34365a")           \
  C(cor_notificacoes_fundo, "#2c2e48")     \
  C(cor_notificacao_hover, "#23243a")      \
  C(cor_divisoria_notificacao, "#26283e")  \
  C(cor_inativo, "#4a4c72")                \
  C(cor_realce_aplicativos, "#00000000")   \
  I(imagem_brilho_tema)                    \
  I(imagem_anterior)                       \
  I(imagem_anterior_destaque)              \
  I(imagem_tocar)                          \
  I(imagem_tocar_destaque)                 \
  I(imagem_pausar)                         \
  I(imagem_pausar_destaque)                \
  I(imagem_proxima)                        \
  I(imagem_proxima_destaque)               \
  I(imagem_bolinha_grande)                 \
  I(imagem_bolinha_grande_destaque)        \
  I(imagem_bolinha_pequena)                \
  I(imagem_bolinha_pequena_destaque)
