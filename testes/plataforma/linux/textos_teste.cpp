// The texts that name the system: every one the Windows model says has a
// Linux form in the Linux table, and no Linux form names Windows or its
// equalizer.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "plataforma/linux/nativo.h"
#include "plataforma/simulada/textos_simulados.h"

namespace {

// The program's texts that name Windows or Equalizer APO.
constexpr std::string_view textos_do_windows[] = {
    "Iniciar com o Windows",
    "Em jogos em tela cheia exclusiva o overlay pode não aparecer (o Windows não deixa nada por cima). Use o modo "
    "“Janela sem bordas” do jogo.",
    "Dispositivos padrão do Windows",
    "Muda o dispositivo padrão do Windows: todos os programas passam a usar o escolhido. Com o equalizador, ative o "
    "novo dispositivo também no Device Selector do Equalizer APO.",
    "Ajuste graves, médios e agudos do som de todo o Windows.",
    "O ajuste vale para o microfone padrão do Windows, em",
    "(opção “Escutar este dispositivo” do Windows).",
    "O Windows não deixou o PRAVEX mudar essa opção sozinho.\n\nQuer abrir a janela de Som do Windows? Lá, dê dois "
    "cliques no microfone › aba “Escutar” › marque “Escutar este dispositivo”.",
    "ouvir microfone: o Windows não aceitou a mudança",
    "O Windows ou o antivírus bloqueou o instalador da atualização (acesso negado).\n\nVou abrir a pasta: dê dois "
    "cliques em PRAVEX-Setup para atualizar à mão.",
    "O Equalizer APO não está ativado em “{}”.",
    "Abra pelo menu Iniciar: Equalizer APO > Device Selector (nas versões antigas, Configurator). Marque a saída de "
    "som que você usa, clique em OK e reinicie o computador.",
    "O PRAVEX precisa de permissão, uma única vez, para gravar na pasta do Equalizer APO.",
    "Equalizer APO não encontrado. Ele é gratuito e é o que aplica o equalizador no som do Windows. Depois de "
    "instalar, reinicie o computador.",
    "Baixar Equalizer APO",
    "Equalizador ativo no Windows",
};

TEST(TextosDoSistema, CadaTextoDoWindowsTemSuaFormaNoLinux) {
  const auto windows = plataforma::simulada::textos_simulados();
  const auto no_linux = plataforma::nativo::textos_linux();
  ASSERT_TRUE(windows && no_linux);
  for (std::string_view texto : textos_do_windows) {
    SCOPED_TRACE(std::string(texto));
    const auto campo = std::find_if(plataforma::campos_textos.begin(), plataforma::campos_textos.end(),
                                    [&](auto m) { return (*windows).*m == texto; });
    ASSERT_NE(campo, plataforma::campos_textos.end()) << "sem lugar na tabela";
    const std::string_view forma = (*no_linux).**campo;
    EXPECT_FALSE(forma.empty());
    EXPECT_EQ(forma.find("Windows"), std::string_view::npos) << forma;
    EXPECT_EQ(forma.find("APO"), std::string_view::npos) << forma;
    // A format keeps its one place for the device's name.
    EXPECT_EQ(forma.find("{}") != std::string_view::npos, texto.find("{}") != std::string_view::npos) << forma;
  }
  // And the table holds nothing else: each entry is one of those texts.
  for (auto m : plataforma::campos_textos)
    EXPECT_NE(std::find(std::begin(textos_do_windows), std::end(textos_do_windows), (*windows).*m),
              std::end(textos_do_windows))
        << (*windows).*m;
}

}  // namespace
