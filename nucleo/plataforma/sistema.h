#pragma once
// Every operating-system service the core uses, built once at start-up and
// handed down. Nothing reaches a service through a global.
#include <memory>

#include "plataforma/ambiente.h"
#include "plataforma/arquivos.h"
#include "plataforma/atalhos.h"
#include "plataforma/rede.h"
#include "plataforma/audio.h"
#include "plataforma/captura.h"
#include "plataforma/automacao.h"
#include "plataforma/filhos.h"
#include "plataforma/barra_tarefas.h"
#include "plataforma/inicializacao.h"
#include "plataforma/janelas.h"
#include "plataforma/midi.h"
#include "plataforma/midia.h"
#include "plataforma/objetos.h"
#include "plataforma/relogio.h"
#include "plataforma/teclado.h"
#include "plataforma/politica_audio.h"
#include "plataforma/processos.h"
#include "plataforma/recursos_exe.h"
#include "plataforma/registro.h"
#include "plataforma/shell.h"
#include "plataforma/som.h"
#include "plataforma/serial.h"

namespace plataforma {

struct Sistema {
  std::shared_ptr<Relogio> relogio;
  std::shared_ptr<Ambiente> ambiente;
  std::shared_ptr<Arquivos> arquivos;
  std::shared_ptr<Rede> rede;
  std::shared_ptr<Audio> audio;
  std::shared_ptr<PoliticaAudio> politica_audio;
  std::shared_ptr<Processos> processos;
  std::shared_ptr<RecursosExe> recursos_exe;
  std::shared_ptr<Registro> registro;
  std::shared_ptr<Som> som;
  std::shared_ptr<Captura> captura;
  std::shared_ptr<Midia> midia;
  std::shared_ptr<Janelas> janelas;
  std::shared_ptr<Automacao> automacao;
  std::shared_ptr<Teclado> teclado;
  std::shared_ptr<Shell> shell;
  std::shared_ptr<ObjetosNomeados> objetos;
  std::shared_ptr<Inicializacao> inicializacao;
  std::shared_ptr<BarraTarefas> barra_tarefas;
  std::shared_ptr<PortasMidi> midi;  // null: no MIDI system
  std::shared_ptr<Serial> serial;
  std::shared_ptr<Atalhos> atalhos;
  std::shared_ptr<ProcessosFilhos> filhos;  // the widget's process
};

}  // namespace plataforma
