// Media sessions over MPRIS against a private session bus and test players
// of our own, read and commanded through the media thread's own steps.
#include <gtest/gtest.h>
#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "nucleo/apps/icones.h"
#include "nucleo/comum/utf.h"
#include "nucleo/config/configuracao.h"
#include "nucleo/controlador/comandos.h"
#include "nucleo/controlador/estado.h"
#include "nucleo/imagem/redimensionar.h"
#include "nucleo/midia/estado.h"
#include "nucleo/midia/sessoes.h"
#include "plataforma/linux/midia_mpris.h"
#include "plataforma/linux/midia_mpris_capa.h"
#include "plataforma/linux/nativo.h"
#include "plataforma/linux/recursos_linux.h"
#include "testes/apoio/barramento_sessao.h"
#include "testes/apoio/dados_xdg.h"
#include "testes/apoio/esperar.h"
#include "testes/apoio/imagens.h"
#include "testes/apoio/maquina_temporaria.h"
#include "testes/apoio/servidor_https.h"
#include "testes/apoio/trocas_thread.h"

namespace {

using namespace std::chrono_literals;

class MidiaMpris : public testing::Test {
 protected:
  void SetUp() override {
    if (auto f = apoio::BarramentoSessao::falta(); !f.empty()) GTEST_SKIP() << f;
    ASSERT_TRUE(bus.iniciar());
    plataforma::nativo::OpcoesMpris o;
    o.endereco = bus.endereco();
    o.nomes = nomes;
    sistema.relogio = std::make_shared<plataforma::nativo::RelogioNativo>();
    sistema.midia = plataforma::nativo::criar_midia_mpris(o);
    ASSERT_TRUE(sistema.midia);
    leitor = std::make_unique<midia::LeitorSessoes>(sistema, sistema.midia->obter_gerenciador(), estado, [] {});
  }

  std::optional<midia::EstadoMidia> instantaneo() { return midia::estado_atual(*estado, *sistema.relogio); }

  // Passes until the snapshot satisfies `f`.
  bool ate(const std::function<bool(const midia::EstadoMidia&)>& f) {
    return apoio::ate([&] {
      leitor->passar();
      auto e = instantaneo();
      return e && f(*e);
    });
  }

  static std::string exe_de(pid_t pid) {
    return std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe").filename().string();
  }

  apoio::BarramentoSessao bus;
  std::shared_ptr<plataforma::nativo::NomesApps> nomes = std::make_shared<plataforma::nativo::NomesApps>();
  plataforma::Sistema sistema;
  std::shared_ptr<midia::EstadoMidiaCompartilhado> estado = std::make_shared<midia::EstadoMidiaCompartilhado>();
  std::unique_ptr<midia::LeitorSessoes> leitor;
};

TEST_F(MidiaMpris, MetadadosECapaDoTocadorChegamAoInstantaneo) {
  const auto capa = std::filesystem::temp_directory_path() / ("capa pravex " + std::to_string(::getpid()) + ".png");
  const std::string bytes = "\x89PNG\r\n\x1a\nnao-e-uma-imagem";
  std::ofstream(capa, std::ios::binary) << bytes;
  std::string url = "file://";
  for (char c : capa.string()) url += c == ' ' ? std::string("%20") : std::string(1, c);

  auto* t = bus.tocador("pravex_teste", "Canção Um", "Artista Á", url, "Playing", "pravex-teste");
  ASSERT_TRUE(t);
  ASSERT_TRUE(ate([](const auto& e) { return e.capa != nullptr; }));
  const auto e = *instantaneo();
  std::filesystem::remove(capa);
  EXPECT_EQ(e.titulo, "Canção Um");
  EXPECT_EQ(e.artista, "Artista Á");
  EXPECT_EQ(std::string(e.capa->begin(), e.capa->end()), bytes);
  EXPECT_NE(e.capa_id, 0u);
  EXPECT_TRUE(e.tocando);
  EXPECT_DOUBLE_EQ(e.duracao, 200.0);
  EXPECT_GE(e.posicao, 12.0);
  EXPECT_LT(e.posicao, 20.0);
  EXPECT_TRUE(e.pode_proxima && e.pode_anterior && e.pode_buscar);
  // The player's process is an interpreter its desktop entry does not name:
  // the id carries the executable, so its audio session's name finds it.
  const std::string exe = exe_de(t->pid());
  EXPECT_EQ(e.app, "pravex-teste/" + exe);
  EXPECT_EQ(midia::sessao_do_app(*estado, exe), e.app);
}

// A remote cover does not hold up the pass that first sees it: the fetch
// runs aside and a later pass shows it; the address is asked once.
TEST_F(MidiaMpris, CapaPorHttpChegaNumaPassagemSeguinte) {
  apoio::ServidorHttps srv(nullptr);
  srv.definir_rotas({{"/capa.png", {{"corpo", "bytes da capa"}, {"pausa_ms", 300}}}});
  auto* t = bus.tocador("pravex_teste", "Canção", "Artista", srv.url("/capa.png"), "Playing", "pravex-teste");
  ASSERT_TRUE(t);
  ASSERT_TRUE(ate([](const auto& e) { return e.titulo == "Canção"; }));
  EXPECT_EQ(instantaneo()->capa, nullptr);
  ASSERT_TRUE(ate([](const auto& e) { return e.capa != nullptr; }));
  EXPECT_EQ(std::string(instantaneo()->capa->begin(), instantaneo()->capa->end()), "bytes da capa");
  EXPECT_EQ(srv.pedidos().size(), 1u);
}

TEST_F(MidiaMpris, SemEntradaDeDesktopOIdEhONomeNoBarramento) {
  auto* t = bus.tocador("tocador_b.instance7", "Faixa", "Alguém", "-", "Paused");
  ASSERT_TRUE(t);
  ASSERT_TRUE(ate([](const auto&) { return true; }));
  EXPECT_EQ(instantaneo()->app, "tocador_b.instance7/" + exe_de(t->pid()));
  EXPECT_FALSE(instantaneo()->tocando);
  EXPECT_EQ(instantaneo()->capa, nullptr);
}

// A player is named as the desktop names it: its Identity, else its desktop
// entry's Name (from a private data folder), else nothing, leaving the
// caller to the id; the executable is its process's in every case, and the
// id keeps matching the audio session's name.
TEST_F(MidiaMpris, NomeEExecutavelDoTocador) {
  apoio::DadosXdg xdg;
  xdg.entrada("pravex-teste", "Type=Application\nName=Rádio na Área\nIcon=pravex-teste\nExec=pravex-teste %U\n");
  struct Caso {
    const char* entrada;
    const char* identidade;
    const char* nome;
  } casos[] = {
      {"pravex-teste", "Tocador de Teste Com Um Nome Longo", "Tocador de Teste Com Um Nome Longo"},
      {"pravex-teste", "-", "Rádio na Área"},
      {"-", "-", ""},
  };
  for (const auto& caso : casos) {
    auto* t = bus.tocador("pravex_nomes", "Faixa", "Alguém", "-", "Playing", caso.entrada, caso.identidade);
    ASSERT_TRUE(t);
    const std::string exe = exe_de(t->pid());
    ASSERT_TRUE(ate([&](const auto& e) { return e.exe_app == exe; })) << caso.entrada << " " << caso.identidade;
    const auto e = *instantaneo();
    EXPECT_EQ(e.nome_app, caso.nome);
    EXPECT_EQ(midia::exe_da_sessao(e), exe);
    EXPECT_EQ(midia::sessao_do_app(*estado, exe), e.app);
    t->fechar();
    ASSERT_TRUE(apoio::ate([&] {
      leitor->passar();
      return !instantaneo();
    }));
  }
}

// A player run by an interpreter is drawn with its own desktop entry's Icon
// from the theme, not the interpreter's; without an entry of its own, or one
// without an Icon, the interpreter's entry answers as for any program. A
// player that left leaves no icon behind, and another player of the same
// executable leaving takes only its own.
TEST_F(MidiaMpris, IconeDoTocadorEhODaSuaEntradaDeDesktop) {
  apoio::DadosXdg xdg;
  const auto interpretador = std::filesystem::canonical("/usr/bin/python3");
  xdg.entrada(interpretador.filename().string(), "Type=Application\nName=Python\nIcon=pravex-python\nExec=python3\n");
  xdg.entrada("meu-tocador", "Type=Application\nName=Meu Tocador\nIcon=meu-tocador\nExec=meu-tocador %U\n");
  xdg.entrada("outro-tocador", "Type=Application\nName=Outro\nIcon=outro-tocador\nExec=outro-tocador\n");
  xdg.entrada("pravex-sem-icone", "Type=Application\nName=Sem Ícone\nExec=sem-icone\n");
  xdg.icone("pravex-python", 48, 0x0000FF);
  xdg.icone("meu-tocador", 48, 0xFF0000);
  xdg.icone("outro-tocador", 48, 0x00FF00);
  sistema.arquivos = std::make_shared<plataforma::nativo::ArquivosNativos>();
  sistema.recursos_exe = std::make_shared<plataforma::nativo::RecursosExeLinux>(nomes);
  // The colour (0xRRGGBB) in the middle of the interpreter's icon at 32 px.
  const auto cor = [&]() -> std::optional<uint32_t> {
    auto im = apps::icone_exe(sistema, interpretador.string(), 32, imagem::redimensionar);
    if (!im) return std::nullopt;
    const auto* p = &im->pixels[(16u * 32u + 16u) * 4u];
    return (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
  };
  const auto saiu = [&] {
    return apoio::ate([&] {
      leitor->passar();
      return !instantaneo();
    });
  };
  ASSERT_EQ(cor(), 0x0000FFu);

  struct Caso {
    const char* entrada;
    uint32_t cor;
  } casos[] = {
      {"meu-tocador", 0xFF0000},
      {"-", 0x0000FF},
      {"pravex-sem-icone", 0x0000FF},
      {"pravex-nao-existe", 0x0000FF},
  };
  for (const auto& caso : casos) {
    auto* t = bus.tocador("pravex_icone", "Faixa", "Alguém", "-", "Playing", caso.entrada);
    ASSERT_TRUE(t);
    ASSERT_TRUE(ate([&](const auto& e) { return e.exe_app == interpretador.filename().string(); })) << caso.entrada;
    EXPECT_EQ(cor(), caso.cor) << caso.entrada;
    t->fechar();
    ASSERT_TRUE(saiu());
    EXPECT_EQ(cor(), 0x0000FFu) << caso.entrada << ": no hint outlives its player";
  }

  auto* primeiro = bus.tocador("pravex_primeiro", "Faixa", "Alguém", "-", "Playing", "meu-tocador");
  ASSERT_TRUE(primeiro);
  ASSERT_TRUE(ate([](const auto& e) { return e.app.starts_with("meu-tocador/"); }));
  auto* segundo = bus.tocador("pravex_segundo", "Faixa", "Alguém", "-", "Playing", "outro-tocador");
  ASSERT_TRUE(segundo);
  ASSERT_TRUE(ate([](const auto& e) { return e.app.starts_with("outro-tocador/"); }));
  EXPECT_EQ(cor(), 0x00FF00u) << "the newest player of the executable";
  segundo->fechar();
  ASSERT_TRUE(ate([](const auto& e) { return e.app.starts_with("meu-tocador/"); }));
  EXPECT_EQ(cor(), 0xFF0000u);
  primeiro->fechar();
  ASSERT_TRUE(saiu());
  EXPECT_EQ(cor(), 0x0000FFu);
}

TEST_F(MidiaMpris, ComandosChegamAoTocador) {
  auto* t = bus.tocador("pravex_teste", "Canção", "Artista", "-", "Playing", "pravex-teste");
  ASSERT_TRUE(t);
  ASSERT_TRUE(ate([](const auto&) { return true; }));
  const struct {
    midia::ComandoMidia comando;
    std::string chamada;
  } casos[] = {
      {midia::ComandoPorNome{"", "proxima"}, "Next"},
      {midia::ComandoPorNome{"", "anterior"}, "Previous"},
      {midia::ComandoPorNome{"", "pausar_so"}, "Pause"},
      {midia::ComandoPorNome{"", "tocar_so"}, "Play"},
      {midia::ComandoPorNome{instantaneo()->app, "tocar"}, "PlayPause"},
      {midia::ComandoBusca{"", 30'000'000'0}, "SetPosition /pravex/faixa/1 30000000"},
  };
  for (const auto& c : casos) {
    leitor->executar(c.comando);
    EXPECT_TRUE(t->espera_chamada(c.chamada)) << c.chamada;
  }
  EXPECT_EQ(t->chamadas().size(), std::size(casos) + 1);  // and "pronto"
  // The toggle paused it and the seek moved it: the player's signals say so.
  EXPECT_TRUE(ate([](const auto& e) { return !e.tocando && e.posicao >= 30.0 && e.posicao < 31.0; }));
}

TEST_F(MidiaMpris, OTocadorQueComecaATocarViraOAtual) {
  auto* a = bus.tocador("tocador_a", "Primeira", "A", "-", "Playing", "tocador-a");
  ASSERT_TRUE(a);
  ASSERT_TRUE(ate([](const auto& e) { return e.titulo == "Primeira"; }));
  auto* b = bus.tocador("tocador_b", "Segunda", "B", "-", "Paused", "tocador-b");
  ASSERT_TRUE(b);
  ASSERT_TRUE(apoio::ate([&] {
    leitor->passar();
    std::lock_guard g(estado->trava);
    return estado->sessoes.size() == 2;
  }));
  EXPECT_EQ(instantaneo()->titulo, "Primeira");  // the paused newcomer is not current

  b->escrever("status Playing");
  EXPECT_TRUE(ate([](const auto& e) { return e.titulo == "Segunda" && e.tocando; }));
  b->escrever("titulo Terceira");
  EXPECT_TRUE(ate([](const auto& e) { return e.titulo == "Terceira"; }));
  b->escrever("titulo_sem_valor Quarta");  // read again when only named
  EXPECT_TRUE(ate([](const auto& e) { return e.titulo == "Quarta"; }));

  // Players that leave the bus leave the sessions.
  b->fechar();
  EXPECT_TRUE(ate([](const auto& e) { return e.titulo == "Primeira"; }));
  a->fechar();
  EXPECT_TRUE(apoio::ate([&] {
    leitor->passar();
    return !instantaneo();
  }));
}

// Pausing the current player keeps it current, though another plays: the
// card and the next play stay with it until the other starts anew.
TEST_F(MidiaMpris, OTocadorPausadoContinuaAtualAteOutroComecarATocar) {
  auto* b = bus.tocador("tocador_b", "Segunda", "B", "-", "Playing", "tocador-b");
  ASSERT_TRUE(b);
  ASSERT_TRUE(ate([](const auto& e) { return e.titulo == "Segunda"; }));
  auto* a = bus.tocador("tocador_a", "Primeira", "A", "-", "Playing", "tocador-a");
  ASSERT_TRUE(a);
  ASSERT_TRUE(ate([](const auto& e) { return e.titulo == "Primeira"; }));  // started last

  leitor->executar(midia::ComandoPorNome{"", "tocar"});  // the card's ⏸
  ASSERT_TRUE(a->espera_chamada("PlayPause"));
  ASSERT_TRUE(ate([](const auto& e) { return !e.tocando; }));
  // Several passes later it is still the paused one, and ▶ goes to it.
  for (int i = 0; i < 5; ++i) leitor->passar();
  EXPECT_EQ(instantaneo()->titulo, "Primeira");
  leitor->executar(midia::ComandoPorNome{"", "tocar"});
  EXPECT_TRUE(ate([](const auto& e) { return e.titulo == "Primeira" && e.tocando; }));
  EXPECT_EQ(a->chamadas(), (std::vector<std::string>{"pronto", "PlayPause", "PlayPause"}));
  EXPECT_EQ(b->chamadas(), (std::vector<std::string>{"pronto"}));

  // Paused again; the other one stops and starts anew: now it is current.
  leitor->executar(midia::ComandoPorNome{"", "pausar_so"});
  ASSERT_TRUE(ate([](const auto& e) { return e.titulo == "Primeira" && !e.tocando; }));
  b->escrever("status Paused");
  ASSERT_TRUE(apoio::ate([&] {
    for (const auto& s : sistema.midia->obter_gerenciador()->sessoes())
      if (midia::id_app_sessao(*s).starts_with("tocador-b")) return midia::sessao_tocando(*s) == 0;
    return false;
  }));
  for (int i = 0; i < 3; ++i) leitor->passar();
  EXPECT_EQ(instantaneo()->titulo, "Primeira");
  b->escrever("status Playing");
  EXPECT_TRUE(ate([](const auto& e) { return e.titulo == "Segunda" && e.tocando; }));

  // The current one leaving hands the card to the one left.
  b->fechar();
  EXPECT_TRUE(ate([](const auto& e) { return e.titulo == "Primeira"; }));
}

// Two players of one application (one desktop entry, one executable) share
// its id: the card's buttons, which name that id, reach the one it shows.
TEST_F(MidiaMpris, DoisTocadoresDeUmAppOCartaoComandaOQueMostra) {
  auto* a = bus.tocador("pravex_um", "Primeira", "A", "-", "Playing", "pravex-teste");
  ASSERT_TRUE(a);
  ASSERT_TRUE(ate([](const auto& e) { return e.titulo == "Primeira"; }));
  auto* b = bus.tocador("pravex_um.instance2", "Segunda", "B", "-", "Playing", "pravex-teste");
  ASSERT_TRUE(b);
  ASSERT_TRUE(ate([](const auto& e) { return e.titulo == "Segunda"; }));  // started last
  const auto app = instantaneo()->app;
  ASSERT_EQ(app, "pravex-teste/" + exe_de(b->pid()));
  leitor->executar(midia::ComandoPorNome{app, "pausar_so"});
  EXPECT_TRUE(b->espera_chamada("Pause"));
  leitor->executar(midia::ComandoPorNome{app, "proxima"});
  EXPECT_TRUE(b->espera_chamada("Next"));
  EXPECT_EQ(a->chamadas(), (std::vector<std::string>{"pronto"}));
}

// The phone's media keys (and the macros', through the same keyboard) call
// the current player's methods; other keys, and media keys with no player on
// the bus, stay synthetic keys.
TEST_F(MidiaMpris, TeclasDeMidiaDoCelularChegamAoTocadorAtual) {
  apoio::MaquinaTemporaria m;
  auto s = m.sistema();
  s.midia = sistema.midia;
  s.teclado = plataforma::nativo::teclado_com_midia(sistema.midia, s.teclado);
  auto c = std::move(controlador::montar(s, config::Configuracao::object(), [] {}).controlador);
  auto& teclado = m.maquina().teclado();

  auto* outro = bus.tocador("tocador_b", "Segunda", "B", "-", "Paused", "tocador-b");
  auto* atual = bus.tocador("tocador_a", "Primeira", "A", "-", "Playing", "tocador-a");
  ASSERT_TRUE(outro && atual);
  ASSERT_TRUE(ate([](const auto& e) { return e.titulo == "Primeira"; }));
  const struct {
    const char* comando;
    const char* chamada;
  } casos[] = {{"media_next", "Next"}, {"media_previous", "Previous"}, {"media_play_pause", "PlayPause"}};
  for (const auto& caso : casos) {
    ASSERT_TRUE(controlador::despachar_comando(c, caso.comando, json::Valor::object())) << caso.comando;
    EXPECT_TRUE(atual->espera_chamada(caso.chamada)) << caso.comando;
  }
  // A macro's stop key, in a sequence with ordinary keys around it.
  const std::vector<plataforma::EventoTecla> sequencia = {{'A', false, false},
                                                          {plataforma::tecla::midia_parar, false, true},
                                                          {plataforma::tecla::midia_parar, true, true},
                                                          {'A', true, false}};
  EXPECT_EQ(s.teclado->enviar(sequencia), sequencia.size());
  EXPECT_TRUE(atual->espera_chamada("Stop"));
  EXPECT_EQ(teclado.eventos(), (std::vector<plataforma::EventoTecla>{{'A', false, false}, {'A', true, false}}));
  EXPECT_EQ(outro->chamadas(), (std::vector<std::string>{"pronto"}));

  // No player left: the media key is a synthetic key again.
  outro->fechar();
  atual->fechar();
  ASSERT_TRUE(apoio::ate([&] { return !sistema.midia->obter_gerenciador()->sessao_atual(); }));
  teclado.esquecer();
  ASSERT_TRUE(controlador::despachar_comando(c, "media_next", json::Valor::object()));
  EXPECT_EQ(teclado.eventos(), (std::vector<plataforma::EventoTecla>{{176, false, true}, {176, true, true}}));
}

TEST_F(MidiaMpris, ComandoParaTocadorQueSaiuNaoFazNada) {
  auto* t = bus.tocador("pravex_teste", "Canção", "Artista", "-", "Playing", "pravex-teste");
  ASSERT_TRUE(t);
  ASSERT_TRUE(ate([](const auto&) { return true; }));
  auto sessao = sistema.midia->obter_gerenciador()->sessao_atual();
  ASSERT_TRUE(sessao);
  t->fechar();
  ASSERT_TRUE(apoio::ate([&] { return !sessao->id_app(); }));
  EXPECT_FALSE(sessao->comandar(plataforma::ComandoSessao::proxima));
  EXPECT_FALSE(sessao->reproducao());
}

#if defined(__SANITIZE_ADDRESS__)
// From the sanitizer's allocator interface (GCC ships no header for it).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

// Bytes the program holds on its heap now (freed blocks not counted, however
// the allocator keeps them).
size_t memoria_viva() {
#if defined(__SANITIZE_ADDRESS__)
  return __sanitizer_get_current_allocated_bytes();
#else
  const auto m = mallinfo2();
  return m.uordblks + m.hblkhd;
#endif
}

size_t contar(const char* pasta) {
  size_t n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(pasta)) ++n;
  return n;
}

}  // namespace

// A player whose metadata holds a title and an address of 10 MB, 100,000
// artists and 100,000 more entries, said again and again, costs what the
// pages show: texts cut between characters, a cut address dropped, commands
// answered at once, and nothing of it left once the player goes.
TEST_F(MidiaMpris, MetadadosEnormesCustamOQueAsPaginasMostram) {
  auto* bom = bus.tocador("pravex_bom", "Outra", "Alguém", "-", "Playing", "pravex-bom");
  ASSERT_TRUE(bom);
  ASSERT_TRUE(ate([](const auto& e) { return e.titulo == "Outra"; }));
  auto* t = bus.tocador("pravex_enorme", "Faixa", "Alguém", "-", "Playing", "pravex-teste");
  ASSERT_TRUE(t);
  ASSERT_TRUE(ate([](const auto& e) { return e.titulo == "Faixa"; }));
  const size_t antes = memoria_viva();
  t->escrever("enorme");
  ASSERT_TRUE(ate([](const auto& e) { return e.titulo.starts_with("TíTí"); }));
  const auto e = *instantaneo();
  EXPECT_LE(e.titulo.size(), 4096u);
  EXPECT_GE(e.titulo.size(), 4000u);
  EXPECT_TRUE(utf::valido(e.titulo));
  EXPECT_TRUE(e.artista.starts_with("Artista 0, Artista 1, Artista 2")) << e.artista.substr(0, 40);
  EXPECT_LE(e.artista.size(), 4096u);
  EXPECT_EQ(e.capa, nullptr) << "an address cut short names another file";
  EXPECT_DOUBLE_EQ(e.duracao, 200.0) << "the entries the pages use still count";

  // The other player is commanded while this one keeps saying it all.
  std::shared_ptr<plataforma::SessaoMidia> sessao;
  for (auto& s : sistema.midia->obter_gerenciador()->sessoes())
    if (midia::id_app_sessao(*s).starts_with("pravex-bom")) sessao = s;
  ASSERT_TRUE(sessao);
  std::chrono::nanoseconds pior{0};
  for (int i = 0; i < 6; ++i) {
    t->escrever("enorme");
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_TRUE(sessao->comandar(plataforma::ComandoSessao::proxima));
    pior = std::max(pior, std::chrono::steady_clock::now() - t0);
    leitor->passar();
    (void)instantaneo();
  }
  EXPECT_LT(pior, std::chrono::milliseconds(400));
  EXPECT_LT(memoria_viva() - std::min(memoria_viva(), antes), size_t{4} << 20);
  std::printf("comando mais lento: %lld ms; heap vivo: %zu -> %zu KiB\n",
              static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(pior).count()), antes / 1024,
              memoria_viva() / 1024);

  t->fechar();
  ASSERT_TRUE(ate([](const auto& e) { return e.titulo == "Outra"; }));
  EXPECT_LT(memoria_viva() - std::min(memoria_viva(), antes), size_t{1} << 20);
}

// A player that keeps naming slow addresses for its cover (the server
// trickles a byte now and then) has one download at a time: each new
// address cancels the older one, the last ends by its deadline, and the
// threads and open files it took come back.
TEST(CapasRemotas, UmaBaixaPorTocadorComPrazo) {
  apoio::ServidorHttps srv(nullptr);
  const std::string corpo(4096, 'c');
  srv.definir_rotas({{"/lenta", {{"corpo", corpo}, {"gotejar_ms", 100}}}, {"/rapida", {{"corpo", "capa"}}}});
  auto remotas = std::make_shared<plataforma::nativo::mpris::CapasRemotas>(std::chrono::milliseconds(1500));
  const size_t threads = contar("/proc/self/task"), arquivos = contar("/proc/self/fd");
  size_t mais_threads = 0, mais_arquivos = 0;
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(remotas->pedir("tocador", srv.url("/lenta?" + std::to_string(i))), nullptr);
    EXPECT_LE(remotas->baixando(), 1u);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    mais_threads = std::max(mais_threads, contar("/proc/self/task") - std::min(threads, contar("/proc/self/task")));
    mais_arquivos = std::max(mais_arquivos, contar("/proc/self/fd") - std::min(arquivos, contar("/proc/self/fd")));
  }
  EXPECT_LE(mais_threads, 2u);
  EXPECT_LE(mais_arquivos, 4u);
  const auto t0 = std::chrono::steady_clock::now();
  ASSERT_TRUE(apoio::ate([&] { return remotas->baixando() == 0; }));
  const auto fim = std::chrono::steady_clock::now() - t0;
  EXPECT_LT(fim, std::chrono::milliseconds(2500));
  std::printf("20 endereços lentos: +%zu threads, +%zu arquivos no máximo; a última baixa terminou %lld ms depois\n",
              mais_threads, mais_arquivos,
              static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(fim).count()));
  EXPECT_EQ(remotas->pedir("tocador", srv.url("/lenta?19")), nullptr)
      << "past its deadline: a failure, not asked again";
  EXPECT_EQ(remotas->baixando(), 0u);
  EXPECT_TRUE(apoio::ate([&] { return contar("/proc/self/task") <= threads; }));
  EXPECT_LE(contar("/proc/self/fd"), arquivos);

  // Another player's download is its own; a fast one still arrives.
  EXPECT_EQ(remotas->pedir("outro", srv.url("/rapida")), nullptr);
  ASSERT_TRUE(apoio::ate([&] { return remotas->pedir("outro", srv.url("/rapida")) != nullptr; }));
  // A player that leaves takes its download with it.
  EXPECT_EQ(remotas->pedir("tocador", srv.url("/lenta?nova")), nullptr);
  remotas->esquecer("tocador");
  const auto t1 = std::chrono::steady_clock::now();
  ASSERT_TRUE(apoio::ate([&] { return remotas->baixando() == 0; }));
  EXPECT_LT(std::chrono::steady_clock::now() - t1, std::chrono::milliseconds(1000));
  // Cancelled, not failed: asked again, it is fetched again.
  EXPECT_EQ(remotas->pedir("tocador", srv.url("/lenta?nova")), nullptr);
  EXPECT_EQ(remotas->baixando(), 1u);
}

// A file cover whose header claims 16384 x 4096 is no cover: refused from
// its first bytes, while an ordinary picture is read whole.
TEST_F(MidiaMpris, CapaEmArquivoComCabecalhoEnormeNaoEhCapa) {
  const auto pasta = std::filesystem::temp_directory_path() / ("pravex-capas-" + std::to_string(::getpid()));
  std::filesystem::create_directories(pasta);
  const auto gravar = [&](const std::string& nome, const apoio::Bytes& b) {
    std::ofstream(pasta / nome, std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
    return "file://" + (pasta / nome).string();
  };
  const auto boa = gravar("boa.png", apoio::png(apoio::padrao(40, 30)));
  auto* t = bus.tocador("pravex_capas", "Faixa 0", "Alguém", boa, "Playing", "pravex-teste");
  ASSERT_TRUE(t);
  ASSERT_TRUE(ate([](const auto& e) { return e.capa != nullptr; }));
  int faixa = 0;
  for (const char* formato : {"png", "jpeg", "webp", "gif"}) {
    SCOPED_TRACE(formato);
    const std::string titulo = "Faixa " + std::to_string(++faixa);
    t->escrever("capa " + gravar(std::string("enorme.") + formato, apoio::cabecalho_enorme(formato, 16384, 4096)));
    t->escrever("titulo " + titulo);
    ASSERT_TRUE(ate([&](const auto& e) { return e.titulo == titulo; }));
    for (int i = 0; i < 4; ++i) leitor->passar();
    EXPECT_EQ(instantaneo()->capa, nullptr);
  }
  std::filesystem::remove_all(pasta);
}

// The bus thread asks the playing players for their position only while it
// is wanted, and without a player playing it sleeps until the bus or a
// command wakes it; wanted again, the position has been asked by the time
// querer_posicoes returns.
TEST(MidiaMprisPosicoes, PedidasSoEnquantoDesejadasEComAlguemTocando) {
  if (auto f = apoio::BarramentoSessao::falta(); !f.empty()) GTEST_SKIP() << f;
  apoio::BarramentoSessao bus;
  ASSERT_TRUE(bus.iniciar());
  plataforma::nativo::OpcoesMpris o;
  o.endereco = bus.endereco();
  o.intervalo_posicao = 20ms;
  auto midia = plataforma::nativo::criar_midia_mpris(o);
  ASSERT_TRUE(midia);
  auto g = midia->obter_gerenciador();
  // Over 400 ms, a position asked every 20 ms wakes the thread 20 times.
  const auto acordadas = [] {
    const auto antes = apoio::trocas_da_thread("midia-mpris");
    std::this_thread::sleep_for(400ms);
    return apoio::trocas_da_thread("midia-mpris") - antes;
  };
  std::this_thread::sleep_for(100ms);  // the first calls are answered
  EXPECT_LE(acordadas(), 3u) << "sem tocador";

  ASSERT_TRUE(bus.tocador("pravex_teste", "Canção", "Artista", "-", "Playing", "pravex-teste"));
  ASSERT_TRUE(apoio::ate([&] { return g->sessao_atual() != nullptr; }));
  EXPECT_GE(acordadas(), 10u) << "tocando e desejadas";

  g->querer_posicoes(false);
  std::this_thread::sleep_for(50ms);
  EXPECT_LE(acordadas(), 3u) << "tocando, não desejadas";

  auto sessao = g->sessao_atual();
  ASSERT_TRUE(sessao);
  const auto antes = sessao->linha_tempo()->atualizado_em;
  g->querer_posicoes(true);
  EXPECT_GT(sessao->linha_tempo()->atualizado_em, antes);
}

TEST(MidiaMprisSemBarramento, EnderecoQueNaoRespondeNaoDaServico) {
  plataforma::nativo::OpcoesMpris o;
  o.endereco = "unix:path=/nao/existe/bus";
  EXPECT_EQ(plataforma::nativo::criar_midia_mpris(o), nullptr);
}

}  // namespace
