#pragma once
// Windows in memory: top-level windows in a fixed order, their child windows,
// and a record of every message posted or sent to them.
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "nucleo/plataforma/janelas.h"

namespace plataforma::simulada {

struct DadosJanela {
  std::string titulo, classe;
  bool visivel = true, minimizada = false;
  uint32_t pid = 0;
  std::optional<std::string> exe;  // full path of the owning executable
  Retangulo area{0, 0, 800, 600};  // client area
  bool pendurada = false;          // does not answer sent messages
};

struct MensagemJanela {
  Janela janela = 0;
  uint32_t msg = 0;
  uint64_t wparam = 0;
  int64_t lparam = 0;
  bool postada = false;  // posted (true) or sent (false)
  friend bool operator==(const MensagemJanela&, const MensagemJanela&) = default;
};

class JanelasSimuladas final : public Janelas {
 public:
  std::vector<Janela> listar() override;
  std::vector<Janela> filhas(Janela j) override;
  bool visivel(Janela j) override;
  bool minimizada(Janela j) override;
  std::string titulo(Janela j, size_t max_caracteres) override;
  std::string classe(Janela j, size_t max_caracteres) override;
  uint32_t processo(Janela j) override;
  std::optional<std::string> executavel(Janela j) override;
  std::optional<Retangulo> area_cliente(Janela j) override;
  bool postar(Janela j, uint32_t msg, uint64_t wparam, int64_t lparam) override;
  bool enviar(Janela j, uint32_t msg, uint64_t wparam, int64_t lparam, std::chrono::milliseconds prazo) override;
  bool restaurar(Janela j) override;
  bool trazer_para_frente(Janela j) override;
  // The last window brought to the foreground; 0 for none.
  Janela frente() const;

  // A top-level window after the others; `id` 0 picks a new handle.
  Janela adicionar(DadosJanela d, Janela id = 0);
  Janela adicionar_filha(Janela mae, DadosJanela d, Janela id = 0);
  void alterar(Janela j, const std::function<void(DadosJanela&)>& f);
  void remover(Janela j);
  void limpar();
  std::vector<MensagemJanela> mensagens() const;
  void esquecer_mensagens();

 private:
  struct Registro {
    DadosJanela dados;
    Janela mae = 0;
    std::vector<Janela> filhas;
  };
  Janela novo_id(Janela pedido);
  const Registro* achar(Janela j) const;
  mutable std::mutex trava_;
  std::map<Janela, Registro> janelas_;
  std::vector<Janela> ordem_;
  std::vector<MensagemJanela> mensagens_;
  Janela proximo_ = 0x10010;
  Janela frente_ = 0;
};

}  // namespace plataforma::simulada
