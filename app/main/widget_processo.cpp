#include "app/main/widget_processo.h"

#include <unistd.h>

#include <QGuiApplication>
#include <QMetaObject>
#include <cstdio>
#include <mutex>
#include <thread>

namespace app::main {

namespace {

std::mutex trava_saida;

}  // namespace

bool ler_entrada(char* destino, std::size_t n) {
  std::size_t lidos = 0;
  while (lidos < n) {
    const ssize_t r = ::read(STDIN_FILENO, destino + lidos, n - lidos);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    lidos += static_cast<std::size_t>(r);
  }
  return true;
}

void enviar_ao_app(const json::Valor& mensagem) {
  const std::string quadro = ::widget::montar_quadro(mensagem);
  std::lock_guard l(trava_saida);
  std::size_t escritos = 0;
  while (escritos < quadro.size()) {
    const ssize_t r = ::write(STDOUT_FILENO, quadro.data() + escritos, quadro.size() - escritos);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return;
    escritos += static_cast<std::size_t>(r);
  }
}

int executar_widget(int argc, char** argv, std::function<void(const ::widget::MensagemWidget&)> ao_mensagem) {
  QGuiApplication aplicacao(argc, argv);
  QObject alvo;
  // The reader owns nothing but the pipe; each message, and the end of
  // input, is handed to the UI thread.
  std::thread leitor([&alvo, ao_mensagem] {
    while (auto m = ::widget::ler_quadro(&ler_entrada)) {
      const bool sair = m->json.is_object() && m->json.value("t", json::Valor()) == "sair";
      QMetaObject::invokeMethod(
          &alvo,
          [m = std::move(*m), sair, ao_mensagem] {
            if (sair) {
              QCoreApplication::exit(0);
              return;
            }
            if (ao_mensagem) ao_mensagem(m);
          },
          Qt::QueuedConnection);
      if (sair) return;
    }
    QMetaObject::invokeMethod(
        &alvo, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
  });
  leitor.detach();  // it may still wait on standard input when the process ends
  enviar_ao_app(json::Valor{{"t", "pronto"}});
  QCoreApplication::exec();
  // The reader may still post to `alvo`; end the process before it unwinds.
  std::fflush(nullptr);
  ::_exit(0);
}

}  // namespace app::main
