#pragma once
// The program's message boxes, captioned "PRAVEX APP". In test mode without
// a test instance nothing is shown: "caixa: " and the text go to standard
// output and the answer is No.
#include <functional>
#include <string>
#include <string_view>

#include "nucleo/plataforma/sistema.h"

namespace app::main {

// Blocks until answered; only for start-up, before the event loop runs.
bool caixa_mensagem(const plataforma::Ambiente& ambiente, int tipo, const std::string& texto);
// A non-modal box on the UI thread; `resposta` (may be empty) gets true for Yes.
void caixa_nao_modal(const plataforma::Ambiente& ambiente, int tipo, const std::string& texto,
                     std::function<void(bool)> resposta = {});
// The question after the system refused the microphone's listen switch; Yes
// opens the sound panel on its recording tab.
void caixa_ouvir_microfone(const plataforma::Sistema& s);

}  // namespace app::main
