#pragma once
// The simulated machine: every service as an in-memory stand-in that tests
// arrange and inspect, described as a whole by a JSON document (FORMATO.md).
#include <expected>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "nucleo/plataforma/sistema.h"
#include "plataforma/simulada/ambiente_simulado.h"
#include "plataforma/simulada/arquivos_simulados.h"
#include "plataforma/simulada/atalhos_simulados.h"
#include "plataforma/simulada/audio_simulado.h"
#include "plataforma/simulada/automacao_simulada.h"
#include "plataforma/simulada/barra_tarefas_simulada.h"
#include "plataforma/simulada/captura_simulada.h"
#include "plataforma/simulada/filhos_simulados.h"
#include "plataforma/simulada/inicializacao_simulada.h"
#include "plataforma/simulada/janelas_simuladas.h"
#include "plataforma/simulada/midi_simulado.h"
#include "plataforma/simulada/midia_simulada.h"
#include "plataforma/simulada/objetos_simulados.h"
#include "plataforma/simulada/processos_simulados.h"
#include "plataforma/simulada/recursos_simulados.h"
#include "plataforma/simulada/registro_simulado.h"
#include "plataforma/simulada/relogio_virtual.h"
#include "plataforma/simulada/serial_simulada.h"
#include "plataforma/simulada/shell_simulado.h"
#include "plataforma/simulada/som_simulado.h"
#include "plataforma/simulada/teclado_simulado.h"

namespace plataforma::simulada {

class Maquina {
 public:
  // Files of the simulated machine live under `raiz` on the real disk.
  explicit Maquina(std::filesystem::path raiz);

  // Lays the description over the machine; a wrong part is a Portuguese error.
  std::expected<void, std::string> carregar(const nlohmann::json& descricao);
  std::expected<void, std::string> carregar_arquivo(const std::filesystem::path& caminho);
  // The description used when none is given.
  static nlohmann::json descricao_padrao();

  // Every service from the stand-ins (virtual clock included).
  Sistema sistema() const;
  // The program under PRAVEX_MAQUINA=simulada: the real clock, environment
  // and files of `nativo` (and its MIDI ports when it has a MIDI system, its
  // serial ports unless the description names some, its audio services when
  // it has a sound server), the stand-ins for what this machine does not have.
  Sistema sistema_sobre(const Sistema& nativo) const;

  RelogioVirtual& relogio() { return *relogio_; }
  AmbienteSimulado& ambiente() { return *ambiente_; }
  ArquivosSimulados& arquivos() { return *arquivos_; }
  AudioSimulado& audio() { return *audio_; }
  ProcessosSimulados& processos() { return *processos_; }
  RecursosSimulados& recursos() { return *recursos_; }
  RegistroSimulado& registro() { return *registro_; }
  SomSimulado& som() { return *som_; }
  CapturaSimulada& captura() { return *captura_; }
  MidiaSimulada& midia() { return *midia_; }
  JanelasSimuladas& janelas() { return *janelas_; }
  AutomacaoSimulada& automacao() { return *automacao_; }
  TecladoSimulado& teclado() { return *teclado_; }
  ShellSimulado& shell() { return *shell_; }
  ObjetosSimulados& objetos() { return *objetos_; }
  InicializacaoSimulada& inicializacao() { return *inicializacao_; }
  BarraTarefasSimulada& barra_tarefas() { return *barra_tarefas_; }
  MidiSimulado& midi() { return *midi_; }
  SerialSimulada& serial() { return *serial_; }
  AtalhosSimulados& atalhos() { return *atalhos_; }
  ProcessosFilhosSimulados& filhos() { return *filhos_; }

 private:
  std::shared_ptr<RelogioVirtual> relogio_;
  std::shared_ptr<AmbienteSimulado> ambiente_;
  std::shared_ptr<ArquivosSimulados> arquivos_;
  std::shared_ptr<Rede> rede_;  // the real one: tests talk over loopback
  std::shared_ptr<AudioSimulado> audio_;
  std::shared_ptr<ProcessosSimulados> processos_;
  std::shared_ptr<RecursosSimulados> recursos_;
  std::shared_ptr<RegistroSimulado> registro_;
  std::shared_ptr<SomSimulado> som_;
  std::shared_ptr<CapturaSimulada> captura_;
  std::shared_ptr<MidiaSimulada> midia_;
  std::shared_ptr<JanelasSimuladas> janelas_;
  std::shared_ptr<AutomacaoSimulada> automacao_;
  std::shared_ptr<TecladoSimulado> teclado_;
  std::shared_ptr<ShellSimulado> shell_;
  std::shared_ptr<ObjetosSimulados> objetos_ = std::make_shared<ObjetosSimulados>();
  std::shared_ptr<InicializacaoSimulada> inicializacao_ = std::make_shared<InicializacaoSimulada>();
  std::shared_ptr<BarraTarefasSimulada> barra_tarefas_ = std::make_shared<BarraTarefasSimulada>();
  // Sections of the audio devices, processes, executables, registry and
  // Equalizer APO (maquina_audio.cpp).
  std::expected<void, std::string> carregar_audio(const nlohmann::json& d);
  std::shared_ptr<MidiSimulado> midi_;
  std::shared_ptr<SerialSimulada> serial_;
  std::shared_ptr<AtalhosSimulados> atalhos_;
  std::shared_ptr<ProcessosFilhosSimulados> filhos_ = std::make_shared<ProcessosFilhosSimulados>();
};

}  // namespace plataforma::simulada
