/*
 * Exercises the MIDI ports over the ALSA sequencer, adapting to what the machine offers. One test
 * lists the ports and asks for ids out of range, or checks the empty answers where there is no
 * sequencer; the other sends a message through the kernel's loopback port and waits for it to
 * return.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "nucleo/comum/utf.h"
#include "plataforma/linux/midi_rtmidi.h"
#include "plataforma/linux/nativo.h"

namespace {

// The device may exist and still refuse to open, which is why the tests also check for null ports.
bool tem_sequenciador() { return std::filesystem::exists("/dev/snd/seq"); }

TEST(PortasRtMidi, ConstroiEListaSemQuebrar) {
  // The library itself, even where the sequencer cannot be opened.
  auto direto = plataforma::nativo::criar_portas_rtmidi();
  if (!tem_sequenciador()) {
    EXPECT_EQ(direto, nullptr);
    EXPECT_EQ(plataforma::nativo::criar_portas_midi(), nullptr);  // no MIDI system, no crash
    EXPECT_EQ(plataforma::nativo::criar_sistema().midi->contar_entradas(), 0u);
    return;
  }
  auto portas = plataforma::nativo::criar_portas_midi();
  if (!portas) GTEST_SKIP() << "o sequenciador ALSA não abriu";
  const auto n = portas->contar_entradas();
  for (uint32_t id = 0; id < n; ++id) (void)portas->nome_entrada(id);
  for (uint32_t id = 0; id < portas->contar_saidas(); ++id) (void)portas->nome_saida(id);
  // An id past the end must give an empty name or an error value, not a crash.
  EXPECT_EQ(portas->nome_entrada(n + 100), std::nullopt);
  EXPECT_EQ(portas->abrir_entrada(n + 100, nullptr).error(), plataforma::ErroMidi::nao_existe);
  EXPECT_EQ(portas->abrir_saida(portas->contar_saidas() + 100).error(), plataforma::ErroMidi::nao_existe);
}

// Where the kernel's "Midi Through" port exists, a message sent to its output
// comes back on its input.
TEST(PortasRtMidi, IdaEVoltaPeloMidiThrough) {
  auto portas = plataforma::nativo::criar_portas_midi();
  if (!portas) GTEST_SKIP() << "sem sequenciador ALSA";
  // Returns the first id whose name contains the text; names can be absent, and such ports are
  // passed over.
  auto achar = [](uint32_t n, auto nome) -> std::optional<uint32_t> {
    for (uint32_t id = 0; id < n; ++id)
      if (auto t = nome(id); t && utf::de_utf16(*t).find("Midi Through") != std::string::npos) return id;
    return std::nullopt;
  };
  auto ie = achar(portas->contar_entradas(), [&](uint32_t id) { return portas->nome_entrada(id); });
  auto is = achar(portas->contar_saidas(), [&](uint32_t id) { return portas->nome_saida(id); });
  if (!ie || !is) GTEST_SKIP() << "sem Midi Through";
  // Zero means nothing has arrived, which works because the message sent is not zero. It is atomic
  // since the input callback may run on another thread.
  std::atomic<uint64_t> recebida{0};
  auto e = portas->abrir_entrada(*ie, [&](uint32_t codigo, uint64_t p1, uint64_t) {
    if (codigo == plataforma::mim_data) recebida = p1;
  });
  ASSERT_TRUE(e);
  // The input is started before anything is sent, so the reply has a listener.
  ASSERT_TRUE((*e)->iniciar());
  auto s = portas->abrir_saida(*is);
  ASSERT_TRUE(s);
  const auto fim = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // Sends again every 20 ms for up to five seconds, so one lost message does not fail the test.
  while (recebida.load() == 0 && std::chrono::steady_clock::now() < fim) {
    (void)(*s)->enviar_curta(0x7F7FBF);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(recebida.load(), 0x7F7FBFu);
  EXPECT_TRUE((*e)->fechar());
  EXPECT_TRUE((*s)->fechar());
}

}  // namespace
