// The phone's cover on the cover's worker: what a request costs the thread
// that makes it (the UI thread, in the program), and what a hostile picture
// costs the process.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <vector>

#include "nucleo/capa/celular.h"
#include "nucleo/json/escrita.h"
#include "testes/apoio/imagens.h"

namespace {

using namespace std::chrono_literals;

midia::EstadoMidia com_capa(std::vector<uint8_t> bytes, uint64_t id) {
  midia::EstadoMidia e;
  e.app = "spotify.exe";
  e.capa = std::make_shared<const std::vector<uint8_t>>(std::move(bytes));
  e.capa_id = id;
  return e;
}

// A real grey PNG of one shade, written row by row: 16384 x 4096 pixels in
// some 65 KB.
std::vector<uint8_t> png_enorme(uint32_t largura, uint32_t altura) {
  std::vector<uint8_t> saida;
  png_structp p = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop i = png_create_info_struct(p);
  png_set_write_fn(
      p, &saida,
      [](png_structp s, png_bytep d, png_size_t n) {
        auto* v = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(s));
        v->insert(v->end(), d, d + n);
      },
      nullptr);
  png_set_IHDR(p, i, largura, altura, 8, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(p, 9);
  png_write_info(p, i);
  std::vector<uint8_t> linha(largura, 0x40);
  for (uint32_t y = 0; y < altura; ++y) png_write_row(p, linha.data());
  png_write_end(p, i);
  png_destroy_write_struct(&p, &i);
  return saida;
}

uint64_t residente_bytes() {
  std::ifstream f("/proc/self/statm");
  uint64_t total = 0, residente = 0;
  f >> total >> residente;
  return residente * static_cast<uint64_t>(::sysconf(_SC_PAGESIZE));
}

// The replies as they arrive, from whichever thread.
struct Respostas {
  std::mutex trava;
  std::condition_variable sinal;
  std::vector<json::Valor> lista;
  capa::CapaCelular::Responder responder() {
    return [this](json::Valor v) {
      std::lock_guard t(trava);
      lista.push_back(std::move(v));
      sinal.notify_all();
    };
  }
  bool esperar(std::size_t n, std::chrono::seconds limite = 30s) {
    std::unique_lock t(trava);
    return sinal.wait_for(t, limite, [&] { return lista.size() >= n; });
  }
  std::size_t tamanho() {
    std::lock_guard t(trava);
    return lista.size();
  }
};

TEST(CapaCelular, CapasHostisNaoCustamNada) {
  const auto enorme = png_enorme(16384, 4096);
  ASSERT_LT(enorme.size(), 100'000u);
  // The same header with next to nothing behind it.
  const std::vector<uint8_t> mentirosa(enorme.begin(), enorme.begin() + 143);
  struct Caso {
    const char* nome;
    std::vector<uint8_t> bytes;
  };
  const Caso casos[] = {{"16384 x 4096", enorme}, {"cabeçalho mentiroso", mentirosa}};
  uint64_t id = 100;
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    capa::CapaCelular capas;
    Respostas r;
    const auto antes = residente_bytes();
    std::vector<std::chrono::steady_clock::duration> tempos;
    // Each request as a phone would make it: a new cover now and then.
    for (int i = 0; i < 40; ++i) {
      const auto e = com_capa(caso.bytes, i % 4 == 0 ? ++id : id);
      const auto inicio = std::chrono::steady_clock::now();
      capas.pedir(e, r.responder());
      tempos.push_back(std::chrono::steady_clock::now() - inicio);
    }
    ASSERT_TRUE(r.esperar(40));
    std::sort(tempos.begin(), tempos.end());
    EXPECT_LT(tempos[tempos.size() * 99 / 100], 50ms);
    EXPECT_LT(residente_bytes() - std::min(antes, residente_bytes()), uint64_t{40} << 20);
    std::lock_guard t(r.trava);
    for (const auto& v : r.lista) EXPECT_EQ(json::compacto(v), R"({"capa_id":0,"jpg":""})");
  }
}

TEST(CapaCelular, ConvertidaUmaVezPorIdForaDeQuemPede) {
  capa::CapaCelular capas;
  Respostas r;
  const auto e = com_capa(apoio::png(apoio::padrao(2000, 1500)), 7);
  const auto inicio = std::chrono::steady_clock::now();
  capas.pedir(e, r.responder());
  EXPECT_LT(std::chrono::steady_clock::now() - inicio, 50ms);
  ASSERT_TRUE(r.esperar(1));
  json::Valor primeira;
  {
    std::lock_guard t(r.trava);
    primeira = r.lista[0];
  }
  EXPECT_EQ(primeira["capa_id"], 7);
  EXPECT_FALSE(primeira["jpg"].get<std::string>().empty());
  // Asked again: answered before the call returns, the same reply.
  capas.pedir(e, r.responder());
  EXPECT_EQ(r.tamanho(), 2u);
  EXPECT_EQ(capas.pronta(7), primeira);
  EXPECT_FALSE(capas.pronta(8));
  // No cover: at once.
  capas.pedir(std::nullopt, r.responder());
  EXPECT_EQ(r.tamanho(), 3u);
}

}  // namespace
