/*
 * Holds the root's contract as two X-macros that produce no code until a view expands them,
 * passing its own macros as E and L, or as C0 to C3, to turn each entry into whatever it needs. An
 * entry's type and name arrive as bare tokens, so the expanding code must give the types a
 * meaning, and can build further names from the entry's own. The meter code, for example, calls
 * pagina() for E(inteiro, pagina) and definir_altura_visual_midia() for E(comprimento,
 * altura_visual_midia). Changing an entry changes each expansion at once, but the markup spells
 * the names itself and must be edited along with it.
 */
#pragma once
// The main window root's properties and callbacks, declared once. Every C++
// view of the root (the Qt-free interface, its Qt implementation over the QML
// root, the recording fake) is expanded from these lists; the markup declares
// the same names with their defaults and bindings.
//
// PRAVEX_PROPRIEDADES_RAIZ(E, L): E(tipo, nome) is written by the program,
// L(tipo, nome) is computed or owned by the root and only read.
// PRAVEX_CHAMADAS_RAIZ(C0, C1, C2, C3): callbacks by number of arguments,
// C1(nome, tipo) ... C3(nome, tipo, tipo, tipo).
// Types are the kinds of tipos_raiz.h.

#define PRAVEX_PROPRIEDADES_RAIZ(E, L)      \
  E(inteiro, pagina)                        \
  E(inteiro, aba_ajustes)                   \
  E(inteiro, subaba_letra)                  \
  L(comprimento, altura_pagina)             \
  L(comprimento, largura_conteudo)          \
  E(comprimento, largura_menu)              \
  L(comprimento, posicao_indicador)         \
  L(texto, titulo_pagina)                   \
  L(comprimento, largura_titulo)            \
  L(comprimento, x_apos_titulo)             \
  E(comprimento, altura_minima)             \
  E(comprimento, largura_minima)            \
  E(logico, maximizada)                     \
  L(real, nivel_veu)                        \
  L(duracao, intervalo_veu)                 \
  L(logico, passo_veu_ativo)                \
  E(texto, status_controle)                 \
  E(logico, controle_conectado)             \
  E(texto, versao)                          \
  E(inteiro, notificacoes_nao_lidas)        \
  E(logico, notificacoes_abertas)           \
  E(modelo, notificacoes)                   \
  E(comprimento, altura_notificacoes)       \
  E(inteiro, tipo_escolha)                  \
  E(modelo, itens_escolha)                  \
  E(texto, valor_escolhido)                 \
  E(comprimento, altura_itens_escolha)      \
  E(modelo, canais)                         \
  E(logico, pode_adicionar_canal)           \
  E(inteiro, canal_arrastado)               \
  E(logico, arrastando_canal)               \
  E(inteiro, destino_canal)                 \
  E(comprimento, arrasto_canal_x)           \
  E(comprimento, arrasto_canal_y)           \
  E(logico, soltando_canal)                 \
  E(imagem, imagem_cartao_arrastado)        \
  E(texto, dispositivo_saida)               \
  E(texto, dispositivo_entrada)             \
  E(modelo, cartoes_inicio)                 \
  E(modelo, celulas_vazias)                 \
  E(logico, editando_cartoes)               \
  E(logico, movendo_cartao)                 \
  E(logico, cartao_em_movimento)            \
  E(comprimento, cartao_movido_x)           \
  E(comprimento, cartao_movido_y)           \
  E(comprimento, cartao_movido_largura)     \
  E(comprimento, cartao_movido_altura)      \
  E(comprimento, fantasma_x)                \
  E(comprimento, fantasma_y)                \
  E(comprimento, fantasma_largura)          \
  E(comprimento, fantasma_altura)           \
  E(logico, fantasma_valido)                \
  E(logico, menu_cartoes_aberto)            \
  E(comprimento, menu_cartoes_x)            \
  E(comprimento, menu_cartoes_y)            \
  E(modelo, opcoes_menu_cartoes)            \
  E(imagem, imagem_botao_redondo)           \
  E(imagem, imagem_botao_redondo_destaque)  \
  E(logico, microfone_presente)             \
  E(texto, microfone_nome)                  \
  E(logico, microfone_mudo)                 \
  E(inteiro, microfone_percentual)          \
  E(logico, ouvindo_microfone)              \
  E(imagem, imagem_volume_microfone)        \
  E(imagem, imagem_volume_microfone_grande) \
  E(imagem, imagem_nivel_microfone)         \
  E(logico, midia_ativa)                    \
  E(texto, midia_titulo)                    \
  E(texto, midia_artista)                   \
  E(texto, midia_app)                       \
  E(imagem, midia_capa)                     \
  E(imagem, midia_icone_app)                \
  E(imagem, imagem_fundo_midia)             \
  E(logico, midia_tem_capa)                 \
  E(logico, midia_tem_icone_app)            \
  E(logico, midia_tocando)                  \
  E(real, midia_posicao)                    \
  E(real, midia_duracao)                    \
  E(imagem, imagem_visual_midia)            \
  E(comprimento, largura_visual_midia)      \
  E(comprimento, altura_visual_midia)       \
  E(comprimento, topo_visual_midia)         \
  E(logico, equalizador_ligado)             \
  E(logico, equalizador_ok)                 \
  E(texto, estado_equalizador)              \
  E(texto, rotulo_acao_equalizador)         \
  E(logico, mostrar_acao_equalizador)       \
  E(logico, mostrar_perfis_equalizador)     \
  E(texto, perfil_equalizador)              \
  E(textos, perfis_equalizador)             \
  E(modelo, bandas_equalizador)             \
  E(imagem, curva_equalizador)              \
  E(modelo, bandas_cartao_equalizador)      \
  E(imagem, curva_cartao_equalizador)       \
  E(modelo, secoes_ajustes)                 \
  E(texto, nota_ajustes)                    \
  E(texto, subtitulo_equalizador)           \
  E(texto, ajuda_microfone)                 \
  E(texto, ajuda_ouvir_microfone)           \
  E(cor, cor_letra)                         \
  E(real, brilho_letra)                     \
  E(comprimento, tamanho_letra)             \
  E(texto, texto_letra)                     \
  E(estrutura, previa_widget)               \
  E(imagem, imagem_tema)

// Entries stand side by side without separators, so the macros passed in must supply their own
// semicolons or commas. The digit has to match the number of types after the name, as in
// C2(alterar_ajuste, texto, texto). No entry uses C3 at present, yet an expansion still has to
// give the fourth argument. Where both types are the same, as in reordenar_canais or
// arrastar_cartao, swapped arguments still compile, so their order is part of the contract. Lines
// are joined before comments are removed, so a // comment within the list would swallow the
// entries after it.
#define PRAVEX_CHAMADAS_RAIZ(C0, C1, C2, C3) \
  C1(navegar, inteiro)                       \
  C0(abrir_notificacoes)                     \
  C0(limpar_notificacoes)                    \
  C0(fechar_notificacoes)                    \
  C1(acao_notificacao, texto)                \
  C2(escolher_item, inteiro, texto)          \
  C0(fechar_escolha)                         \
  C0(pressionar_titulo)                      \
  C1(arrastar_borda, inteiro)                \
  C0(minimizar)                              \
  C0(maximizar)                              \
  C0(fechar_janela)                          \
  C0(restaurar_tamanho)                      \
  C0(trocar_tema)                            \
  C0(sair)                                   \
  C0(tamanho_mudou)                          \
  C1(trocar_aba, real)                       \
  C1(trocar_subaba, real)                    \
  C2(alterar_ajuste, texto, texto)           \
  C1(restaurar_padrao, texto)                \
  C1(abrir_canal, inteiro)                   \
  C1(escolher_app_canal, inteiro)            \
  C2(mover_deslizante, inteiro, real)        \
  C2(girar_knob, inteiro, ponto)             \
  C2(rolar_canal, inteiro, real)             \
  C1(mutar_canal, inteiro)                   \
  C1(remover_canal_extra, inteiro)           \
  C1(comando_midia, texto)                   \
  C2(comando_midia_canal, inteiro, texto)    \
  C1(buscar_posicao_midia, real)             \
  C0(adicionar_canal_extra)                  \
  C0(desenhar_cartao_arrastado)              \
  C2(reordenar_canais, inteiro, inteiro)     \
  C1(mover_volume_microfone, real)           \
  C1(girar_knob_microfone, ponto)            \
  C1(rolar_microfone, real)                  \
  C0(mutar_microfone)                        \
  C0(alternar_ouvir_microfone)               \
  C0(alternar_equalizador)                   \
  C2(ajustar_banda, texto, real)             \
  C2(rolar_equalizador, real, real)          \
  C1(escolher_perfil, texto)                 \
  C0(acao_equalizador)                       \
  C0(alternar_edicao)                        \
  C1(adicionar_cartao, texto)                \
  C2(abrir_menu_cartoes, inteiro, inteiro)   \
  C0(fechar_menu_cartoes)                    \
  C1(remover_cartao, texto)                  \
  C2(iniciar_arrasto_cartao, texto, inteiro) \
  C2(arrastar_cartao, real, real)            \
  C0(soltar_cartao)                          \
  C0(cancelar_arrasto_cartao)
