#include "plataforma/simulada/maquina.h"

#include <cstdio>
#include <fstream>

#include "nucleo/json/escrita.h"
#include "plataforma/linux/processos_linux.h"
#include "plataforma/linux/rede_posix.h"
#include "plataforma/linux/x11.h"
#include "plataforma/simulada/descricao_midia.h"
#include "plataforma/simulada/textos_simulados.h"

namespace plataforma::simulada {

// captura_, midia_ and serial_ are built from relogio_, so it must be declared before them in the
// class: members are initialised in declaration order, whatever the order of this list.
Maquina::Maquina(std::filesystem::path raiz)
    : relogio_(std::make_shared<RelogioVirtual>()),
      ambiente_(std::make_shared<AmbienteSimulado>()),
      arquivos_(std::make_shared<ArquivosSimulados>(std::move(raiz))),
      rede_(nativo::criar_rede()),
      audio_(std::make_shared<AudioSimulado>()),
      processos_(std::make_shared<ProcessosSimulados>()),
      recursos_(std::make_shared<RecursosSimulados>()),
      registro_(std::make_shared<RegistroSimulado>()),
      som_(std::make_shared<SomSimulado>()),
      captura_(std::make_shared<CapturaSimulada>(relogio_)),
      midia_(std::make_shared<MidiaSimulada>(relogio_)),
      janelas_(std::make_shared<JanelasSimuladas>()),
      automacao_(std::make_shared<AutomacaoSimulada>()),
      teclado_(std::make_shared<TecladoSimulado>()),
      shell_(std::make_shared<ShellSimulado>()),
      midi_(std::make_shared<MidiSimulado>()),
      serial_(std::make_shared<SerialSimulada>(relogio_)),
      atalhos_(std::make_shared<AtalhosSimulados>()) {}

// The parts refer to one another, so edit them together: the nonzero session pids (3120, 4410,
// 5230) and janela_frente are pids listed in "processos", "executaveis" is keyed by their full
// paths, and "instalado_em" repeats the id of the default output. The raw literal leaves
// backslashes alone, so each pair is a JSON escape for a single one.
nlohmann::json Maquina::descricao_padrao() {
  auto d = nlohmann::json::parse(R"json({
    "captura": {
      "saida_padrao": "alto-falantes",
      "saidas": {"alto-falantes": {"sinal": {"tipo": "seno", "frequencia": 220, "amplitude": 0.3}}}
    },
    "ambiente": {
      "APPDATA": "C:\\Users\\usuario\\AppData\\Roaming",
      "COMPUTERNAME": "PC-SIMULADO",
      "TEMP": "C:\\Users\\usuario\\AppData\\Local\\Temp",
      "WINDIR": "C:\\Windows"
    },
    "midi": {"entradas": ["PRAVEX DUO"], "saidas": ["PRAVEX DUO"]},
    "pasta_atual": "C:\\Users\\usuario",
    "relogio": {"hora_local": "2026-03-07T09:05:02"},
    "audio": {
      "saida": [
        {"id": "{0.0.0.00000000}.{3f1c2a10-7b4e-4d2a-9c51-2e8f0a6b7d01}", "nome": "Alto-falantes (Realtek(R) Audio)",
         "padrao": true, "volume": 0.62, "pico": 0.35,
         "sessoes": [
           {"pid": 0, "estado": "inativa", "volume": 1.0},
           {"pid": 3120, "estado": "ativa", "volume": 0.8, "pico": 0.42},
           {"pid": 4410, "estado": "ativa", "volume": 1.0, "pico": 0.18},
           {"pid": 5230, "estado": "inativa", "volume": 0.5}
         ]},
        {"id": "{0.0.0.00000000}.{8a2d4e6f-1b3c-4d5e-8f70-91a2b3c4d5e6}", "nome": "Headset (HyperX Cloud II)",
         "volume": 0.4}
      ],
      "entrada": [
        {"id": "{0.0.1.00000000}.{5b7c9d1e-2f3a-4b5c-9d6e-7f8091a2b3c4}", "nome": "Microfone (HyperX Cloud II)",
         "padrao": true, "volume": 0.75, "pico": 0.05}
      ]
    },
    "processos": [
      {"pid": 3120, "caminho": "C:\\Users\\usuario\\AppData\\Roaming\\Spotify\\Spotify.exe", "janela": "Spotify Premium"},
      {"pid": 4410, "caminho": "C:\\Users\\usuario\\AppData\\Local\\Discord\\app-1.0.9\\Discord.exe", "janela": "Discord"},
      {"pid": 5230, "caminho": "C:\\Program Files\\Google\\Chrome\\Application\\chrome.exe", "janela": "Nova guia - Google Chrome"},
      {"pid": 6010, "caminho": "C:\\Program Files\\Steam\\steam.exe"},
      {"pid": 700, "caminho": "C:\\Windows\\explorer.exe", "janela": "Área de Trabalho"}
    ],
    "janela_frente": 5230,
    "executaveis": {
      "C:\\Users\\usuario\\AppData\\Roaming\\Spotify\\Spotify.exe": {"descricao": "Spotify", "icone": "#1db954ff"},
      "C:\\Users\\usuario\\AppData\\Local\\Discord\\app-1.0.9\\Discord.exe": {"descricao": "Discord", "icone": "#5865f2ff"},
      "C:\\Program Files\\Google\\Chrome\\Application\\chrome.exe": {"descricao": "Google Chrome", "icone": "#4285f4ff"},
      "C:\\Program Files\\Steam\\steam.exe": {"descricao": "Steam", "icone": "#1b2838ff"}
    },
    "equalizer_apo": {
      "pasta": "C:\\Program Files\\EqualizerAPO\\config",
      "config": "Device: all\r\nInclude: example.txt\r\n",
      "instalado_em": ["{0.0.0.00000000}.{3f1c2a10-7b4e-4d2a-9c51-2e8f0a6b7d01}"]
    }
  })json");
  // Added in code because its cover is generated rather than written out in the text above.
  d["midia"] = midia_padrao();
  return d;
}

// Each member is optional, and one that is absent leaves its part as it was. Loading stops at the
// first error without undoing earlier steps: a bad "relogio" is reported after the new "ambiente"
// and "pasta_atual" have already taken effect. Callers should not treat a failed load as having
// changed nothing.
std::expected<void, std::string> Maquina::carregar(const nlohmann::json& d) {
  if (!d.is_object()) return std::unexpected("A descrição da máquina deve ser um objeto JSON.");
  if (auto a = d.find("ambiente"); a != d.end()) {
    if (!a->is_object()) return std::unexpected("\"ambiente\" deve ser um objeto de textos.");
    for (const auto& [nome, valor] : a->items()) {
      // A null removes the variable, which lets a description take away one set by an earlier
      // load.
      if (valor.is_null())
        ambiente_->remover(nome);
      else if (valor.is_string())
        ambiente_->definir(nome, valor.get<std::string>());
      else
        return std::unexpected("A variável de ambiente " + nome + " deve ser um texto.");
    }
  }
  if (auto p = d.find("pasta_atual"); p != d.end()) {
    if (!p->is_string()) return std::unexpected("\"pasta_atual\" deve ser um texto.");
    ambiente_->definir_pasta_atual(p->get<std::string>());
  }
  if (auto r = d.find("relogio"); r != d.end()) {
    if (!r->is_object()) return std::unexpected("\"relogio\" deve ser um objeto.");
    if (auto h = r->find("hora_local"); h != r->end()) {
      HoraLocal hl;
      // All six numbers must be read: "2026-03-07T09:05:02" gives 2026, 3, 7, 9, 5 and 2, while a
      // date without a time stops at three and is refused. The widths are maxima, so a one-digit
      // month is read too.
      if (!h->is_string() || std::sscanf(h->get<std::string>().c_str(), "%4d-%2d-%2dT%2d:%2d:%2d", &hl.ano, &hl.mes,
                                         &hl.dia, &hl.hora, &hl.minuto, &hl.segundo) != 6)
        return std::unexpected("\"relogio.hora_local\" deve ter a forma AAAA-MM-DDTHH:MM:SS.");
      relogio_->definir_hora_local(hl);
    }
    // Independent of hora_local: a description may set either one, both or neither.
    if (auto t = r->find("ticks_1601"); t != r->end()) {
      // A number written with a fraction, such as 1.0, is refused, since the parser keeps it as
      // floating point.
      if (!t->is_number_integer()) return std::unexpected("\"relogio.ticks_1601\" deve ser um inteiro.");
      relogio_->definir_ticks_1601(t->get<int64_t>());
    }
  }
  if (auto c = d.find("captura"); c != d.end()) {
    if (auto r = captura_->carregar(*c); !r) return r;
  }
  if (auto m = d.find("midia"); m != d.end())
    if (auto r = carregar_midia(*midia_, *m); !r) return r;
  if (auto m = d.find("midi"); m != d.end())
    if (auto r = midi_->carregar(*m); !r) return r;
  if (auto j = d.find("janelas"); j != d.end())
    if (auto r = carregar_janelas(*janelas_, *automacao_, *j); !r) return r;
  if (auto p = d.find("serial"); p != d.end()) {
    if (auto r = serial_->carregar(*p); !r) return r;
  }
  if (auto a = d.find("atalhos_em_uso"); a != d.end())
    if (auto r = atalhos_->carregar(*a); !r) return r;
  // Gets the whole description rather than one member, and runs on every load that reaches this
  // point.
  return carregar_audio(d);
}

std::expected<void, std::string> Maquina::carregar_arquivo(const std::filesystem::path& caminho) {
  // Binary mode hands the parser the bytes exactly as they are on disk.
  std::ifstream f(caminho, std::ios::binary);
  if (!f) return std::unexpected("Não foi possível ler a descrição da máquina: " + caminho.string());
  std::string texto((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  // Read and syntax errors name the file; errors found in the content come from carregar() as they
  // are, without the path.
  auto v = json::ler(texto);
  if (!v) return std::unexpected("A descrição da máquina não é um JSON válido: " + caminho.string());
  return carregar(*v);
}

Sistema Maquina::sistema() const {
  Sistema s;
  s.relogio = relogio_;
  s.ambiente = ambiente_;
  s.arquivos = arquivos_;
  s.rede = rede_;
  s.audio = audio_;
  // The same object fills both roles, so the endpoints and the audio policy work on one state.
  s.politica_audio = audio_;
  s.processos = processos_;
  s.recursos_exe = recursos_;
  s.registro = registro_;
  s.som = som_;
  s.captura = captura_;
  s.midia = midia_;
  s.janelas = janelas_;
  s.automacao = automacao_;
  s.teclado = teclado_;
  s.shell = shell_;
  s.objetos = objetos_;
  s.inicializacao = inicializacao_;
  s.barra_tarefas = barra_tarefas_;
  s.midi = midi_;
  s.serial = serial_;
  s.atalhos = atalhos_;
  s.filhos = filhos_;
  s.textos = textos_simulados();
  return s;
}

// The clock, environment, network, fonts, key state and equalizer are taken from `nativo` even
// when null; most other parts replace the simulated one only when present. Although const, the
// method changes shared state: midia_ is switched to the native clock, which also affects a
// Sistema obtained earlier from sistema().
Sistema Maquina::sistema_sobre(const Sistema& nativo) const {
  Sistema s = sistema();
  s.relogio = nativo.relogio;
  s.ambiente = nativo.ambiente;
  s.arquivos = std::make_shared<ArquivosRoteados>(nativo.arquivos, arquivos_);
  // Named objects and logon entries are real, so two copies meet.
  if (nativo.objetos) s.objetos = nativo.objetos;
  if (nativo.inicializacao) s.inicializacao = nativo.inicializacao;
  s.rede = nativo.rede;
  s.fontes = nativo.fontes;  // the fonts installed here
  // The widget's process is a real child when the program runs here.
  if (nativo.filhos) s.filhos = nativo.filhos;
  // The program's own process is the real one; the others are simulated,
  // unless the audio is real: its sessions name this machine's processes.
  // The desktop's windows, when real, are this machine's too.
  auto janelas = std::dynamic_pointer_cast<nativo::FonteJanelas>(nativo.janelas);
  // `janelas` is null when nativo.janelas is empty or is not a FonteJanelas; the flag then depends
  // on the audio alone. The next line still takes any nativo.janelas that is not null.
  s.processos = std::make_shared<nativo::ProcessosLinux>(processos_, nativo.audio != nullptr || janelas, janelas);
  if (nativo.janelas) s.janelas = nativo.janelas;
  if (nativo.atalhos) s.atalhos = nativo.atalhos;
  if (nativo.teclado) s.teclado = nativo.teclado;
  s.estado_teclas = nativo.estado_teclas;
  if (nativo.midi) s.midi = nativo.midi;
  s.equalizador = nativo.equalizador;                 // none: Equalizer APO's file
  s.captura = captura_->com_relogio(nativo.relogio);  // packets paced by the real clock
  // A sound server: its endpoints, sessions, capture and playback.
  if (nativo.audio) {
    // These four move as a group, so that sessions, policy, capture and playback belong to the
    // same sound server. The block must stay after the assignment of s.captura above, which it
    // overrides.
    s.audio = nativo.audio;
    s.politica_audio = nativo.politica_audio;
    s.captura = nativo.captura;
    s.som = nativo.som;
  }
  if (nativo.recursos_exe) s.recursos_exe = nativo.recursos_exe;  // this machine's programs, named as its desktop does
  // The simulated players stamp their timelines with the clock the program reads.
  midia_->usar_relogio(nativo.relogio);
  if (nativo.midia) s.midia = nativo.midia;  // the session bus's players
  // The reverse of the other parts: once descrita() is true, the simulated serial side wins even
  // over a native one. It is also the fallback when there is no native one, and in both cases it
  // runs on the native clock.
  s.serial = nativo.serial && !serial_->descrita() ? nativo.serial : serial_->com_relogio(nativo.relogio);
  return s;
}

}  // namespace plataforma::simulada
