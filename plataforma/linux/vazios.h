#pragma once
// The services this machine has no counterpart for, or whose system is not
// there: they report an empty machine (no registry keys, no taskbar button,
// no windows, no hot keys held by others) and never anything made up.
#include <memory>

#include "nucleo/plataforma/atalhos.h"
#include "nucleo/plataforma/automacao.h"
#include "nucleo/plataforma/barra_tarefas.h"
#include "nucleo/plataforma/janelas.h"
#include "nucleo/plataforma/registro.h"
#include "nucleo/plataforma/teclado.h"

namespace plataforma::nativo {

std::shared_ptr<Registro> registro_vazio();
std::shared_ptr<Automacao> automacao_vazia();
std::shared_ptr<BarraTarefas> barra_tarefas_vazia();
// No window at all (also a FonteJanelas).
std::shared_ptr<Janelas> janelas_vazias();
// Accepts no key.
std::shared_ptr<Teclado> teclado_vazio();
// Every combination is free and none is ever pressed; each listener thread
// waits until it is told to quit.
std::shared_ptr<Atalhos> atalhos_vazios();

}  // namespace plataforma::nativo
