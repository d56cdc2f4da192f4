// Start, stop and the pipe threads over simulated child processes.
#include "apoio_host.h"
#include "nucleo/ajustes/documentos.h"
#include "nucleo/controlador/macros.h"

namespace {

using namespace apoio_host;
using namespace std::chrono_literals;

class Host : public BaseHost {};

// Covers a whole run of the host: aplicar_config only begins a launch, so lancamento is true while
// processo is still empty, and later passo() calls hand the started process over and clear the
// flag. Frames reach the child some time after that, which is why each check on it waits with
// apoio::ate.
TEST_F(Host, LigarIniciaOProcessoEMandaCfg) {
  escrever(arquivo_widget, {{"ligado", true}, {"tam", 80}, {"atalho", {{"mods", 3}}}});
  widget::aplicar_config(host_, *c_);
  EXPECT_TRUE(host_.lancamento);
  EXPECT_EQ(host_.intervalo_ms, 33u);
  ASSERT_TRUE(apoio::ate([&] {
    passo();
    return host_.processo.has_value();
  }));
  EXPECT_FALSE(host_.lancamento);
  const auto f = filhos().filhos();
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(f[0]->programa, "C:\\Program Files\\PRAVEX\\pravex.exe");
  EXPECT_EQ(f[0]->argumentos, (std::vector<std::string>{"--widget"}));
  EXPECT_EQ(f[0]->log_erros, std::string(apoio::pasta_dados) + "\\widget.log");

  // Waits for two complete frames, so that the order check below does not run on a half-written
  // stream.
  ASSERT_TRUE(apoio::ate([&] { return quadros(f[0]->recebido()).size() >= 2; }));
  const auto m = quadros(f[0]->recebido());
  EXPECT_EQ(tipos(m), (std::vector<std::string>{"cfg", "est"}));
  EXPECT_EQ(m[0]["op"]["tam"], 80);
  EXPECT_EQ(m[0]["op"]["estilo"], "barras");
  // The shortcut belongs to the host side and is left out of the options sent to the child.
  EXPECT_FALSE(m[0]["op"].contains("atalho"));
  EXPECT_EQ(m[0]["texto"], ajustes::padrao_letra());
  // Written frames are taken off the count.
  EXPECT_TRUE(apoio::ate([&] { return host_.processo->pendentes->load() == 0; }));

  // Off: sair, and the child's input is closed once everything was written.
  escrever(arquivo_widget, {{"ligado", false}});
  // ativo() turns false within this call, while "sair" still has to travel through the pipe; the
  // next check therefore polls for it as the last frame.
  widget::aplicar_config(host_, *c_);
  EXPECT_FALSE(host_.ativo());
  ASSERT_TRUE(apoio::ate([&] { return tipos(quadros(f[0]->recebido())).back() == "sair"; }));
  f[0]->encerrar();
  EXPECT_TRUE(apoio::ate([&] { return f[0]->entrada_fechada(); }));
}

// No passo() is called here, so the host never takes the new process over. Turning off in that
// window must still reach the child: it receives a lone "sair", without the "cfg" and "est" of a
// normal start.
TEST_F(Host, DesligarDuranteOLancamentoParaOProcessoNovo) {
  escrever(arquivo_widget, {{"ligado", true}});
  widget::aplicar_config(host_, *c_);
  escrever(arquivo_widget, {{"ligado", false}});
  widget::aplicar_config(host_, *c_);
  EXPECT_FALSE(host_.ativo());
  // The launcher finds nobody waiting and stops what it started.
  ASSERT_TRUE(apoio::ate([&] { return filhos().filhos().size() == 1; }));
  const auto f = filhos().filhos()[0];
  EXPECT_TRUE(apoio::ate([&] { return tipos(quadros(f->recebido())) == std::vector<std::string>{"sair"}; }));
}

TEST_F(Host, SemExecutavelOuSemInicioFicaDesligado) {
  // With true there is no executable to start; with false one is found but starting it fails. Both
  // must clear lancamento through passo() and leave the host inactive, so that the second round
  // can try again on the same host.
  for (const bool sem_exe : {true, false}) {
    filhos().definir_executavel(sem_exe ? std::nullopt : std::optional<std::string>("C:\\pravex.exe"));
    filhos().definir_inicio_falha(!sem_exe);
    escrever(arquivo_widget, {{"ligado", true}});
    widget::aplicar_config(host_, *c_);
    ASSERT_TRUE(apoio::ate([&] {
      passo();
      return !host_.lancamento;
    }));
    EXPECT_FALSE(host_.ativo());
    EXPECT_EQ(log(), "") << "nothing is logged";
  }
}

TEST_F(Host, AtalhoDoWidgetSegueEmCima) {
  struct Caso {
    Valor doc;
    controlador::AtalhoWidgetPedido esperado;
  };
  // mods and vk fall back separately: a missing vk gives 87 and keeps mods 6, while -1 and 1.5 are
  // both refused and give 3 and 87. An atalho that is no object gives the same pair. em_cima must
  // be a real boolean, so the number 1 counts as off.
  const Caso casos[] = {
      {{{"em_cima", true}, {"atalho", {{"mods", 6}, {"vk", 65}}}}, {true, 6, 65}},
      {{{"em_cima", true}, {"atalho", {{"mods", 6}}}}, {true, 6, 87}},
      {{{"em_cima", true}, {"atalho", {{"mods", -1}, {"vk", 1.5}}}}, {true, 3, 87}},
      {{{"em_cima", true}, {"atalho", "Ctrl+W"}}, {true, 3, 87}},
      {{{"em_cima", 1}}, {false, 0, 0}},
      {{{"em_cima", false}}, {false, 0, 0}},
  };
  for (const auto& caso : casos) {
    // Starts from a request that no case expects, so a call that leaves the old one in place is
    // noticed.
    c_->macros_atalhos.atalho_widget_pedido = {true, 1, 2};
    Valor doc = caso.doc;
    // Cases about em_cima get a valid shortcut, which leaves em_cima as the sole reason for the
    // request to be off.
    if (!doc.contains("atalho")) doc["atalho"] = {{"mods", 6}, {"vk", 65}};
    escrever(arquivo_widget, doc);
    widget::aplicar_config(host_, *c_);
    const auto& p = c_->macros_atalhos.atalho_widget_pedido;
    EXPECT_EQ(p.ligado, caso.esperado.ligado) << json::compacto(doc);
    if (caso.esperado.ligado) {
      EXPECT_EQ(p.mods, caso.esperado.mods) << json::compacto(doc);
      EXPECT_EQ(p.tecla, caso.esperado.tecla) << json::compacto(doc);
    }
  }
  // Registered with the controller's other hot keys.
  const auto registrados = [&] {
    std::size_t n = 0;
    for (const auto& r : maq_.maquina().atalhos().registrados()) n += r.vk == 65;
    return n;
  };
  escrever(arquivo_widget, {{"em_cima", true}, {"atalho", {{"mods", 6}, {"vk", 65}}}});
  // Clears the stored request so that the one in the document counts as a change and is
  // registered.
  c_->macros_atalhos.atalho_widget_pedido = {};
  widget::aplicar_config(host_, *c_);
  EXPECT_EQ(registrados(), 1u);
  // An unchanged request registers nothing: with the key taken away behind
  // the controller's back it stays unregistered.
  c_->macros_atalhos.atalho_widget = {};
  // The key is released with a delay, so the count is polled until it reaches 0 before the same
  // document is applied again.
  ASSERT_TRUE(apoio::ate([&] { return registrados() == 0; }));
  widget::aplicar_config(host_, *c_);
  EXPECT_EQ(registrados(), 0u);
}

// Runs the reader on the test's own thread: it returns once the child's output has ended, and both
// channels can then be drained without waiting. "pede" goes to the asset channel, other messages
// go to the host in the order they came, and the end of the stream adds a final "morreu".
TEST_F(Host, LeitorPulaQuadroRuimEEncaminha) {
  auto filho = filhos().iniciar("p", {}, "log");
  ASSERT_TRUE(filho);
  auto f = filhos().filhos().back();
  // Eight head bytes announce 3 bytes of JSON, and "{{{" does not parse. The reader must consume
  // all 11 bytes, or the frames behind it would be read out of step. The explicit length keeps the
  // zero bytes in the string.
  f->dizer(std::string("\x03\0\0\0\0\0\0\0{{{", 11));
  f->dizer(widget::codificar_mensagem({{"t", "pede"}, {"chave", "k"}}));
  f->dizer(widget::codificar_mensagem({{"t", "ritmo"}, {"ms", 16}}, "carga ignorada"));
  // Valid JSON without a "t" is still forwarded as it is.
  f->dizer(widget::codificar_mensagem(Valor::array({1})));
  f->dizer(std::string("\x10\0\0\0", 4));  // a partial head, then the end
  f->fechar_saida();
  auto [assets, fila_assets] = comum::canal<widget::PedidoAsset>();
  auto [para_host, entrada] = comum::canal<Valor>();
  widget::leitor_pipe(std::move(filho->saida), assets, para_host);
  auto pede = fila_assets.tentar_receber();
  ASSERT_TRUE(pede);
  EXPECT_EQ(std::get<Valor>(*pede)["chave"], "k");
  std::vector<Valor> r;
  while (auto m = entrada.tentar_receber()) r.push_back(*m);
  EXPECT_EQ(r, (std::vector<Valor>{{{"t", "ritmo"}, {"ms", 16}}, Valor::array({1}), {{"t", "morreu"}}}));
}

// The counter starts at 1 but three messages are written, so it must stop at 0: being unsigned, it
// would otherwise wrap round to a huge number of pending frames.
TEST_F(Host, EscritorNaoDeixaPendentesAbaixoDeZero) {
  auto filho = filhos().iniciar("p", {}, "log");
  auto f = filhos().filhos().back();
  auto [escritor, fila] = comum::canal<std::string>();
  auto pendentes = std::make_shared<std::atomic<uint64_t>>(1);
  for (int i = 0; i < 3; ++i) escritor.enviar("abc");  // asset answers: not counted
  // Dropping the sender closes the queue, which lets escritor_pipe return after the last message
  // instead of waiting for more on this thread.
  escritor = {};
  widget::escritor_pipe(std::move(fila), pendentes, std::move(filho->entrada));
  EXPECT_EQ(pendentes->load(), 0u);
  EXPECT_EQ(f->recebido(), "abcabcabc");
  EXPECT_TRUE(f->entrada_fechada());

  // A child that died: the first write fails and the writer ends.
  auto outro = filhos().iniciar("p", {}, "log");
  auto g = filhos().filhos().back();
  // The child is ended before the writer starts, so the first of the two queued messages already
  // fails.
  g->encerrar();
  auto [e2, f2] = comum::canal<std::string>();
  e2.enviar("x");
  e2.enviar("y");
  auto zero = std::make_shared<std::atomic<uint64_t>>(0);
  widget::escritor_pipe(std::move(f2), zero, std::move(outro->entrada));
  EXPECT_EQ(zero->load(), 0u);
}

TEST_F(Host, EsperaTerminaQuemNaoSaiSozinho) {
  auto um = filhos().iniciar("p", {}, "log");
  auto f = filhos().filhos().back();
  // Sleeping moves the simulated clock forward, so the wait of 30 x 50 ms = 1500 ms takes no real
  // time and can be measured exactly.
  relogio().definir_dormir_avanca(true);
  widget::aguardar_processo(std::move(um->processo), maq_.sistema().relogio);
  // The child never left by itself, so it was terminated, with exit code 1.
  EXPECT_EQ(f->codigo_termino(), 1u);
  EXPECT_EQ(relogio().nanos(), std::chrono::nanoseconds(1500ms).count()) << "30 tries 50 ms apart";

  auto dois = filhos().iniciar("p", {}, "log");
  auto g = filhos().filhos().back();
  g->encerrar();
  widget::aguardar_processo(std::move(dois->processo), maq_.sistema().relogio);
  EXPECT_FALSE(g->codigo_termino()) << "one that ended is only closed";
}

}  // namespace
