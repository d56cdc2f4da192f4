// Cross-check against Pillow, which implements the same triangle resampling,
// extended box blur and alpha compositing: random inputs, exact
// bytes. Skipped when Debian's python3-pil is not installed.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "nucleo/pil/pil.h"

namespace {

// One absolute path serves both the import probe and the script run, so both use the same
// interpreter.
constexpr const char* python = "/usr/bin/python3";

// Turns two hex digits into one byte, so "0aff" gives {10, 255}. An empty string gives an empty
// vector, and an odd last digit is dropped by the halved size.
std::vector<uint8_t> de_hex(const std::string& s) {
  std::vector<uint8_t> b(s.size() / 2);
  for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<uint8_t>(std::stoi(s.substr(i * 2, 2), nullptr, 16));
  return b;
}

// The && runs the script only if the import succeeds. Without PIL the output is empty, so the list
// is empty and the test skips.
std::vector<std::string> casos() {
  const std::string comando = std::string(python) + " -c 'import PIL' 2>/dev/null && " + python + " " +
                              PRAVEX_FIXTURES + "/pillow_referencia.py";
  // With pclose as deleter, the pipe is closed on every return path.
  std::unique_ptr<FILE, int (*)(FILE*)> f(popen(comando.c_str(), "r"), pclose);
  std::vector<std::string> linhas;
  if (!f) return linhas;
  // Output is gathered whole before splitting, because a line of hex can be longer than the
  // buffer.
  std::string atual;
  char buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f.get())) > 0) atual.append(buf, n);
  std::istringstream in(atual);
  for (std::string l; std::getline(in, l);)
    if (!l.empty()) linhas.push_back(l);
  return linhas;
}

TEST(Pillow, MesmosBytesQueAReferencia) {
  const auto linhas = casos();
  if (linhas.empty()) GTEST_SKIP() << "python3-pil ausente";
  size_t conferidos = 0;
  for (const std::string& linha : linhas) {
    std::istringstream in(linha);
    std::string op;
    in >> op;
    // Lines carry whole images in hex, so the trace keeps just the first 60 characters.
    SCOPED_TRACE(linha.substr(0, 60));
    if (op == "redimensionar") {
      size_t c, w, h, W, H;
      std::string a, b;
      in >> c >> w >> h >> W >> H >> a >> b;
      const ImagemPil r = pil::redimensionar(pil::imagem_de_bytes(de_hex(a), w, h, c), W, H);
      EXPECT_EQ(r.bytes, de_hex(b)) << w << "x" << h << " -> " << W << "x" << H << " canais " << c;
    } else if (op == "desfocar") {
      size_t w, h;
      double raio;
      std::string a, b;
      in >> w >> h >> raio >> a >> b;
      const ImagemPil r = pil::desfocar(pil::imagem_de_bytes(de_hex(a), w, h, 1), raio);
      EXPECT_EQ(r.bytes, de_hex(b)) << w << "x" << h << " raio " << raio;
    } else if (op == "caixa") {
      size_t w, h;
      float raio;
      std::string a, b;
      in >> w >> h >> raio >> a >> b;
      std::vector<uint8_t> x = de_hex(a), y(x.size());
      pil::passada_caixa(x, y, w, h, raio);
      // The pass works along rows. Transposing makes columns into rows, which is why the second
      // call swaps w and h, and the last transpose restores the layout.
      x = pil::transpor(y, w, h);
      pil::passada_caixa(x, y, h, w, raio);
      EXPECT_EQ(pil::transpor(y, h, w), de_hex(b)) << w << "x" << h << " raio " << raio;
    } else if (op == "colar") {
      size_t w, h;
      std::string a, b;
      in >> w >> h >> a >> b;
      std::vector<uint8_t> tudo = de_hex(a);
      // Both RGBA images share one hex string, destination first: for 2x3, bytes 0 to 23 are the
      // destination and the rest the source.
      const size_t n = w * h * 4;
      ImagemPil destino = pil::imagem_de_bytes({tudo.begin(), tudo.begin() + n}, w, h, 4);
      const ImagemPil origem = pil::imagem_de_bytes({tudo.begin() + n, tudo.end()}, w, h, 4);
      pil::colar(destino, origem, 0, 0);
      EXPECT_EQ(destino.bytes, de_hex(b)) << w << "x" << h;
    } else {
      ADD_FAILURE() << "caso desconhecido: " << op;
      continue;
    }
    // An unknown operation skips this count, so the final comparison also fails.
    ++conferidos;
  }
  EXPECT_EQ(conferidos, linhas.size());
}

}  // namespace
