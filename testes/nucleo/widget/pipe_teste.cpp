/*
 * Checks the framing of the widget's pipe both ways: what montar_quadro builds is read back by
 * ler_quadro, and damaged input is refused. A frame is two 32-bit lengths, lowest byte first, then
 * the JSON text and the payload. de_texto moves a position the test owns, so successive reads go
 * on through the same bytes.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "nucleo/widget/pipe.h"

namespace {

// Reads from a byte string as a pipe would.
widget::LerBytes de_texto(const std::string& dados, std::size_t& pos) {
  // All or nothing: a short read fails and leaves pos alone. Both references must outlive the
  // function returned.
  return [&dados, &pos](char* destino, std::size_t n) {
    if (dados.size() - pos < n) return false;
    std::memcpy(destino, dados.data() + pos, n);
    pos += n;
    return true;
  };
}

std::string u32(uint32_t v) {
  std::string s;
  for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>(v >> (8 * i)));
  return s;
}

TEST(PipeWidget, QuadrosIdaEVolta) {
  // The explicit length 3 keeps the leading zero byte in the payload.
  const std::string dados = widget::montar_quadro(json::Valor{{"t", "pronto"}}) +
                            widget::montar_quadro(json::Valor{{"t", "capa"}}, std::string("\0\1\2", 3));
  EXPECT_EQ(dados.substr(0, 8), u32(14) + u32(0));
  EXPECT_EQ(dados.substr(8, 14), "{\"t\":\"pronto\"}");
  std::size_t pos = 0;
  auto ler = de_texto(dados, pos);
  auto a = widget::ler_quadro(ler);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->json["t"], "pronto");
  EXPECT_TRUE(a->payload.empty());
  auto b = widget::ler_quadro(ler);
  ASSERT_TRUE(b);
  EXPECT_EQ(b->payload, std::string("\0\1\2", 3));
  EXPECT_FALSE(widget::ler_quadro(ler));  // end of input
}

TEST(PipeWidget, QuadrosRuinsEncerramALeitura) {
  const std::vector<std::pair<const char*, std::string>> casos = {
      {"vazio", ""},
      {"cabecalho_cortado", u32(2)},
      {"json_cortado", u32(10) + u32(0) + "{\"t\""},
      {"payload_cortado", u32(2) + u32(5) + "{}ab"},
      {"json_invalido", u32(3) + u32(0) + "{x}"},
      {"json_grande_demais", u32(widget::max_json_quadro + 1) + u32(0)},
      {"payload_grande_demais", u32(2) + u32(widget::max_payload_quadro + 1) + "{}"},
  };
  for (const auto& [nome, dados] : casos) {
    SCOPED_TRACE(nome);
    std::size_t pos = 0;
    EXPECT_FALSE(widget::ler_quadro(de_texto(dados, pos)));
  }
}

}  // namespace
