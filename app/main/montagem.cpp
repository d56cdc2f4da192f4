/*
 * Builds what start-up needs around the controller: engines whose media part is fed by a running
 * thread, and a window state holding its root, appearance, microphone meter and capture.
 */
#include "app/main/montagem.h"

#include "nucleo/midia/sessoes.h"
#include "nucleo/vu/captura.h"
#include "nucleo/vu/medidor.h"

namespace app::main {

namespace {

constexpr double largura_medidor_mic = 220, altura_medidor_mic = 50;

}  // namespace

controlador::Motores motores_com_midia(const plataforma::Sistema& sistema, std::function<void()> acordar) {
  controlador::Motores m = controlador::motores_padrao(sistema);
  auto iniciada = midia::iniciar(sistema, std::move(acordar));
  // Destroying a joinable std::thread ends the program, so it is detached before `iniciada` goes
  // out of scope; detaching one that never started would throw.
  if (iniciada.thread.joinable()) iniciada.thread.detach();
  m.midia = std::move(iniciada.acesso);
  return m;
}

void preparar_tela(vinculo::EstadoTela& t, janela::Raiz* raiz, janela::Aparencia* aparencia,
                   const plataforma::Sistema& s) {
  t.raiz = raiz;
  t.aparencia = aparencia;
  t.tipo_tema = 255;  // none yet: the first application always runs
  t.medidor_microfone = vu::novo_medidor(*s.relogio, largura_medidor_mic, altura_medidor_mic, true);
  t.captura = vu::nova_captura(s);
}

}  // namespace app::main
