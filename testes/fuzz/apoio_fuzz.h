#pragma once
// What the fuzz targets share: a document in memory as the file service
// sees it, and one simulated machine (with its controller) per process.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "nucleo/config/configuracao.h"
#include "nucleo/controlador/estado.h"
#include "nucleo/plataforma/arquivos.h"
#include "plataforma/simulada/maquina.h"

namespace fuzz {

// A file service holding one document: every path reads as it.
class ArquivosMemoria final : public plataforma::Arquivos {
 public:
  explicit ArquivosMemoria(std::string_view conteudo) : conteudo_(conteudo) {}
  plataforma::ResultadoArquivo<std::string> ler(const std::string&) override { return conteudo_; }
  plataforma::ResultadoArquivo<std::string> ler_fim(const std::string&, uint64_t n) override {
    return conteudo_.substr(conteudo_.size() > n ? conteudo_.size() - n : 0);
  }
  plataforma::ResultadoArquivo<std::string> ler_documento(const std::string&, uint64_t limite) override {
    if (conteudo_.size() > limite) return std::unexpected(plataforma::FalhaArquivo{plataforma::ErroArquivo::outro, ""});
    return conteudo_;
  }
  plataforma::ResultadoArquivo<uint64_t> tamanho(const std::string&) override { return conteudo_.size(); }
  plataforma::ResultadoArquivo<void> escrever(const std::string&, const std::string&) override { return {}; }
  plataforma::ResultadoArquivo<void> substituir(const std::string&, const std::string&) override { return {}; }
  plataforma::ResultadoArquivo<void> anexar(const std::string&, const std::string&) override { return {}; }
  plataforma::ResultadoArquivo<void> criar_pastas(const std::string&) override { return {}; }
  plataforma::ResultadoArquivo<void> renomear(const std::string&, const std::string&) override { return {}; }
  plataforma::ResultadoArquivo<void> remover(const std::string&) override { return {}; }
  bool existe(const std::string&) override { return true; }
  bool eh_pasta(const std::string&) override { return false; }
  plataforma::ResultadoArquivo<std::vector<std::string>> listar(const std::string&) override {
    return std::vector<std::string>{};
  }

 private:
  std::string conteudo_;
};

// The simulated machine of the default description, over a temporary folder
// of this process.
inline plataforma::simulada::Maquina& maquina() {
  static auto* m = [] {
    const auto raiz = std::filesystem::temp_directory_path() / ("pravex-fuzz-" + std::to_string(::getpid()));
    auto* r = new plataforma::simulada::Maquina(raiz);
    if (!r->carregar(plataforma::simulada::Maquina::descricao_padrao())) std::abort();
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(
          std::filesystem::temp_directory_path() / ("pravex-fuzz-" + std::to_string(::getpid())), ec);
    });
    return r;
  }();
  return *m;
}

// A controller on that machine, with the default settings.
inline controlador::Controlador& controlador_simulado() {
  static auto* c = [] {
    auto s = maquina().sistema();
    auto cfg = config::carregar(*s.arquivos, config::caminho_config(*s.ambiente));
    return new controlador::Controlador(std::move(controlador::montar(s, std::move(cfg), [] {}).controlador));
  }();
  return *c;
}

inline std::string_view texto(const uint8_t* d, std::size_t n) { return {reinterpret_cast<const char*>(d), n}; }

}  // namespace fuzz
