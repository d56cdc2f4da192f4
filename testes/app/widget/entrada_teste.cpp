#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "app/widget/entrada_saida.h"
#include "nucleo/widget/pipe.h"

namespace {

struct Cano {
  int fd[2] = {-1, -1};
  Cano() { EXPECT_EQ(::pipe(fd), 0); }
  ~Cano() {
    for (int f : fd)
      if (f >= 0) ::close(f);
  }
  void escrever(const std::string& s) const {
    for (size_t feito = 0; feito < s.size();) {
      const ssize_t r = ::write(fd[1], s.data() + feito, s.size() - feito);
      ASSERT_GT(r, 0);
      feito += static_cast<size_t>(r);
    }
  }
  void fechar_escrita() {
    ::close(fd[1]);
    fd[1] = -1;
  }
};

// Frames that arrive together, one cut across writes and one whose payload is
// larger than the buffer come out whole and in order; a frame cut by the end
// of input is not taken.
TEST(LeitorEntrada, QuadrosJuntosPartidosEGrandesInteiros) {
  Cano cano;
  app::widget::LeitorEntrada leitor(cano.fd[0]);
  const std::string grande(200 * 1024 + 7, 'x');
  const std::string a = widget::codificar_mensagem(json::Valor{{"t", "a"}});
  const std::string b = widget::codificar_mensagem(json::Valor{{"t", "b"}}, "carga");
  const std::string c = widget::codificar_mensagem(json::Valor{{"t", "c"}}, grande);
  const std::string d = widget::codificar_mensagem(json::Valor{{"t", "d"}});
  std::thread escritor([&] {
    cano.escrever(a + b + c.substr(0, 3));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    cano.escrever(c.substr(3) + d);
    cano.escrever(d.substr(0, d.size() - 1));
    cano.fechar_escrita();
  });
  const widget::LerBytes ler = [&](char* p, size_t n) { return leitor.ler(p, n); };
  std::vector<std::pair<std::string, size_t>> lidos;
  while (auto m = widget::ler_quadro(ler)) lidos.emplace_back(m->json.at("t"), m->payload.size());
  escritor.join();
  EXPECT_EQ(lidos, (std::vector<std::pair<std::string, size_t>>{{"a", 0}, {"b", 5}, {"c", grande.size()}, {"d", 0}}));
}

}  // namespace
