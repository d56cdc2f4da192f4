#include "plataforma/linux/procurados.h"

#include <cstdio>

#include "plataforma/linux/midi_rtmidi.h"
#include "plataforma/linux/midia_mpris.h"
#include "plataforma/linux/procura.h"

namespace plataforma::nativo {

namespace {

class MidiaProcurada final : public Midia,
                             public GerenciadorMidia,
                             public std::enable_shared_from_this<MidiaProcurada> {
 public:
  explicit MidiaProcurada(Procura<Midia>::Passos p) : procura_(std::move(p)) {}

  std::shared_ptr<GerenciadorMidia> obter_gerenciador() override { return shared_from_this(); }
  std::vector<std::shared_ptr<SessaoMidia>> sessoes() override {
    auto g = gerenciador();
    return g ? g->sessoes() : std::vector<std::shared_ptr<SessaoMidia>>{};
  }
  std::shared_ptr<SessaoMidia> sessao_atual() override {
    auto g = gerenciador();
    return g ? g->sessao_atual() : nullptr;
  }

 private:
  std::shared_ptr<GerenciadorMidia> gerenciador() {
    auto m = procura_.atual();
    return m ? m->obter_gerenciador() : nullptr;
  }
  Procura<Midia> procura_;
};

class PortasProcuradas final : public PortasMidi {
 public:
  explicit PortasProcuradas(Procura<PortasMidi>::Passos p) : procura_(std::move(p)) {}

  uint32_t contar_entradas() override {
    auto p = procura_.atual();
    return p ? p->contar_entradas() : 0;
  }
  uint32_t contar_saidas() override {
    auto p = procura_.atual();
    return p ? p->contar_saidas() : 0;
  }
  std::optional<std::u16string> nome_entrada(uint32_t id) override {
    auto p = procura_.atual();
    return p ? p->nome_entrada(id) : std::nullopt;
  }
  std::optional<std::u16string> nome_saida(uint32_t id) override {
    auto p = procura_.atual();
    return p ? p->nome_saida(id) : std::nullopt;
  }
  std::expected<std::shared_ptr<EntradaMidi>, ErroMidi> abrir_entrada(uint32_t id,
                                                                      RetornoEntradaMidi retorno) override {
    auto p = procura_.atual();
    if (!p) return std::unexpected(ErroMidi::nao_existe);
    return p->abrir_entrada(id, std::move(retorno));
  }
  std::expected<std::shared_ptr<SaidaMidi>, ErroMidi> abrir_saida(uint32_t id) override {
    auto p = procura_.atual();
    if (!p) return std::unexpected(ErroMidi::nao_existe);
    return p->abrir_saida(id);
  }

 private:
  Procura<PortasMidi> procura_;
};

std::shared_ptr<Midia> midia_procurada(std::function<std::shared_ptr<Midia>()> abrir,
                                       std::function<bool(Midia&)> viva) {
  return std::make_shared<MidiaProcurada>(Procura<Midia>::Passos{
      .abrir = std::move(abrir),
      .viva = std::move(viva),
      .servico = "mídia",
      .ausente = "nenhum barramento de sessão respondeu; procurando",
      .perdido = {},  // the bus connection says so itself
  });
}

}  // namespace

std::shared_ptr<Midia> midia_mpris_procurada() {
  return midia_procurada(
      [] {
        auto m = criar_midia_mpris();
        if (m) std::fprintf(stderr, "mídia: tocadores MPRIS do barramento de sessão\n");
        return m;
      },
      [](Midia& m) { return mpris_conectada(m); });
}

std::shared_ptr<PortasMidi> portas_midi_procuradas(std::function<std::shared_ptr<PortasMidi>()> abrir) {
  return std::make_shared<PortasProcuradas>(Procura<PortasMidi>::Passos{
      .abrir = std::move(abrir),
      .servico = "midi",
      .ausente = "nenhum sequenciador ALSA; procurando",
      .perdido = {},
  });
}

}  // namespace plataforma::nativo
