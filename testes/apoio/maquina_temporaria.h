/*
 * Gives a test its own simulated disk under a randomly named folder, with text helpers that go
 * through the machine's file interface and the paths tests commonly use on it.
 */
#pragma once
// A simulated machine (default description) over a fresh temporary folder,
// removed with the fixture.
#include <filesystem>
#include <string>

#include "nucleo/comum/ids.h"
#include "plataforma/simulada/maquina.h"

namespace apoio {

class MaquinaTemporaria {
 public:
  MaquinaTemporaria()
      : raiz_(std::filesystem::temp_directory_path() / ("pravex-teste-" + ids::hex_aleatorio(6))), maquina_(raiz_) {
    (void)maquina_.carregar(plataforma::simulada::Maquina::descricao_padrao());
  }
  ~MaquinaTemporaria() {
    // The error_code overload keeps a failed removal from throwing out of the destructor, which
    // would end the test program.
    std::error_code ec;
    std::filesystem::remove_all(raiz_, ec);
  }
  // A copy would share the folder, and the first one destroyed would delete it under the other.
  MaquinaTemporaria(const MaquinaTemporaria&) = delete;
  MaquinaTemporaria& operator=(const MaquinaTemporaria&) = delete;

  plataforma::simulada::Maquina& maquina() { return maquina_; }
  plataforma::Sistema sistema() const { return maquina_.sistema(); }
  const std::filesystem::path& raiz() const { return raiz_; }

  // Text of a file on the simulated disk ("" when absent).
  std::string ler(const std::string& caminho) { return maquina_.arquivos().ler(caminho).value_or(""); }
  // The parent is the text before the last slash or backslash: arquivo_config gives pasta_dados.
  // Failures are discarded, so they show only on reading back.
  void escrever(const std::string& caminho, const std::string& conteudo) {
    (void)maquina_.arquivos().criar_pastas(caminho.substr(0, caminho.find_last_of("\\/")));
    (void)maquina_.arquivos().escrever(caminho, conteudo);
  }

 private:
  // Declared before maquina_, which is constructed from it: members initialise in declaration
  // order.
  std::filesystem::path raiz_;
  plataforma::simulada::Maquina maquina_;
};

inline constexpr const char* pasta_dados = "C:\\Users\\usuario\\AppData\\Roaming\\PRAVEX";
inline constexpr const char* arquivo_config = "C:\\Users\\usuario\\AppData\\Roaming\\PRAVEX\\config.json";
inline constexpr const char* arquivo_log = "C:\\Users\\usuario\\AppData\\Roaming\\PRAVEX\\erros.log";

}  // namespace apoio
