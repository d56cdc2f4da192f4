// Services looked for in the background: the back-off between attempts, the
// switch to a service found, back to nothing when it stops working, no
// attempts while the path they need is missing; and the hot keys of a
// machine without a display.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <future>
#include <thread>

#include "nucleo/comum/ids.h"
#include "plataforma/linux/procura.h"
#include "plataforma/linux/procurados.h"
#include "plataforma/linux/vazios.h"
#include "plataforma/linux/vigia_caminho.h"
#include "plataforma/simulada/midi_simulado.h"
#include "testes/apoio/esperar.h"

namespace {

using namespace std::chrono_literals;
using plataforma::nativo::FimVigia;
using plataforma::nativo::Procura;
namespace fs = std::filesystem;

// A randomly named folder that lives as long as the test's scope. The destructor takes an
// error_code so that a failed removal does not throw while a test is ending.
struct PastaTemporaria {
  fs::path raiz = fs::temp_directory_path() / ("pravex-vigia-" + ids::hex_aleatorio(6));
  PastaTemporaria() { fs::create_directories(raiz); }
  ~PastaTemporaria() {
    std::error_code ec;
    fs::remove_all(raiz, ec);
  }
};

// Makes an empty file, or empties an existing one; its folder must already exist.
void tocar(const fs::path& p) { std::fclose(std::fopen(p.c_str(), "w")); }

// True if the wait is still going after 50 ms. A false result means that it ended, possibly too
// early, while each true one costs the test the full 50 ms.
bool em_espera(std::future<FimVigia>& f) { return f.wait_for(50ms) == std::future_status::timeout; }

// The wait follows the path's folders down as they are made and back up when
// one goes, and ends when the path itself is made or moved into place.
TEST(EsperarCaminho, SegueAsPastasAteOCaminhoAparecer) {
  PastaTemporaria t;
  const fs::path alvo = t.raiz / "a" / "b" / "seq";
  plataforma::nativo::Parada parada;
  // Creating a file and renaming one into place are different file system events, and either has
  // to end the wait.
  for (const bool movido : {false, true}) {
    SCOPED_TRACE(movido ? "movido para o lugar" : "criado no lugar");
    // Clears the first round's file; otherwise the second wait would return ja_existia at once.
    fs::remove_all(t.raiz / "a");
    auto f = std::async(std::launch::async, [&] { return plataforma::nativo::esperar_caminho(alvo, parada); });
    ASSERT_TRUE(em_espera(f));
    fs::create_directory(t.raiz / "a");
    ASSERT_TRUE(em_espera(f));
    fs::remove(t.raiz / "a");  // the folder watched goes
    ASSERT_TRUE(em_espera(f));
    fs::create_directories(t.raiz / "a" / "b");
    // A new neighbour on the way to the path must not be taken for the path itself.
    tocar(t.raiz / "a" / "outro");
    ASSERT_TRUE(em_espera(f));
    if (movido) {
      // Made under the same root, so the rename stays within one file system and the finished file
      // appears in a single step.
      tocar(t.raiz / "feito");
      fs::rename(t.raiz / "feito", alvo);
    } else {
      tocar(alvo);
    }
    ASSERT_EQ(f.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(f.get(), FimVigia::apareceu);
  }
  // The last round's file is still there, so this call returns without waiting and with its own
  // result, distinct from apareceu.
  EXPECT_EQ(plataforma::nativo::esperar_caminho(alvo, parada), FimVigia::ja_existia);
}

TEST(EsperarCaminho, ParadaOuCaminhoSemVigia) {
  PastaTemporaria t;
  plataforma::nativo::Parada parada;
  auto f = std::async(std::launch::async,
                      [&] { return plataforma::nativo::esperar_caminho(t.raiz / "snd" / "seq", parada); });
  ASSERT_TRUE(em_espera(f));
  parada.sinalizar();
  ASSERT_EQ(f.wait_for(5s), std::future_status::ready);
  EXPECT_EQ(f.get(), FimVigia::parada);

  // A fresh stop signal, so that the results below cannot come from the one already sent.
  plataforma::nativo::Parada outra;
  tocar(t.raiz / "arquivo");
  // A file where a folder should be, or a relative path: the caller keeps
  // its own timer.
  EXPECT_EQ(plataforma::nativo::esperar_caminho(t.raiz / "arquivo" / "seq", outra), FimVigia::sem_vigia);
  EXPECT_EQ(plataforma::nativo::esperar_caminho("snd/seq", outra), FimVigia::sem_vigia);
}

// The wait is the base doubled once per failure and cut at 30 s: 1000 ms after 4 failures gives
// 1000 * 16 = 16000 ms, after 5 it would be 32000 and becomes 30000. A zero base counts as 20 ms,
// so 3 failures give 20 * 8 = 160 ms.
TEST(Procura, EsperaDobraAteTrintaSegundos) {
  const struct {
    int falhas;
    std::chrono::milliseconds base, esperada;
  } casos[] = {
      {0, 1000ms, 1000ms},  {1, 1000ms, 2000ms},  {2, 1000ms, 4000ms},
      {4, 1000ms, 16000ms}, {5, 1000ms, 30000ms}, {40, 1000ms, 30000ms},  // never past the ceiling, never overflowing
      {0, 0ms, 20ms},       {3, 0ms, 160ms},                              // a zero base does not spin
  };
  for (const auto& c : casos)
    EXPECT_EQ(plataforma::nativo::espera_procura(c.falhas, c.base), c.esperada) << c.falhas << " " << c.base.count();
}

// A service whose health the test can switch off. The flag is atomic because the search may read
// it from another thread.
struct Servico {
  std::atomic<bool> viva{true};
};

TEST(Procura, AchaDepoisDasFalhasPerdeEAchaDeNovo) {
  std::atomic<int> tentativas{0};
  std::atomic<bool> existe{false};
  std::shared_ptr<Servico> feito;
  // The opener runs in the background, hence the atomic counters; a null result is a failed
  // attempt. The locals it captures by reference are declared before p, so they are destroyed
  // after it.
  Procura<Servico> p({.abrir = [&]() -> std::shared_ptr<Servico> {
                        ++tentativas;
                        return existe ? std::make_shared<Servico>() : nullptr;
                      },
                      .viva = [](Servico& s) { return s.viva.load(); },
                      .servico = "teste",
                      .ausente = {},
                      .perdido = {},
                      .base = 1ms});
  ASSERT_TRUE(apoio::ate([&] { return tentativas >= 3; }));
  EXPECT_EQ(p.atual(), nullptr);
  existe = true;
  ASSERT_TRUE(apoio::ate([&] { return p.atual() != nullptr; }));
  auto primeiro = p.atual();
  const int antes = tentativas;
  // Gives an unwanted attempt time to show up in the count.
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(tentativas, antes);  // nothing is opened while one works
  EXPECT_EQ(p.atual(), primeiro);

  primeiro->viva = false;
  EXPECT_EQ(p.atual(), nullptr);  // at once, not at the next attempt
  ASSERT_TRUE(apoio::ate([&] { return p.atual() != nullptr; }));
  // Compares addresses. The test still holds primeiro, so the new service cannot have been given
  // the same one.
  EXPECT_NE(p.atual(), primeiro);
}

// The opener blocks until soltar is set, which happens only after the reads. A read that waited
// for the attempt would therefore hang, and 100 of them within 50 ms show that atual returns what
// is known now.
TEST(Procura, LeituraNaoEsperaUmaTentativaLenta) {
  std::atomic<bool> soltar{false};
  Procura<Servico> p({.abrir = [&]() -> std::shared_ptr<Servico> {
                        while (!soltar) std::this_thread::sleep_for(1ms);
                        return std::make_shared<Servico>();
                      },
                      .servico = "teste",
                      .ausente = {},
                      .perdido = {},
                      .base = 1ms});
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < 100; ++i) EXPECT_EQ(p.atual(), nullptr);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, 50ms);
  soltar = true;
  // Unlike atual, aguardar waits for a service, here for up to 5 s.
  EXPECT_NE(p.aguardar(5s), nullptr);
}

// A missing device costs one attempt, not one on every back-off; the next
// comes as soon as the device is made.
TEST(Procura, SemOCaminhoNaoTentaDeNovoAteEleAparecer) {
  PastaTemporaria t;
  const fs::path dispositivo = t.raiz / "snd" / "seq";
  std::atomic<int> tentativas{0};
  Procura<Servico> p({.abrir = [&]() -> std::shared_ptr<Servico> {
                        ++tentativas;
                        // The opener checks the path itself, so an attempt made too early fails
                        // and adds to the count instead of passing unnoticed.
                        return fs::exists(dispositivo) ? std::make_shared<Servico>() : nullptr;
                      },
                      .servico = "teste",
                      .ausente = {},
                      .perdido = {},
                      .base = 1ms,
                      .caminho = dispositivo});
  ASSERT_TRUE(apoio::ate([&] { return tentativas >= 1; }));
  // With a base of 1 ms, back-off alone would fit several more attempts into this time.
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(tentativas, 1);
  EXPECT_EQ(p.atual(), nullptr);
  fs::create_directories(dispositivo.parent_path());
  tocar(dispositivo);
  ASSERT_TRUE(apoio::ate([&] { return p.atual() != nullptr; }));
  // One attempt before the device and one after it: making the parent folder did not cause
  // another.
  EXPECT_EQ(tentativas, 2);

  // Ending a search that waits for its path does not wait for the path.
  std::atomic<int> outras{0};
  {
    // The path is never made, so leaving this block hangs if the destructor waits for it. The
    // count is read after q is gone, when no attempt can still change it.
    Procura<Servico> q({.abrir = [&]() -> std::shared_ptr<Servico> {
                          ++outras;
                          return nullptr;
                        },
                        .servico = "teste",
                        .ausente = {},
                        .perdido = {},
                        .base = 1ms,
                        .caminho = t.raiz / "nunca"});
    ASSERT_TRUE(apoio::ate([&] { return outras >= 1; }));
  }
  EXPECT_EQ(outras, 1);
}

TEST(SoqueteSessao, SoUmCaminhoDeUnixEVigiado) {
  // With a null or empty address the result is the runtime folder plus /bus, or nothing without
  // that folder. Otherwise it is the value of path=, whatever its place among the keys. An address
  // that does not give one absolute, unescaped file path yields an empty result, so there is
  // nothing to watch.
  const struct {
    const char *endereco, *execucao, *esperado;
  } casos[] = {
      {nullptr, "/run/user/1000", "/run/user/1000/bus"},  // sd-bus's own fallback
      {"", "/run/user/1000", "/run/user/1000/bus"},
      {nullptr, nullptr, ""},
      {"unix:path=/tmp/b/bus", "/run/user/1000", "/tmp/b/bus"},
      {"unix:guid=ab12,path=/tmp/b/bus", nullptr, "/tmp/b/bus"},
      {"unix:path=/tmp/b/bus,guid=ab12", nullptr, "/tmp/b/bus"},
      {"unix:abstract=/tmp/dbus-x", nullptr, ""},
      {"tcp:host=localhost,port=1", nullptr, ""},
      {"unix:path=/tmp/a;unix:path=/tmp/b", nullptr, ""},  // whichever answers: no one path to wait for
      {"unix:path=/tmp/com%20espa%c3%a7o", nullptr, ""},
      {"unix:path=relativo", nullptr, ""},
  };
  // A null address is printed as a word, since streaming a null char pointer is undefined.
  for (const auto& c : casos)
    EXPECT_EQ(plataforma::nativo::soquete_sessao(c.endereco, c.execucao), fs::path(c.esperado))
        << (c.endereco ? c.endereco : "(nenhum)");
}

TEST(PortasMidiProcuradas, SequenciadorQueApareceDepoisEAberto) {
  std::atomic<bool> existe{false};
  auto sequenciador = std::make_shared<plataforma::simulada::MidiSimulado>();
  ASSERT_TRUE(sequenciador->carregar(nlohmann::json::parse(R"({"entradas": ["Controle"], "saidas": ["Controle"]})")));
  // The caller gets its ports before any sequencer exists. Until one is found they act as a
  // machine without devices: no inputs, and nao_existe on opening. The same object then passes
  // calls on to the sequencer, so callers need not fetch it again.
  auto portas = plataforma::nativo::portas_midi_procuradas(
      [&]() -> std::shared_ptr<plataforma::PortasMidi> { return existe ? sequenciador : nullptr; });
  EXPECT_EQ(portas->contar_entradas(), 0u);
  EXPECT_EQ(portas->abrir_saida(0).error(), plataforma::ErroMidi::nao_existe);
  existe = true;
  ASSERT_TRUE(apoio::ate([&] { return portas->contar_entradas() == 1; }, std::chrono::seconds(5)));
  EXPECT_EQ(portas->nome_saida(0), std::u16string(u"Controle"));
  EXPECT_TRUE(portas->abrir_saida(0));
}

TEST(AtalhosVazios, TudoLivreENadaApertadoAteOPedidoDeSair) {
  auto a = plataforma::nativo::atalhos_vazios();
  std::atomic<uint32_t> id{0};
  std::atomic<bool> registrado{false}, terminou{false};
  // Not atomic: the listener writes it and the test reads it only after join, which orders the
  // two. It starts as outra, so sair can only come from the message.
  plataforma::MensagemAtalho::Tipo tipo = plataforma::MensagemAtalho::Tipo::outra;
  std::thread ouvinte([&] {
    // Called on the listening thread itself, because the id it returns is the one postar_sair
    // later addresses.
    id = a->preparar_thread();
    registrado = a->registrar(1, plataforma::atalho::mod_ctrl | plataforma::atalho::mod_alt, 'D');
    tipo = a->esperar_mensagem().tipo;
    terminou = true;
  });
  ASSERT_TRUE(apoio::ate([&] { return id != 0; }));
  // The id is published before registrar runs; the pause lets the listener register and then shows
  // that esperar_mensagem is still blocking.
  std::this_thread::sleep_for(50ms);
  EXPECT_TRUE(registrado);
  EXPECT_FALSE(terminou);
  EXPECT_FALSE(a->postar_sair(id + 1));  // no such thread
  // Has to come before join, as the listener ends only once its message arrives.
  EXPECT_TRUE(a->postar_sair(id));
  ouvinte.join();
  EXPECT_EQ(tipo, plataforma::MensagemAtalho::Tipo::sair);
}

}  // namespace
