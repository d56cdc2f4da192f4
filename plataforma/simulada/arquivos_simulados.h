#pragma once
// Real files under a root folder, with Windows paths mapped into it
// ("C:\Program Files\x" lands in <raiz>/C/Program Files/x) and failures that
// tests inject per path, since a root user cannot be refused by chmod.
#include <map>
#include <memory>
#include <mutex>

#include "plataforma/linux/nativo.h"

namespace plataforma::simulada {

enum class Operacao { ler, escrever, anexar, criar_pastas, renomear, remover, tamanho, listar };

class ArquivosSimulados final : public nativo::ArquivosNativos {
 public:
  explicit ArquivosSimulados(std::filesystem::path raiz);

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
  ResultadoArquivo<std::vector<std::string>> listar(const std::string& pasta) override;

  // Every operation of that kind on the path (or below it) fails so.
  void falhar(const std::string& caminho, Operacao op, ErroArquivo erro);
  void limpar_falhas();
  std::filesystem::path no_disco(const std::string& caminho) const { return local(caminho); }
  const std::filesystem::path& raiz() const { return raiz_; }

 protected:
  std::filesystem::path local(const std::string& caminho) const override;

 private:
  std::optional<FalhaArquivo> falha_para(const std::string& caminho, Operacao op) const;
  std::filesystem::path raiz_;
  mutable std::mutex trava_;
  std::map<std::pair<std::string, Operacao>, ErroArquivo> falhas_;
};

// The program's files over this machine's own, with the simulated machine's
// Windows folders (Equalizer APO's, the fonts) in its root: a path with a
// drive letter ("C:\\…") goes to `maquina`, every other path to `nativo`.
class ArquivosRoteados final : public Arquivos {
 public:
  ArquivosRoteados(std::shared_ptr<Arquivos> nativo, std::shared_ptr<Arquivos> maquina)
      : nativo_(std::move(nativo)), maquina_(std::move(maquina)) {}

  ResultadoArquivo<std::string> ler(const std::string& c) override { return para(c).ler(c); }
  ResultadoArquivo<std::string> ler_fim(const std::string& c, uint64_t n) override { return para(c).ler_fim(c, n); }
  ResultadoArquivo<std::string> ler_documento(const std::string& c, uint64_t limite) override {
    return para(c).ler_documento(c, limite);
  }
  ResultadoArquivo<uint64_t> tamanho(const std::string& c) override { return para(c).tamanho(c); }
  ResultadoArquivo<void> escrever(const std::string& c, const std::string& d) override {
    return para(c).escrever(c, d);
  }
  ResultadoArquivo<void> substituir(const std::string& c, const std::string& d) override {
    return para(c).substituir(c, d);
  }
  ResultadoArquivo<void> anexar(const std::string& c, const std::string& d) override { return para(c).anexar(c, d); }
  ResultadoArquivo<void> criar_pastas(const std::string& c) override { return para(c).criar_pastas(c); }
  ResultadoArquivo<void> criar_pasta_privada(const std::string& c) override { return para(c).criar_pasta_privada(c); }
  // A rename never crosses the two: that would be a copy, which no caller means.
  ResultadoArquivo<void> renomear(const std::string& de, const std::string& para_) override;
  ResultadoArquivo<void> remover(const std::string& c) override { return para(c).remover(c); }
  bool existe(const std::string& c) override { return para(c).existe(c); }
  bool eh_pasta(const std::string& c) override { return para(c).eh_pasta(c); }
  ResultadoArquivo<std::vector<std::string>> listar(const std::string& c) override { return para(c).listar(c); }

  static bool caminho_da_maquina(const std::string& caminho);

 private:
  Arquivos& para(const std::string& c) { return caminho_da_maquina(c) ? *maquina_ : *nativo_; }
  std::shared_ptr<Arquivos> nativo_, maquina_;
};

}  // namespace plataforma::simulada
