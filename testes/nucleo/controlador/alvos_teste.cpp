// What each kind of target reaches in the audio engine, as the controller
// resolves it, and how "foco" finds the application in front.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "controlador_fixture.h"
#include "nucleo/audio/motor.h"
#include "nucleo/canais/alvo.h"
#include "nucleo/controlador/alvos.h"

namespace {

using apoio::pid_spotify;
using Alvos = apoio::ControladorTeste;
constexpr uint32_t pid_chrome = 5230;  // the window in front on the default machine

// The machine's processes with the parents /proc would tell; a process
// missing from `pais` has an unknown parent.
struct ProcessosComPais final : plataforma::Processos {
  // Takes shared ownership of the real provider and forwards everything to it except the parent
  // lookup and the memory trim.
  explicit ProcessosComPais(std::shared_ptr<plataforma::Processos> p) : base(std::move(p)) {}
  std::optional<std::string> caminho_imagem(uint32_t pid) override { return base->caminho_imagem(pid); }
  std::optional<std::string> linha_comando(uint32_t pid) override { return base->linha_comando(pid); }
  std::optional<std::vector<uint8_t>> sid_dono(uint32_t pid) override { return base->sid_dono(pid); }
  std::optional<std::vector<plataforma::EntradaProcesso>> instantaneo() override { return base->instantaneo(); }
  uint32_t processo_atual() override { return base->processo_atual(); }
  std::optional<uint32_t> processo_janela_frente() override { return base->processo_janela_frente(); }
  std::vector<plataforma::JanelaTopo> janelas() override { return base->janelas(); }
  // A pid absent from the map answers nullopt, which means "parent unknown" and not "no parent".
  std::optional<uint32_t> processo_pai(uint32_t pid) override {
    const auto it = pais.find(pid);
    return it == pais.end() ? std::nullopt : std::optional(it->second);
  }
  void aparar_memoria() override {}
  std::shared_ptr<plataforma::Processos> base;
  std::map<uint32_t, uint32_t> pais;
};

TEST_F(Alvos, CadaTipoChegaAoQueOMotorAge) {
  // One row per target text: the window in front, the application the caller holds, and what
  // acting, reading and the availability check must each give.
  const struct {
    const char* alvo;
    std::optional<uint32_t> frente;
    // Only "foco" takes notice of the held application; the second "master" row passes one and
    // still resolves to the output.
    std::optional<std::string> foco_guardado;
    audio::AlvoResolvido esperado;
    audio::AlvoResolvido leitura;  // what a volume or mute read reaches
    // Separate from resolving: "app:nada.exe" resolves to a session target although no such
    // session exists, so it is unavailable. "foco" counts as available even with no window in
    // front.
    bool disponivel;
  } casos[] = {
      {"master", pid_chrome, {}, audio::alvo_saida, audio::alvo_saida, true},
      {"master", pid_chrome, "spotify.exe", audio::alvo_saida, audio::alvo_saida, true},
      {"mic", pid_chrome, {}, audio::alvo_entrada, audio::alvo_entrada, true},
      {"app:#sistema", pid_chrome, {}, audio::alvo_sessao("#sistema"), audio::alvo_sessao("#sistema"), true},
      {"app:spotify.exe", pid_chrome, {}, audio::alvo_sessao("spotify.exe"), audio::alvo_sessao("spotify.exe"), true},
      {"app:nada.exe", pid_chrome, {}, audio::alvo_sessao("nada.exe"), audio::alvo_sessao("nada.exe"), false},
      {"app:", pid_chrome, {}, audio::alvo_sessao(""), audio::alvo_sessao(""), false},
      {"foco", pid_chrome, {}, audio::alvo_sessao("chrome.exe"), audio::alvo_nada, true},
      // A mute is undone on the application it was made on.
      {"foco", pid_chrome, "spotify.exe", audio::alvo_sessao("spotify.exe"), audio::alvo_nada, true},
      {"foco", std::nullopt, {}, audio::alvo_nada, audio::alvo_nada, true},
      {"foco", 9999, {}, audio::alvo_nada, audio::alvo_nada, true},  // a process whose executable is unreadable
      {"nenhum", pid_chrome, {}, audio::alvo_nada, audio::alvo_nada, false},
      // Texts compare exactly; anything else reaches nothing.
      {"Master", pid_chrome, {}, audio::alvo_nada, audio::alvo_nada, false},
      {"xyz", pid_chrome, {}, audio::alvo_nada, audio::alvo_nada, false},
      {"", pid_chrome, {}, audio::alvo_nada, audio::alvo_nada, false},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(std::string(caso.alvo) + " " + caso.foco_guardado.value_or("-"));
    // Must come before the calls below, because resolver_alvo looks up the front window at the
    // time it is called.
    maquina.maquina().processos().definir_frente(caso.frente);
    const auto alvo = canais::ler_alvo(caso.alvo);
    EXPECT_EQ(controlador::resolver_alvo(*c, alvo, caso.foco_guardado), caso.esperado);
    // The read side gets neither the controller nor a held application, so "foco" has no way to
    // find a session and gives alvo_nada.
    EXPECT_EQ(controlador::resolver_leitura(alvo), caso.leitura);
    EXPECT_EQ(controlador::alvo_disponivel(*c, alvo), caso.disponivel);
  }
}

TEST_F(Alvos, FocoAgeNoAppDaFrenteSemEnumerar) {
  const auto foco = canais::ler_alvo("foco");
  // Baseline for the last count of the first half: resolving the focus and acting on it must not
  // list the audio sessions again.
  const auto enumeracoes = maquina.maquina().audio().enumeracoes_sessoes();
  EXPECT_TRUE(audio::definir_volume_alvo(c->motor, controlador::resolver_alvo(*c, foco), 0.4f, true));
  EXPECT_FLOAT_EQ(sessao(pid_chrome).volume, 0.4f);
  // The answer names the executable that was muted, which is the form a caller hands back later as
  // the held application.
  EXPECT_EQ(audio::definir_mudo_alvo(c->motor, controlador::resolver_alvo(*c, foco), true), "chrome.exe");
  EXPECT_TRUE(sessao(pid_chrome).mudo);
  // The application the caller holds wins for mutes and the meters' peaks.
  EXPECT_EQ(audio::definir_mudo_alvo(c->motor, controlador::resolver_alvo(*c, foco, "spotify.exe"), true),
            "spotify.exe");
  EXPECT_TRUE(sessao(pid_spotify).mudo);
  EXPECT_FLOAT_EQ(audio::nivel_pico_alvo(c->motor, controlador::resolver_com_foco(foco, "spotify.exe")), 0.42f);
  // resolver_com_foco knows only the application it is given. With none held it reaches nothing
  // and the peak is 0, even though Chrome is still in front.
  EXPECT_EQ(audio::nivel_pico_alvo(c->motor, controlador::resolver_com_foco(foco, std::nullopt)), 0.0f);
  EXPECT_EQ(maquina.maquina().audio().enumeracoes_sessoes(), enumeracoes);

  // With no window in front the focus resolves to nothing, so the volume write reports false and
  // the mute returns no name.
  maquina.maquina().processos().definir_frente(std::nullopt);
  EXPECT_FALSE(audio::definir_volume_alvo(c->motor, controlador::resolver_alvo(*c, foco), 0.9f, true));
  EXPECT_FALSE(audio::definir_mudo_alvo(c->motor, controlador::resolver_alvo(*c, foco), true));
}

TEST_F(Alvos, FocoPelaJanelaOuPorUmProcessoPai) {
  auto& p = maquina.maquina().processos();
  p.adicionar(7000, "C:\\Apps\\Spotify\\ajudante.exe");  // a window of Spotify's child
  p.adicionar(8000, "C:\\Jogos\\jogo.exe");              // parents in a loop, none with a session
  p.adicionar(8001, "C:\\Jogos\\lancador.exe");
  // The wrapper shares the controller's provider, so front windows set later through p are seen
  // with or without it.
  const auto com_pais = std::make_shared<ProcessosComPais>(c->sistema.processos);
  // From 7000 the first parent is Spotify, which has a session, so the search ends there. From
  // 8000 it goes to 8001 and back to 8000, so it has to stop on a loop as well as on a missing
  // parent, as with 6010.
  com_pais->pais = {{7000, pid_spotify}, {pid_spotify, 700}, {4410, 700}, {700, 1}, {8000, 8001}, {8001, 8000}};
  const struct {
    const char* nome;
    bool pais_conhecidos;
    uint32_t frente;
    std::optional<std::string> esperado;
  } casos[] = {
      {"janela do próprio processo", true, 4410, "discord.exe"},
      {"janela de um filho", true, 7000, "spotify.exe"},
      {"pais desconhecidos: o executável da janela", false, 7000, "ajudante.exe"},
      {"nenhum ancestral com sessão: o executável da janela", true, 8000, "jogo.exe"},
      {"sem sessão nem pai conhecido", true, 6010, "steam.exe"},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    // The row with unknown parents puts the original provider back. The wrapper holds a reference
    // to it, so it stays alive while the controller uses the other one.
    c->sistema.processos = caso.pais_conhecidos ? com_pais : com_pais->base;
    p.definir_frente(caso.frente);
    EXPECT_EQ(controlador::app_em_foco(*c), caso.esperado);
    // resolver_alvo has to agree with app_em_foco, so both are checked against the same expected
    // executable.
    EXPECT_EQ(controlador::resolver_alvo(*c, canais::ler_alvo("foco")),
              caso.esperado ? audio::alvo_sessao(*caso.esperado) : audio::alvo_nada);
  }
}

}  // namespace
