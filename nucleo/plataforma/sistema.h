#pragma once
// Every operating-system service the core uses, built once at start-up and
// handed down. Nothing reaches a service through a global.
#include <memory>

#include "nucleo/plataforma/ambiente.h"
#include "nucleo/plataforma/arquivos.h"
#include "nucleo/plataforma/atalhos.h"
#include "nucleo/plataforma/audio.h"
#include "nucleo/plataforma/automacao.h"
#include "nucleo/plataforma/barra_tarefas.h"
#include "nucleo/plataforma/captura.h"
#include "nucleo/plataforma/equalizador_sistema.h"
#include "nucleo/plataforma/estado_teclas.h"
#include "nucleo/plataforma/filhos.h"
#include "nucleo/plataforma/fontes.h"
#include "nucleo/plataforma/inicializacao.h"
#include "nucleo/plataforma/janelas.h"
#include "nucleo/plataforma/midi.h"
#include "nucleo/plataforma/midia.h"
#include "nucleo/plataforma/objetos.h"
#include "nucleo/plataforma/politica_audio.h"
#include "nucleo/plataforma/processos.h"
#include "nucleo/plataforma/recursos_exe.h"
#include "nucleo/plataforma/rede.h"
#include "nucleo/plataforma/registro.h"
#include "nucleo/plataforma/relogio.h"
#include "nucleo/plataforma/serial.h"
#include "nucleo/plataforma/shell.h"
#include "nucleo/plataforma/som.h"
#include "nucleo/plataforma/teclado.h"
#include "nucleo/plataforma/textos.h"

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
  // The desktop's own key state (X11); null: the window's keys stand in.
  std::shared_ptr<EstadoTeclas> estado_teclas;
  std::shared_ptr<ProcessosFilhos> filhos;          // the widget's process
  std::shared_ptr<EqualizadorSistema> equalizador;  // null: Equalizer APO's file
  std::shared_ptr<FontesInstaladas> fontes;         // null: only the program's own and the Windows folder's
  std::shared_ptr<const TextosSistema> textos;      // the texts that name this system
};

}  // namespace plataforma
