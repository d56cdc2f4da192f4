#include <QApplication>
#include <cstdio>

#include "app/janela/carregar.h"

int main(int argc, char** argv) {
  QApplication aplicacao(argc, argv);
  aplicacao.setApplicationName(QStringLiteral("PRAVEX"));
  QQmlApplicationEngine motor;
  QQuickWindow* janela = app::carregar_janela(motor);
  if (!janela) {
    std::fputs("falha: a janela principal não carregou\n", stderr);
    return 1;
  }
  janela->show();
  return aplicacao.exec();
}
