#include <QApplication>
#include <QQmlEngine>
#include <cstdio>

#include "app/janela/janela_principal.h"

int main(int argc, char** argv) {
  QApplication aplicacao(argc, argv);
  aplicacao.setApplicationName(QStringLiteral("PRAVEX"));
  QQmlEngine motor;
  auto criada = app::janela::JanelaPrincipal::criar(motor);
  if (!criada) {
    std::fprintf(stderr, "falha: %s\n", criada.error().c_str());
    return 1;
  }
  app::janela::JanelaPrincipal& janela = **criada;
  // Only the window frame and the sidebar are served here; every other
  // callback waits for its handler.
  app::janela::Raiz& raiz = janela.raiz();
  raiz.ao_pressionar_titulo([&] { janela.iniciar_movimento(); });
  raiz.ao_arrastar_borda([&](int codigo) { janela.iniciar_redimensionamento(codigo); });
  raiz.ao_minimizar([&] { janela.janela().showMinimized(); });
  raiz.ao_maximizar([&] {
    const bool maximizada = janela.janela().visibility() == QWindow::Maximized;
    maximizada ? janela.janela().showNormal() : janela.janela().showMaximized();
    raiz.definir_maximizada(!maximizada);
  });
  raiz.ao_fechar_janela([] { QCoreApplication::quit(); });
  raiz.ao_sair([] { QCoreApplication::quit(); });
  raiz.ao_navegar([&](int pagina) { raiz.definir_pagina(pagina); });
  raiz.definir_versao(PRAVEX_VERSAO " beta");
  if (auto mostrada = janela.mostrar(); !mostrada) {
    std::fprintf(stderr, "falha: %s\n", mostrada.error().c_str());
    return 1;
  }
  return aplicacao.exec();
}
