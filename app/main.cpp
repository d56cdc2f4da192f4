#include <QApplication>
#include <QQmlEngine>
#include <cstdio>

#include "app/janela/janela_principal.h"

int main(int argc, char** argv) {
  QApplication aplicacao(argc, argv);
  aplicacao.setApplicationName(QStringLiteral("PRAVEX"));
  QQmlEngine motor;
  auto janela = app::janela::JanelaPrincipal::criar(motor);
  if (!janela) {
    std::fprintf(stderr, "falha: %s\n", janela.error().c_str());
    return 1;
  }
  if (auto mostrada = (*janela)->mostrar(); !mostrada) {
    std::fprintf(stderr, "falha: %s\n", mostrada.error().c_str());
    return 1;
  }
  return aplicacao.exec();
}
