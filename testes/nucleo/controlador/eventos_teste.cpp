/*
 * Feeds events to the controller and checks what each leaves behind: the reply, the update state,
 * alerts, the queue for the interface, the log and the saved configuration. Most tests call the
 * handler directly; those about waiting and retrying also move the simulated clock and run ticks,
 * since deferred replies and scheduled tasks are served there. Tests with a table rebuild the
 * controller or create a whole new machine for each row, so alerts, queued messages and shell
 * calls of one row cannot satisfy the checks of the next.
 */
#include <gtest/gtest.h>

#include <optional>

#include "controlador_fixture.h"
#include "nucleo/controlador/eventos.h"
#include "nucleo/controlador/pedidos.h"

namespace {

using controlador::TipoEventoUi;
using controlador::TipoTarefa;
using json::Valor;
using Eventos = apoio::ControladorTeste;

// Nothing exists at this path unless a test writes it, and the message about a vanished installer
// quotes its folder.
const char* instalador = "C:\\Users\\usuario\\AppData\\Local\\Temp\\PRAVEX-Setup.exe";

TEST_F(Eventos, ComandoRespondido) {
  auto [tx, rx] = comum::canal<controlador::RespostaComando>();
  controlador::tratar_evento(*c, controlador::evento::Comando{{tx, "nao_existe", Valor::object()}});
  // Two layers are checked: the outer one says that a reply arrived, the inner one whether it
  // holds a result or an error.
  const auto r = rx.tentar_receber();
  ASSERT_TRUE(r);
  ASSERT_FALSE(*r);
  EXPECT_EQ(r->error(), "Comando não permitido.");
  // A requester that gave up: the reply is dropped without harm.
  auto [tx2, rx2] = comum::canal<controlador::RespostaComando>();
  rx2.fechar();
  controlador::tratar_evento(*c, controlador::evento::Comando{{tx2, "x", Valor::object()}});
}

// A meter whose stream has only just opened has no value yet. The phone's
// state waits for it, polled every 10 ms for at most 80 ms after the
// request; a setter is answered at once, as running it again would repeat it.
TEST_F(Eventos, EstadoDoCelularEsperaOPrimeiroValorDosMedidores) {
  struct Caso {
    const char* nome;
    Valor params;
    int pendentes;  // peak reads of the session that find its stream opening
    int resposta_ms;
    double nivel;
  };
  // With two pending reads the level arrives on the third look, after two polls, at 20 ms. With
  // 1000 the wait gives up at 80 ms and the state goes out with a level of 0.0. The setter also
  // has two pending reads but answers at 0 ms, so it reports 0.0 as well.
  const Caso casos[] = {
      {"get_state", Valor::object(), 0, 0, 0.42},
      {"get_state", Valor::object(), 2, 20, 0.42},
      {"get_state", Valor::object(), 1000, 80, 0.0},
      {"set_app_volume", {{"processId", apoio::pid_spotify}, {"value", 0.5}}, 2, 0, 0.0},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(testing::Message() << k.nome << " " << k.pendentes);
    montar();
    // The machine is shared by all the rows, so reads left over from the row with 1000 have to be
    // overwritten here.
    sessao(apoio::pid_spotify).picos_pendentes = k.pendentes;
    auto [tx, rx] = comum::canal<controlador::RespostaComando>();
    // Queued instead of handled directly, so the first tick, still at 0 ms, takes the request and
    // can already answer it.
    controlador::notificar(c->notificador, controlador::evento::Comando{{tx, k.nome, k.params}});
    std::optional<controlador::RespostaComando> r;
    int ms = 0;
    // The clock moves only between ticks, so ms is the simulated age of the request when its
    // answer is seen. The bound ends the loop at 210 ms if no reply comes, and the assertion after
    // it then fails instead of the test hanging.
    for (;; ms += 10) {
      controlador::tique(*c);
      if ((r = rx.tentar_receber()) || ms > 200) break;
      avancar_ms(10);
    }
    ASSERT_TRUE(r);
    ASSERT_TRUE(*r) << r->error();
    EXPECT_EQ(ms, k.resposta_ms);
    // Stays empty if the application is not listed at all, which keeps that case apart from a
    // listed one with level 0.0.
    std::optional<double> nivel;
    for (const auto& a : (**r)["applications"])
      if (a["processId"] == apoio::pid_spotify) nivel = a["level"].get<double>();
    EXPECT_EQ(nivel, k.nivel);
    // Once answered, by value or by timeout, a request must not remain among the deferred ones.
    EXPECT_TRUE(c->medidores.adiados.empty());
  }
}

TEST_F(Eventos, ResultadoDaVerificacao) {
  struct Caso {
    const char* manifesto;
    const char* estado;
    bool alerta;
  };
  const Caso casos[] = {
      {R"({"versao": "3.0.7", "url": "https://x/s.exe"})", "atual", false},
      {R"({"versao": "3.0.7.1", "url": "https://x/s.exe"})", "disponivel", true},
      {R"({"versao": "3.0.10", "url": "https://x/s.exe"})", "disponivel", true},
      {R"({"versao": "3.1", "url": ""})", "atual", false},
      {R"({"versao": "9"})", "atual", false},
      {R"({"versao": 4, "url": "https://x/s.exe"})", "disponivel", true},
      {R"({"url": "https://x/s.exe"})", "atual", false},
  };
  for (const auto& k : casos) {
    montar();
    // An old alert is planted first, so the rows that expect none prove that a check without news
    // removes it, and not merely that it adds nothing.
    controlador::adicionar_alerta(*c, "atualizacao", "atualizacao", "velho", "velho");
    controlador::tratar_evento(*c, controlador::evento::VerificacaoConcluida{Valor::parse(k.manifesto), true});
    EXPECT_EQ(c->atualizador.atualizacao["estado"], k.estado) << k.manifesto;
    EXPECT_EQ(!c->agenda.alertas.empty(), k.alerta) << k.manifesto;
    EXPECT_TRUE(c->fila_ui.empty()) << k.manifesto;  // manual checks show no balloon
  }
}

TEST_F(Eventos, NovaVersaoAutomaticaMostraOBalaoUmaVez) {
  const auto m =
      Valor::parse(R"({"versao": "3.2.0", "url": "https://x/s.exe", "sha256": "ABCdef", "notas": "Mais rápido."})");
  controlador::tratar_evento(*c, controlador::evento::VerificacaoConcluida{m, false});
  // The hash is stored in lower case: ABCdef comes out as abcdef.
  EXPECT_EQ(
      json::compacto(c->atualizador.atualizacao),
      R"({"estado":"disponivel","notas":"Mais rápido.","sha256":"abcdef","url":"https://x/s.exe","versao":"3.2.0"})");
  ASSERT_EQ(c->agenda.alertas.size(), 1u);
  EXPECT_EQ(c->agenda.alertas[0].titulo, "Nova versão 3.2.0 beta disponível");
  EXPECT_EQ(c->agenda.alertas[0].texto, "Mais rápido.");
  EXPECT_EQ(c->agenda.alertas[0].acao, "atualizar");
  EXPECT_EQ(c->agenda.alertas[0].rotulo, "Ver atualização");
  ASSERT_EQ(c->fila_ui.size(), 1u);
  EXPECT_EQ(c->fila_ui[0].tipo, TipoEventoUi::notificacao);
  EXPECT_EQ(c->fila_ui[0].titulo, "PRAVEX");
  EXPECT_EQ(c->fila_ui[0].texto, "Nova versão 3.2.0 beta disponível. Abra Configurações para atualizar.");
  // The same version reported again finds itself already announced, so neither the balloon nor the
  // alert is doubled.
  controlador::tratar_evento(*c, controlador::evento::VerificacaoConcluida{m, false});
  EXPECT_EQ(c->fila_ui.size(), 1u);
  EXPECT_EQ(c->agenda.alertas.size(), 1u);
  EXPECT_NE(maquina.ler(apoio::arquivo_log).find("[att] verificado: publicada 3.2.0, instalada 3.0.7"),
            std::string::npos);
}

// A failed automatic check is tried again one minute later, ten times in a
// row, each failure in the log; the eleventh schedules nothing.
TEST_F(Eventos, DezTentativasAutomaticasUmMinutoApos) {
  // Each turn reports one failure and then lets the retry it scheduled come due. The turn with k =
  // 10 is the eleventh failure: the count stays at 10 and the loop leaves before it looks for a
  // task.
  for (uint32_t k = 0; k < 11; ++k) {
    SCOPED_TRACE(k);
    controlador::tratar_evento(*c,
                               controlador::evento::VerificacaoFalhou{"tempo esgotado " + std::to_string(k), false});
    EXPECT_EQ(c->atualizador.tentativas_atualizacao, std::min(k + 1, 10u));
    if (k == 10) break;
    ASSERT_EQ(c->agenda.tarefas.size(), 1u);
    EXPECT_EQ(c->agenda.tarefas[0].tipo, TipoTarefa::verificar_atualizacao);
    EXPECT_EQ(c->agenda.tarefas[0].dado, 0u);
    // One millisecond short of the minute, the tick has to leave the task alone; the single
    // millisecond added afterwards makes it due.
    avancar_ms(59'999);
    controlador::tique(*c);
    EXPECT_EQ(chamadas->verificacoes.size(), k);  // not yet
    avancar_ms(1);
    controlador::tique(*c);
    ASSERT_EQ(chamadas->verificacoes.size(), k + 1);
    // Running the check does not schedule another one. Only a failure does that, and the recorded
    // action reports none, so the next turn has to post it.
    EXPECT_TRUE(c->agenda.tarefas.empty());
  }
  EXPECT_TRUE(c->agenda.tarefas.empty());
  // An automatic failure shows this fixed text, while its actual cause goes to the log.
  EXPECT_EQ(json::compacto(c->atualizador.atualizacao),
            R"({"erro":"Não foi possível verificar agora.","estado":"erro"})");
  const auto log = maquina.ler(apoio::arquivo_log);
  // The newline in the pattern matters: without it, attempt 1 would also be found in the line of
  // attempt 10.
  for (int k = 0; k < 11; ++k)
    EXPECT_NE(log.find("[att] falhou: tempo esgotado " + std::to_string(k) + "\n"), std::string::npos) << k << log;
  // Half an hour of simulated time without another call shows that the chain has ended, with ten
  // retries for eleven failures.
  avancar_ms(30 * 60'000);
  controlador::tique(*c);
  EXPECT_EQ(chamadas->verificacoes.size(), 10u);

  // A success resets the count; a manual failure shows its own text and
  // schedules nothing.
  controlador::tratar_evento(*c, controlador::evento::VerificacaoConcluida{Valor::parse(R"({"versao":"1"})"), false});
  // Version 1 is older than the installed one and has no url, yet the check itself completed, and
  // that is what resets the count.
  EXPECT_EQ(c->atualizador.tentativas_atualizacao, 0u);
  controlador::tratar_evento(*c, controlador::evento::VerificacaoFalhou{"Servidor fora do ar.", true});
  EXPECT_EQ(json::compacto(c->atualizador.atualizacao), R"({"erro":"Servidor fora do ar.","estado":"erro"})");
  EXPECT_TRUE(c->agenda.tarefas.empty());
}

TEST_F(Eventos, ProgressoEFalhaDoDownload) {
  // No download is under way, so a late or stray progress event must not add a progress field to
  // the state.
  controlador::tratar_evento(*c, controlador::evento::DownloadProgresso{40});
  EXPECT_FALSE(c->atualizador.atualizacao.contains("progresso"));
  c->atualizador.atualizacao = Valor{{"estado", "baixando"}, {"versao", "3.2"}};
  controlador::tratar_evento(*c, controlador::evento::DownloadProgresso{40});
  EXPECT_EQ(c->atualizador.atualizacao["progresso"], 40);
  controlador::tratar_evento(*c, controlador::evento::DownloadFalhou{"Falha ao baixar a atualização: rede"});
  // The state falls back to disponivel and not to erro, so the version that was found stays on
  // offer after the message.
  EXPECT_EQ(c->atualizador.atualizacao["estado"], "disponivel");
  ASSERT_EQ(c->fila_ui.size(), 1u);
  EXPECT_EQ(c->fila_ui[0].tipo, TipoEventoUi::mensagem_erro);
  EXPECT_EQ(c->fila_ui[0].texto, "Falha ao baixar a atualização: rede");
}

TEST_F(Eventos, InstaladorPeloShell) {
  struct Caso {
    // The recorded install folder with its flag for all users, and below it the folder of the
    // running program, used when there is no record.
    std::optional<controlador::LocalInstalacao> pasta;
    std::optional<std::string> exe;
    const char* verbo;
    const char* parametros;
  };
  // An install for all users needs elevation, hence runas with /ALLUSERS; a per-user one uses open
  // with /CURRENTUSER. Without a recorded folder the program's own folder is taken as a per-user
  // install. With neither, both /DIR and the scope switch are left out.
  const Caso casos[] = {
      {controlador::LocalInstalacao{"C:\\Program Files\\PRAVEX", true},
       {},
       "runas",
       R"(/SILENT /SUPPRESSMSGBOXES /NORESTART /SP- /DIR="C:\Program Files\PRAVEX" /ALLUSERS)"},
      {controlador::LocalInstalacao{"C:\\Users\\u\\PRAVEX", false},
       {},
       "open",
       R"(/SILENT /SUPPRESSMSGBOXES /NORESTART /SP- /DIR="C:\Users\u\PRAVEX" /CURRENTUSER)"},
      {{},
       "D:\\Apps\\PRAVEX",
       "open",
       R"(/SILENT /SUPPRESSMSGBOXES /NORESTART /SP- /DIR="D:\Apps\PRAVEX" /CURRENTUSER)"},
      {{}, {}, "open", "/SILENT /SUPPRESSMSGBOXES /NORESTART /SP-"},
  };
  for (const auto& k : casos) {
    // A new machine for each row, because the shell keeps a list of its calls and every row
    // expects exactly one.
    apoio::MaquinaTemporaria nova;
    auto m =
        controlador::montar(nova.sistema(), config::carregar(nova.maquina().arquivos(), apoio::arquivo_config), [] {});
    auto& ct = m.controlador;
    // The actions hold k by reference, which is valid because the controller does not outlive this
    // iteration.
    ct.acoes.pasta_instalacao = [&](auto&) { return k.pasta; };
    ct.acoes.pasta_executavel = [&](auto&) { return k.exe; };
    ct.atualizador.atualizacao = Valor{{"estado", "baixando"}, {"notas", "Novidades."}};
    controlador::tratar_evento(ct, controlador::evento::DownloadConcluido{instalador});
    const auto chamadas = nova.maquina().shell().chamadas();
    ASSERT_EQ(chamadas.size(), 1u);
    EXPECT_EQ(chamadas[0].verbo, k.verbo);
    EXPECT_EQ(chamadas[0].arquivo, instalador);
    EXPECT_EQ(chamadas[0].parametros, k.parametros);
    EXPECT_EQ(chamadas[0].pasta, std::nullopt);
    EXPECT_EQ(chamadas[0].mostrar, 1);
    EXPECT_EQ(ct.atualizador.atualizacao["estado"], "instalando");
    ASSERT_EQ(ct.fila_ui.size(), 1u);
    EXPECT_EQ(ct.fila_ui[0].tipo, TipoEventoUi::sair);
    // Read from the file and not from memory: the queued sair ends the program, so notes held only
    // in memory would be lost.
    EXPECT_EQ(Valor::parse(nova.ler(apoio::arquivo_config))["novidades"], "Novidades.");
  }
}

TEST_F(Eventos, InstaladorQueNaoAbre) {
  struct Caso {
    // The value the simulated shell returns for the launch. As with ShellExecute on Windows,
    // anything above 32 means success.
    int64_t resultado;
    bool existe;
    const char* pasta;
    const char* mensagem;
  };
  // Code 5 is access denied and has its own text; code 2 is shown as a number if the installer is
  // still there, and as a vanished file if it is not. The last row would succeed with 42, but its
  // folder contains a quote, so the shell is never called and the message shows code 0.
  const Caso casos[] = {
      {5, true, "C:\\PRAVEX",
       "O Windows ou o antivírus bloqueou o instalador da atualização (acesso negado).\n\nVou abrir a pasta: dê dois "
       "cliques em PRAVEX-Setup para atualizar à mão."},
      {2, true, "C:\\PRAVEX",
       "Não consegui abrir o instalador da atualização (código 2).\n\nVou abrir a pasta: dê dois cliques em "
       "PRAVEX-Setup para atualizar à mão."},
      {2, false, "C:\\PRAVEX",
       "O instalador da atualização sumiu logo depois de baixar.\n\nQuase sempre é o antivírus apagando o arquivo. "
       "Adicione a pasta abaixo às exceções do antivírus e tente de novo:\nC:\\Users\\usuario\\AppData\\Local\\Temp"},
      // A folder that could break out of its quotes is never passed on.
      {42, true, "C:\\P\" /LOG=\"x",
       "Não consegui abrir o instalador da atualização (código 0).\n\nVou abrir a pasta: dê dois cliques em "
       "PRAVEX-Setup para atualizar à mão."},
  };
  for (const auto& k : casos) {
    apoio::MaquinaTemporaria nova;
    if (k.existe) nova.escrever(instalador, "MZ");
    nova.maquina().shell().definir_resultado(k.resultado);
    auto m =
        controlador::montar(nova.sistema(), config::carregar(nova.maquina().arquivos(), apoio::arquivo_config), [] {});
    auto& ct = m.controlador;
    const std::string pasta = k.pasta;
    ct.acoes.pasta_instalacao = [&](auto&) { return controlador::LocalInstalacao{pasta, false}; };
    ct.atualizador.atualizacao = Valor{{"estado", "baixando"}, {"versao", "3.2"}};
    controlador::tratar_evento(ct, controlador::evento::DownloadConcluido{instalador});
    EXPECT_EQ(ct.atualizador.atualizacao["estado"], "disponivel") << k.resultado;
    // Only the state goes back; the version found earlier has to stay for the next attempt.
    EXPECT_EQ(ct.atualizador.atualizacao["versao"], "3.2");
    ASSERT_EQ(ct.fila_ui.size(), 1u);
    EXPECT_EQ(ct.fila_ui[0].tipo, TipoEventoUi::mensagem_erro);
    EXPECT_EQ(ct.fila_ui[0].texto, k.mensagem);
    const auto processos = nova.maquina().shell().processos();
    // Explorer is opened with the installer selected, which makes sense only while there is a file
    // to point at.
    if (k.existe) {
      ASSERT_EQ(processos.size(), 1u);
      EXPECT_EQ(processos[0].programa, "explorer");
      EXPECT_EQ(processos[0].argumentos, std::vector<std::string>{std::string("/select,") + instalador});
    } else {
      EXPECT_TRUE(processos.empty());
    }
    // The count is compared with a bool: one call is expected when the folder has no quote, and
    // zero when it has one.
    EXPECT_EQ(nova.maquina().shell().chamadas().size(), std::string_view(k.pasta).find('"') == std::string::npos);
    EXPECT_NE(nova.ler(apoio::arquivo_log).find("abrir instalador: código"), std::string::npos);
  }
}

TEST_F(Eventos, StatusDoDisplay) {
  auto& e = *c->display_usb.estado;
  {
    // The block releases the lock before the event is handled, as the handler reads this same
    // status on this same thread.
    std::lock_guard g(e.trava);
    e.status["status"] = "procurando";
    e.status["porta"] = "COM5";
  }
  const auto antes = c->config["display"];
  // A port that is still being searched is only a candidate, so it is not remembered and no
  // configuration file is created.
  controlador::tratar_evento(*c, controlador::evento::StatusDisplay{});
  EXPECT_EQ(c->config["display"], antes);
  EXPECT_FALSE(maquina.maquina().arquivos().existe(apoio::arquivo_config));
  {
    std::lock_guard g(e.trava);
    e.status["status"] = "conectado";
  }
  // Cleared so that the flag checked below can only have been set by the second event.
  c->alterado = false;
  controlador::tratar_evento(*c, controlador::evento::StatusDisplay{});
  EXPECT_TRUE(c->alterado);
  EXPECT_EQ(c->config["display"]["ultima"], "COM5");
  EXPECT_EQ(Valor::parse(maquina.ler(apoio::arquivo_config))["display"]["ultima"], "COM5");
}

TEST_F(Eventos, BotoesDaBarra) {
  auto [tx, rx] = comum::canal<midia::ComandoMidia>();
  // The controller gets the sending end, so the test can read the command where the media side
  // would receive it.
  c->midia.comandos_midia = tx;
  {
    auto& m = *c->midia.midia;
    std::lock_guard g(m.trava);
    m.app = "Spotify.exe";
    m.tocando = true;
  }
  controlador::tratar_evento(*c, controlador::evento::BotaoBarra{"tocar"});
  const auto cmd = rx.tentar_receber();
  ASSERT_TRUE(cmd);
  const auto& por_nome = std::get<midia::ComandoPorNome>(*cmd);
  EXPECT_EQ(por_nome.app, "Spotify.exe");
  EXPECT_EQ(por_nome.nome, "tocar");
  // The optimistic flag shows the pause at once.
  EXPECT_FALSE(midia::estado_atual(*c->midia.midia, maquina.maquina().relogio())->tocando);

  // Starts unmuted, so that the toggle has to end in a muted microphone.
  apoio::ControladorTeste::mic().mudo = false;
  controlador::tratar_evento(*c, controlador::evento::BotaoBarra{"microfone"});
  EXPECT_TRUE(mic().mudo);
  // The microphone button acts on the device itself and puts nothing on the media channel.
  EXPECT_FALSE(rx.tentar_receber());
}

}  // namespace
