#include "plataforma/linux/nativo.h"

namespace plataforma::nativo {

namespace {

// The same words as Windows' table wherever they hold here. The sound
// server does what Windows' sound panel does: the default devices and the
// listening are its, its filter chain is the equalizer (it follows the
// default output by itself), and the desktop's sound settings are where the
// user goes.
constexpr TextosSistema tabela{
    .iniciar_com_sistema = "Iniciar com a sessão",
    .nota_overlay =
        "Em jogos em tela cheia exclusiva o overlay pode não aparecer (a tela cheia exclusiva não deixa "
        "nada por cima). Use o modo “Janela sem bordas” do jogo.",
    .dispositivos_padrao = "Dispositivos padrão do sistema",
    .nota_audio =
        "Muda o dispositivo padrão do sistema: todos os programas passam a usar o escolhido. O equalizador "
        "passa sozinho para o novo dispositivo.",
    .subtitulo_equalizador = "Ajuste graves, médios e agudos do som de todo o sistema.",
    .ajuda_microfone = "O ajuste vale para o microfone padrão do sistema, em",
    .ajuda_ouvir = "(retorno do microfone, nas Configurações de som).",
    .pergunta_ouvir =
        "O sistema não deixou o PRAVEX mudar essa opção sozinho.\n\nQuer abrir as Configurações de "
        "som? Lá, confira se o microfone está ligado e escolhido como entrada.",
    .log_ouvir_recusado = "ouvir microfone: o servidor de som não aceitou a mudança",
    .instalador_bloqueado =
        "O sistema bloqueou a atualização baixada (acesso negado).\n\nVou abrir a pasta: abra o "
        "arquivo baixado para atualizar à mão.",
    .aviso_sem_eq = "O equalizador do sistema não está ativado em “{}”.",
    .ativar_eq_na_saida =
        "O equalizador passa sozinho para a saída padrão: escolha a saída de som que você usa em "
        "Configurações › Áudio.",
    .eq_sem_permissao = "O PRAVEX precisa de permissão, uma única vez, para mudar o equalizador do sistema.",
    .eq_ausente =
        "PipeWire não encontrado. No Linux, o equalizador é aplicado pelo PipeWire; sem ele, os ajustes "
        "não mudam o som.",
    .acao_baixar_eq = "Instalar o PipeWire",
    .eq_ativo = "Equalizador ativo no PipeWire",
};

}  // namespace

std::shared_ptr<const TextosSistema> textos_linux() {
  // A constant table: the pointer owns nothing.
  return {std::shared_ptr<void>(), &tabela};
}

}  // namespace plataforma::nativo
