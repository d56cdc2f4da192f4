/*
 * Drives the media and equalizer handlers of the root object without a window and checks what
 * comes out the other side: commands in a channel, gains in the configuration, calls on a
 * simulated shell. A test builds its own environment, calls conectar so that the handlers are
 * attached, then calls a handler and reads the shared state through a borrow. Borrows used to
 * prepare state sit in short blocks or single statements, so they are released before a handler
 * borrows the same state. The passos counter grows with the refreshes the handlers ask for. Time
 * limits are tested by moving a virtual clock, not by waiting.
 */
#include <gtest/gtest.h>

#include "apoio.h"
#include "nucleo/config/configuracao.h"
#include "nucleo/controlador/tempo.h"
#include "nucleo/midia/estado.h"

namespace {

using apoio::Ambiente;
using apoio::rodar_eventos;
using json::Valor;

// Swaps the state's command sender for one end of a new channel and keeps the other end, so what
// the handlers send can be read back here.
struct ComMidia : Ambiente {
  comum::Receptor<midia::ComandoMidia> comandos;
  ComMidia(Valor config = Valor::object()) : Ambiente(std::move(config)) {
    auto [e, r] = comum::canal<midia::ComandoMidia>();
    ctx.estado->emprestar_mut()->midia.comandos_midia = std::move(e);
    comandos = std::move(r);
  }
  // Empties the queue, so a second call returns just what was sent since the first. An empty app
  // gives "/proxima". Commands of another alternative of the variant are taken out and dropped
  // without a trace.
  std::vector<std::string> enviados() {
    std::vector<std::string> r;
    while (auto cmd = comandos.tentar_receber())
      if (auto* p = std::get_if<midia::ComandoPorNome>(&*cmd)) r.push_back(p->app + "/" + p->nome);
    return r;
  }
  void sessao(const std::string& app, bool tocando) {
    auto c = ctx.estado->emprestar();
    auto& m = *c->midia.midia;
    // The media state has its own mutex besides the borrow; both are released when the function
    // returns.
    std::lock_guard g(m.trava);
    m.app = app;
    m.tocando = tocando;
  }
};

// With no session set, the commands go out with an empty application name, and two commands make
// two refreshes.
TEST(Midia, SemSessaoOComandoVaiParaASessaoAtual) {
  ComMidia a;
  a.conectar();
  a.raiz.comando_midia("proxima");
  a.raiz.comando_midia("tocar");
  EXPECT_EQ(a.enviados(), (std::vector<std::string>{"/proxima", "/tocar"}));
  EXPECT_EQ(a.passos, 2);
  EXPECT_TRUE(a.ctx.estado->emprestar()->alterado);
}

TEST(Midia, TocarMostraOEstadoEsperadoNaHora) {
  ComMidia a;
  a.conectar();
  a.sessao("spotify.exe", false);
  a.raiz.comando_midia("tocar");
  EXPECT_EQ(a.enviados(), (std::vector<std::string>{"spotify.exe/tocar"}));
  auto c = a.ctx.estado->emprestar();
  const auto foto = midia::estado_atual(*c->midia.midia, *c->sistema.relogio);
  ASSERT_TRUE(foto);
  EXPECT_TRUE(foto->tocando);  // optimistic, for 3 s
  // 3100 ms is just past the 3 s limit. The session itself was never changed from false, so the
  // snapshot goes back to it.
  a.relogio().avancar(std::chrono::milliseconds(3100));
  EXPECT_FALSE(midia::estado_atual(*c->midia.midia, *c->sistema.relogio)->tocando);
}

// Channel 0 is "master", which names no application, and -3 is outside the list. Neither sends a
// command, yet both still refresh.
TEST(Midia, CanalSemAplicativoNaoMandaNadaMasAtualiza) {
  ComMidia a(Valor{{"canais", {"master", "mic", "foco", "nenhum"}}});
  a.conectar();
  // Cleared first, so that the check at the end proves the two calls raised it.
  a.ctx.estado->emprestar_mut()->alterado = false;
  a.raiz.comando_midia_canal(0, "proxima");
  a.raiz.comando_midia_canal(-3, "tocar");
  EXPECT_TRUE(a.enviados().empty());
  EXPECT_EQ(a.passos, 2);
  EXPECT_TRUE(a.ctx.estado->emprestar()->alterado);
}

TEST(Midia, CanalDeAplicativoComSessaoManda) {
  ComMidia a(Valor{{"canais", {"app:spotify.exe", "mic", "foco", "nenhum"}}});
  a.conectar();
  {
    auto c = a.ctx.estado->emprestar();
    std::lock_guard g(c->midia.midia->trava);
    // The key has to equal the part of the channel's entry after "app:". The block ends before the
    // command runs, which frees the lock and the borrow.
    c->midia.midia->sessoes["spotify.exe"] = 0;
    c->midia.midia->app = "spotify.exe";
  }
  a.raiz.comando_midia_canal(0, "tocar");
  EXPECT_EQ(a.enviados(), (std::vector<std::string>{"spotify.exe/tocar"}));
  auto c = a.ctx.estado->emprestar();
  EXPECT_EQ(midia::app_tocando(*c->midia.midia, *c->sistema.relogio, "spotify.exe"), 1);
}

TEST(Equalizador, RodaSobACurvaAjustaABandaDoCartao) {
  Ambiente a;
  a.conectar();
  // The wheel position is read against this width: of 500, x = 250 lands on medios and x = 20 on
  // subgraves.
  a.ctx.tela->emprestar_mut()->edicao_inicio.largura_cartao_eq = 500;
  a.raiz.rolar_equalizador(250, 1);
  a.raiz.rolar_equalizador(250, 1);
  a.raiz.rolar_equalizador(20, -1);
  a.raiz.rolar_equalizador(20, std::nan(""));
  const auto g = config::ganhos_eq(a.ctx.estado->emprestar()->config);
  // From a flat start, two notches up give 1.0, so a notch is 0.5. The subgraves reach -1.0
  // through one notch down and the NaN call, which counts as down as well.
  EXPECT_EQ(g.at("medios"), 1.0);
  EXPECT_EQ(g.at("subgraves"), -1.0);
  EXPECT_EQ(a.passos, 4);
}

TEST(Equalizador, BandaDesconhecidaIgnorada) {
  Ambiente a;
  a.conectar();
  // The whole configuration is compared as text, so a stray key added for the unknown band would
  // show too.
  const std::string antes = json::compacto(a.ctx.estado->emprestar()->config);
  a.raiz.ajustar_banda("nao_existe", 3);
  EXPECT_EQ(json::compacto(a.ctx.estado->emprestar()->config), antes);
  a.raiz.ajustar_banda("graves", 3.2);
  // 3.2 is rounded before it is stored, which is why an exact comparison with 3.0 works.
  EXPECT_EQ(config::ganhos_eq(a.ctx.estado->emprestar()->config).at("graves"), 3.0);
}

TEST(Equalizador, PerfilComTransicaoDeUmQuartoDeSegundo) {
  Ambiente a;
  std::vector<std::string> transicoes;
  a.ctx.iniciar_transicao_eq = [&](app::vinculo::EstadoTela&, Valor anterior, plataforma::Instante) {
    // Receives the equalizer settings from before the change. The compact JSON keeps the quotes,
    // hence "Plano" in quotes below.
    transicoes.push_back(json::compacto(anterior["perfil"]));
  };
  a.conectar();
  a.raiz.escolher_perfil("Jogo");
  EXPECT_EQ(transicoes, (std::vector<std::string>{R"("Plano")"}));
  EXPECT_EQ(a.passos, 1);
  // Runs the event loop while the virtual clock stands still, so the transition cannot end here
  // however many timer ticks arrive.
  rodar_eventos(60);
  const int durante = a.passos;
  EXPECT_GT(durante, 1);  // 16 ms repaints
  a.relogio().avancar(std::chrono::milliseconds(270));
  rodar_eventos(60);
  const int fim = a.passos;
  // The previous run let a tick notice that 270 ms had passed; this one shows that no timer is
  // left running.
  rodar_eventos(60);
  EXPECT_EQ(a.passos, fim);  // stopped once 0.26 s had passed
}

TEST(EqualizerApo, AcoesPorEstado) {
  Ambiente a;
  a.conectar();
  auto& shell = a.m.maquina().shell();
  {
    auto c = a.ctx.estado->emprestar_mut();
    c->estado_apo = equalizador::apo_sem_permissao;
    c->apo.pasta_config = "C:\\Program Files\\EqualizerAPO\\config";
    // Emptied so that the task counts below include just what the button scheduled.
    c->agenda.tarefas.clear();
  }
  a.raiz.acao_equalizador();
  {
    const auto ch = shell.chamadas();
    ASSERT_EQ(ch.size(), 1u);
    EXPECT_EQ(ch[0].verbo, "runas");
    EXPECT_EQ(ch[0].arquivo, "icacls.exe");
    // The group is given by its SID because Windows translates group names; the name would fail on
    // some systems.
    EXPECT_EQ(ch[0].parametros, R"("C:\Program Files\EqualizerAPO\config" /grant *S-1-5-32-545:(OI)(CI)M /T /C /Q)");
    EXPECT_EQ(ch[0].mostrar, 0);
    auto c = a.ctx.estado->emprestar();
    ASSERT_EQ(c->agenda.tarefas.size(), 1u);
    EXPECT_EQ(c->agenda.tarefas[0].tipo, controlador::TipoTarefa::procurar_apo);
  }
  // A folder that could leave its quotes never reaches the command line;
  // the re-check is still scheduled.
  a.ctx.estado->emprestar_mut()->apo.pasta_config = "C:\\x\" /reset \"C:\\";
  a.raiz.acao_equalizador();
  EXPECT_EQ(shell.chamadas().size(), 1u);
  EXPECT_EQ(a.ctx.estado->emprestar()->agenda.tarefas.size(), 2u);

  a.ctx.estado->emprestar_mut()->estado_apo = equalizador::apo_ausente;
  a.raiz.acao_equalizador();
  ASSERT_EQ(shell.chamadas().size(), 2u);
  EXPECT_EQ(shell.chamadas()[1].verbo, "open");
  EXPECT_TRUE(shell.chamadas()[1].arquivo.starts_with("https://"));

  a.ctx.estado->emprestar_mut()->estado_apo = equalizador::apo_pendente;
  a.raiz.acao_equalizador();
  EXPECT_EQ(shell.chamadas().size(), 2u);
  // Four presses, four refreshes, including the pending state that launches nothing.
  EXPECT_EQ(a.passos, 4);
}

TEST(EqualizerApo, SaidaSemEqualizerAbreOSeletorDeDispositivos) {
  Ambiente a;
  a.conectar();
  auto& shell = a.m.maquina().shell();
  // Run again before each case, because the handler uses up the cached answer and may queue a
  // notice.
  const auto preparar = [&] {
    auto c = a.ctx.estado->emprestar_mut();
    c->estado_apo = equalizador::apo_ok;
    // This folder ends in a backslash, unlike the one in the test above; the parent folder must
    // still come out right.
    c->apo.pasta_config = "C:\\Program Files\\EqualizerAPO\\config\\";
    // The device check's cached answer: Equalizer APO is not on this output.
    c->verificacao_apo.instante = controlador::agora_mono(*c->sistema.relogio);
    c->verificacao_apo.resultado = std::optional<std::string>("Alto-falantes");
    c->fila_ui.clear();
  };
  // Neither tool is installed: the user is told where to find it.
  preparar();
  a.raiz.acao_equalizador();
  EXPECT_TRUE(shell.chamadas().empty());
  {
    auto c = a.ctx.estado->emprestar();
    ASSERT_EQ(c->fila_ui.size(), 1u);
    EXPECT_EQ(c->fila_ui[0].tipo, controlador::TipoEventoUi::mensagem_info);
    EXPECT_TRUE(c->fila_ui[0].texto.starts_with("Abra pelo menu Iniciar: Equalizer APO > Device Selector"));
    EXPECT_FALSE(c->verificacao_apo.resultado);  // asked again on the next refresh
  }
  // The older Configurator, in the folder above the configuration folder.
  a.escrever_arquivo("C:\\Program Files\\EqualizerAPO\\Configurator.exe");
  preparar();
  a.raiz.acao_equalizador();
  ASSERT_EQ(shell.chamadas().size(), 1u);
  EXPECT_EQ(shell.chamadas()[0],
            (plataforma::simulada::ChamadaShell{"runas", "C:\\Program Files\\EqualizerAPO\\Configurator.exe",
                                                std::nullopt, "C:\\Program Files\\EqualizerAPO", 1}));
  EXPECT_TRUE(a.ctx.estado->emprestar()->fila_ui.empty());
  // Device Selector comes first; a shell that refuses falls back to the notice.
  a.escrever_arquivo("C:\\Program Files\\EqualizerAPO\\DeviceSelector.exe");
  // ShellExecute reports failure with values up to 32. The refused call is still recorded, so the
  // count reaches 2 and the notice is queued as well.
  shell.definir_resultado(5);
  preparar();
  a.raiz.acao_equalizador();
  ASSERT_EQ(shell.chamadas().size(), 2u);
  EXPECT_EQ(shell.chamadas()[1].arquivo, "C:\\Program Files\\EqualizerAPO\\DeviceSelector.exe");
  EXPECT_EQ(a.ctx.estado->emprestar()->fila_ui.size(), 1u);
  // Equalizer APO already on this output: nothing to do.
  preparar();
  // An answer that names no device, which is different from the cleared answer checked earlier:
  // that one means the question is still open.
  a.ctx.estado->emprestar_mut()->verificacao_apo.resultado = std::optional<std::string>();
  a.raiz.acao_equalizador();
  EXPECT_EQ(shell.chamadas().size(), 2u);
}

}  // namespace
