/*
 * Feeds byte strings to the reader of the widget's standard input and checks which items it
 * queues. quadro_cru builds frames by hand, independently of the program's own encoder, and
 * ler_tudo runs the reader to the end of the bytes and then drains the channel, so no thread is
 * needed.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "app/widget/processo_widget.h"

namespace {

// A frame is two 32-bit lengths, JSON then payload, least significant byte first, followed by the
// two parts themselves.
std::string quadro_cru(std::string_view json, std::string_view payload = {}) {
  std::string q;
  auto u32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) q += static_cast<char>((v >> (8 * i)) & 0xff);
  };
  u32(static_cast<uint32_t>(json.size()));
  u32(static_cast<uint32_t>(payload.size()));
  q += json;
  q += payload;
  return q;
}

// Reads the items the reader queued from a byte stream.
std::vector<widget::janela::ItemFila> ler_tudo(const std::string& entrada, int& acordadas) {
  auto [emissor, receptor] = comum::canal<widget::janela::ItemFila>();
  size_t pos = 0;
  app::widget::ler_stdin(
      emissor, [&] { ++acordadas; },
      [&](char* destino, size_t n) {
        // All or nothing: a request for more bytes than remain fails, as at the end of input.
        if (entrada.size() - pos < n) return false;
        std::memcpy(destino, entrada.data() + pos, n);
        pos += n;
        return true;
      });
  std::vector<widget::janela::ItemFila> itens;
  while (auto i = receptor.tentar_receber()) itens.push_back(std::move(*i));
  return itens;
}

TEST(LeitorEntrada, QuadrosDepoisFim) {
  int acordadas = 0;
  const auto itens =
      ler_tudo(quadro_cru(R"({"t":"est"})", "abc") + quadro_cru("[1,2] \n") + quadro_cru("7"), acordadas);
  ASSERT_EQ(itens.size(), 4u);
  // The end marker wakes the window too, not only the three messages.
  EXPECT_EQ(acordadas, 4);
  const auto& m = std::get<widget::MensagemWidget>(itens[0]);
  EXPECT_EQ(m.json, (json::Valor{{"t", "est"}}));
  EXPECT_EQ(m.payload, "abc");
  EXPECT_TRUE(std::get<widget::MensagemWidget>(itens[1]).json.is_array());
  EXPECT_TRUE(std::holds_alternative<widget::janela::FimEntrada>(itens[3]));
}

TEST(LeitorEntrada, JsonComLixoOuQuadroIncompletoTermina) {
  for (const auto& ruim : {quadro_cru(R"({"t":"est"} x)"), quadro_cru("{").substr(0, 9), quadro_cru("{")}) {
    int acordadas = 0;
    const auto itens = ler_tudo(quadro_cru(R"({"t":"a"})") + ruim + quadro_cru(R"({"t":"b"})"), acordadas);
    // The first frame and the end marker; "b" is never read, because a bad frame ends the reading
    // instead of being skipped.
    ASSERT_EQ(itens.size(), 2u);
    EXPECT_TRUE(std::holds_alternative<widget::janela::FimEntrada>(itens[1]));
  }
}

}  // namespace
