/*
 * Shows message boxes in two ways over one builder: caixa_mensagem blocks in exec and returns the
 * answer, while caixa_nao_modal returns at once and hands the answer to a callback later. Both try
 * the test-mode print first, so no box is even built there.
 */
#include "app/main/caixa.h"

#include <QMessageBox>
#include <cstdio>

#include "nucleo/sistema/instancia.h"

namespace app::main {

namespace {

// Kinds 0 and 1 ask Yes or No (1 with No as default), 2 informs, 3 reports an error.
QMessageBox* montar(int tipo, const std::string& texto) {
  const bool pergunta = tipo == 0 || tipo == 1;
  auto* caixa =
      new QMessageBox(tipo == 3 ? QMessageBox::Critical : QMessageBox::Information, QStringLiteral("PRAVEX APP"),
                      QString::fromStdString(texto), pergunta ? (QMessageBox::Yes | QMessageBox::No) : QMessageBox::Ok);
  if (pergunta) caixa->setDefaultButton(tipo == 1 ? QMessageBox::No : QMessageBox::Yes);
  caixa->setWindowFlag(Qt::WindowStaysOnTopHint);
  return caixa;
}

bool imprimir_em_teste(const plataforma::Ambiente& ambiente, const std::string& texto) {
  if (!sistema::teste_sem_instancia(ambiente)) return false;
  std::fprintf(stdout, "caixa: %s\n", texto.c_str());
  // Flushed at once, so that a reader on a pipe sees the line while the program is still running.
  std::fflush(stdout);
  return true;
}

}  // namespace

bool caixa_mensagem(const plataforma::Ambiente& ambiente, int tipo, const std::string& texto) {
  if (imprimir_em_teste(ambiente, texto)) return false;
  QMessageBox* caixa = montar(tipo, texto);
  const int r = caixa->exec();
  delete caixa;
  // Kinds 2 and 3 only offer Ok, so for them the result is false.
  return r == QMessageBox::Yes;
}

void caixa_nao_modal(const plataforma::Ambiente& ambiente, int tipo, const std::string& texto,
                     std::function<void(bool)> resposta) {
  if (imprimir_em_teste(ambiente, texto)) {
    // Here the callback runs before this function returns, unlike with a real box, so callers must
    // be ready for both orders.
    if (resposta) resposta(false);
    return;
  }
  QMessageBox* caixa = montar(tipo, texto);
  // Nobody keeps the pointer: the box deletes itself once closed, and the connection below, which
  // has the box as its context, goes with it.
  caixa->setAttribute(Qt::WA_DeleteOnClose);
  caixa->setModal(false);
  QObject::connect(caixa, &QMessageBox::finished, caixa, [caixa, resposta = std::move(resposta)](int) {
    if (resposta) resposta(caixa->clickedButton() == caixa->button(QMessageBox::Yes));
  });
  caixa->show();
  caixa->raise();
  caixa->activateWindow();
}

void caixa_ouvir_microfone(const plataforma::Sistema& s) {
  // Captures the shell rather than the whole system reference, since the answer comes after this
  // call has returned.
  caixa_nao_modal(*s.ambiente, 0, std::string(s.textos->pergunta_ouvir), [shell = s.shell](bool sim) {
    if (sim && shell) shell->iniciar_processo("control", {"mmsys.cpl,,1"});
  });
}

}  // namespace app::main
