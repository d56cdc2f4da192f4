/*
 * Supplies the system-dependent texts of the simulated machine from a single compile-time table,
 * handed out through a shared pointer that every caller gets to the same object.
 */
#include "plataforma/simulada/textos_simulados.h"

namespace plataforma::simulada {

namespace {

// Designated initializers must follow the order in which TextosSistema declares its fields, so a
// new text goes in at its declared place. The “{}” in aviso_sem_eq is part of the stored text and
// has to survive edits.
constexpr TextosSistema tabela{
    .iniciar_com_sistema = "Iniciar com o Windows",
    .nota_overlay =
        "Em jogos em tela cheia exclusiva o overlay pode não aparecer (o Windows não deixa nada por "
        "cima). Use o modo “Janela sem bordas” do jogo.",
    .dispositivos_padrao = "Dispositivos padrão do Windows",
    .nota_audio =
        "Muda o dispositivo padrão do Windows: todos os programas passam a usar o escolhido. Com o "
        "equalizador, ative o novo dispositivo também no Device Selector do Equalizer APO.",
    .subtitulo_equalizador = "Ajuste graves, médios e agudos do som de todo o Windows.",
    .ajuda_microfone = "O ajuste vale para o microfone padrão do Windows, em",
    .ajuda_ouvir = "(opção “Escutar este dispositivo” do Windows).",
    .pergunta_ouvir =
        "O Windows não deixou o PRAVEX mudar essa opção sozinho.\n\nQuer abrir a janela de Som do "
        "Windows? Lá, dê dois cliques no microfone › aba “Escutar” › marque “Escutar este "
        "dispositivo”.",
    .log_ouvir_recusado = "ouvir microfone: o Windows não aceitou a mudança",
    .instalador_bloqueado =
        "O Windows ou o antivírus bloqueou o instalador da atualização (acesso negado).\n\nVou "
        "abrir a pasta: dê dois cliques em PRAVEX-Setup para atualizar à mão.",
    .aviso_sem_eq = "O Equalizer APO não está ativado em “{}”.",
    .ativar_eq_na_saida =
        "Abra pelo menu Iniciar: Equalizer APO > Device Selector (nas versões antigas, "
        "Configurator). Marque a saída de som que você usa, clique em OK e reinicie o computador.",
    .eq_sem_permissao = "O PRAVEX precisa de permissão, uma única vez, para gravar na pasta do Equalizer APO.",
    .eq_ausente =
        "Equalizer APO não encontrado. Ele é gratuito e é o que aplica o equalizador no som do Windows. "
        "Depois de instalar, reinicie o computador.",
    .acao_baixar_eq = "Baixar Equalizer APO",
    .eq_ativo = "Equalizador ativo no Windows",
};

}  // namespace

// Built with the aliasing constructor from an empty owner: get() gives the table's address, while
// use_count() is 0 and nothing is freed at the end. The address stays valid because the table has
// static storage. A weak_ptr made from this pointer would be expired from the start, so keep the
// shared_ptr itself.
std::shared_ptr<const TextosSistema> textos_simulados() {
  // A constant table: the pointer owns nothing.
  return {std::shared_ptr<void>(), &tabela};
}

}  // namespace plataforma::simulada
