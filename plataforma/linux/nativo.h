#pragma once
// The real services of this machine.
#include <filesystem>

#include "nucleo/plataforma/sistema.h"

namespace plataforma::nativo {

class RelogioNativo final : public Relogio {
 public:
  Instante monotonico() override;
  int64_t ticks_desde_1601() override;
  HoraLocal hora_local() override;
  void dormir(std::chrono::nanoseconds d) override;
  bool esperar(std::unique_lock<std::mutex>& trava, std::condition_variable& sinal, std::chrono::nanoseconds prazo,
               const std::function<bool()>& pronto) override;
};

class AmbienteNativo final : public Ambiente {
 public:
  std::optional<std::string> obter(const std::string& nome) const override;
  std::string pasta_atual() const override;
};

class ArquivosNativos : public Arquivos {
 public:
  // Ignores SIGXFSZ for the process: past a file-size limit (ulimit -f) a
  // write then fails with EFBIG, which a save reports, instead of the
  // signal's default ending the program mid-save.
  ArquivosNativos();
  ResultadoArquivo<std::string> ler(const std::string& caminho) override;
  ResultadoArquivo<std::string> ler_fim(const std::string& caminho, uint64_t n) override;
  ResultadoArquivo<std::string> ler_documento(const std::string& caminho, uint64_t limite) override;
  ResultadoArquivo<uint64_t> tamanho(const std::string& caminho) override;
  ResultadoArquivo<void> escrever(const std::string& caminho, const std::string& conteudo) override;
  ResultadoArquivo<void> substituir(const std::string& caminho, const std::string& conteudo) override;
  ResultadoArquivo<void> anexar(const std::string& caminho, const std::string& conteudo) override;
  ResultadoArquivo<void> criar_pastas(const std::string& caminho) override;
  ResultadoArquivo<void> criar_pasta_privada(const std::string& caminho) override;
  ResultadoArquivo<void> renomear(const std::string& de, const std::string& para) override;
  ResultadoArquivo<void> remover(const std::string& caminho) override;
  bool existe(const std::string& caminho) override;
  bool eh_pasta(const std::string& caminho) override;
  ResultadoArquivo<std::vector<std::string>> listar(const std::string& pasta) override;

 protected:
  // Where a program path lands on this machine's disk; identity here.
  virtual std::filesystem::path local(const std::string& caminho) const;
};

// The texts of the Linux desktop.
std::shared_ptr<const TextosSistema> textos_linux();

// The data folder's base on Linux: APPDATA when set, else the XDG config
// folder. The real services plus that mapping: criar_sistema_local with
// conectar_servicos.
Sistema criar_sistema();
// Only the clock, the environment and the files: nothing that opens a
// connection.
Sistema criar_sistema_basico();
// The basic services plus the network, the processes, the named objects, the
// logon entries, the serial ports and child processes: still no connection
// to a sound server, a bus or a display.
Sistema criar_sistema_local();
// Written at start on a Wayland session whose compositor offers no way to
// the hot keys and the window in front: the X11 ways then see only XWayland.
inline constexpr const char* aviso_wayland_so_x11 =
    "sessão Wayland: os atalhos globais e o aplicativo em foco só funcionam enquanto uma janela X11 estiver na frente";

// The sound server's, the session bus's, the ALSA sequencer's and the X
// display's services, each empty until its system answers and looked for
// in the background (the hot keys only from a display there at the start);
// empty stand-ins for what only Windows has.
void conectar_servicos(Sistema& s);

}  // namespace plataforma::nativo
