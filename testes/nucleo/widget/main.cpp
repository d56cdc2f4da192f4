// The test program doubles as the widget's process: started with
// "--widget" it speaks the pipe as PRAVEX_TESTE_FILHO says, so the host's
// start, feed, watchdog and restart run against a real child.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "nucleo/widget/pipe.h"

namespace {

bool ler_tudo(char* d, std::size_t n) {
  std::size_t lidos = 0;
  while (lidos < n) {
    const ssize_t r = ::read(STDIN_FILENO, d + lidos, n - lidos);
    if (r <= 0) return false;
    lidos += static_cast<std::size_t>(r);
  }
  return true;
}

void dizer(const json::Valor& m) {
  const std::string q = widget::codificar_mensagem(m);
  std::size_t feitos = 0;
  while (feitos < q.size()) {
    const ssize_t r = ::write(STDOUT_FILENO, q.data() + feitos, q.size() - feitos);
    if (r <= 0) return;
    feitos += static_cast<std::size_t>(r);
  }
}

// "eco" (the default) answers and logs; "morre" ends at once; "surdo"
// never reads its input and ignores "sair".
int filho_widget() {
  const char* m = std::getenv("PRAVEX_TESTE_FILHO");
  const std::string modo = m ? m : "eco";
  dizer({{"t", "pronto"}});
  if (modo == "morre") return 3;
  if (modo == "surdo") {
    std::this_thread::sleep_for(std::chrono::seconds(60));
    return 0;
  }
  // A frame that does not parse is skipped by the host.
  const std::string lixo("\x03\0\0\0\0\0\0\0{{{", 11);
  (void)!::write(STDOUT_FILENO, lixo.data(), lixo.size());
  while (auto q = widget::ler_quadro(&ler_tudo)) {
    const std::string t = q->json.value("t", std::string());
    std::fprintf(stderr, "recebido %s\n", t.c_str());
    if (t == "sair") return 0;
    if (t == "cfg") {
      dizer({{"t", "ritmo"}, {"ms", 16}});
      dizer({{"t", "pede"}, {"chave", "titulo:a"}, {"tipo", "titulo"}, {"dados", {{"larg", 10}, {"alt", 6}}}});
    }
    if (t == "asset") {
      std::fprintf(stderr, "asset %s %zu\n", q->json.value("chave", std::string()).c_str(), q->payload.size());
      dizer({{"t", "pos"}, {"x", 7}, {"y", 8}, {"canto", "sd"}, {"movido", true}});
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "--widget") return filho_widget();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
