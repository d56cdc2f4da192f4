/*
 * Opens a View session whose surroundings are plain public fields, so a test sets inputs and reads
 * effects without a real window, disk or waiting. Sessao::abrir gathers the window, clock, fonts,
 * document hooks and callbacks into one AberturaView and keeps the cell that criar_estado returns.
 * Calls the View makes come back as counters, recorded values and published layers, which quadro
 * can flatten into one picture. The callbacks capture the addresses of the Sessao and its
 * Documentos, so neither may be moved or copied while the cell is in use. Call abrir before e(),
 * which dereferences the cell.
 */
#pragma once
// A View session over a recording window, in-memory settings documents, the
// virtual clock and a simulated font folder, for the renderer and the input
// handling.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "nucleo/modo_view/documentos.h"
#include "nucleo/modo_view/estado.h"
#include "nucleo/modo_view/sessao.h"
#include "plataforma/simulada/relogio_virtual.h"
#include "testes/apoio/fontes_windows.h"
#include "testes/apoio/imagens.h"

namespace apoio_view {

// Getters and setters share the same fields, so a size the View asks for is the size it reads
// back. minimizar is the exception: it only counts, and minimizada_ stays as the test set it.
struct JanelaFalsa : modo_view::JanelaView {
  bool minimizada_ = false;
  double escala = 1.0;
  uint32_t largura = 902, altura = 692;
  int32_t x = 10, y = 20;
  bool maximizada = false;
  int minimizacoes = 0;
  bool cursor_mao = false;
  modo_view::Realce realce;
  // Slots are indexed without a range check, so definir_camada needs an index from 0 to 5. quadro
  // draws slots 1 to 5 in rising order and leaves slot 0 out.
  std::array<modo_view::CamadaModoView, 6> camadas{};
  std::array<int, 6> publicacoes{};

  bool minimizada() override { return minimizada_; }
  double fator_escala() override { return escala; }
  std::pair<uint32_t, uint32_t> tamanho_fisico() override { return {largura, altura}; }
  std::optional<std::pair<int32_t, int32_t>> posicao() override { return std::pair{x, y}; }
  void mover(int32_t nx, int32_t ny) override { x = nx, y = ny; }
  void redimensionar(uint32_t l, uint32_t a) override { largura = l, altura = a; }
  void minimizar() override { ++minimizacoes; }
  void definir_camada(int i, modo_view::CamadaModoView c) override {
    camadas[static_cast<size_t>(i)] = std::move(c);
    ++publicacoes[static_cast<size_t>(i)];
  }
  void definir_realce(const modo_view::Realce& r) override { realce = r; }
  void definir_cursor_mao(bool m) override { cursor_mao = m; }
  void definir_maximizada(bool m) override { maximizada = m; }
  std::optional<ImagemRgba> capturar() override { return quadro(); }

  // The visible layers composed over the window's background, in physical
  // pixels (scale 1 assumed by the tests that look at it).
  ImagemRgba quadro() const {
    ImagemRgba q = apoio::lisa(largura, altura, 0x14, 0x0F, 0x14);
    for (size_t k = 1; k <= 5; ++k) {
      const auto& c = camadas[k];
      if (!c.visivel || !c.imagem) continue;
      const auto& im = *c.imagem;
      // Only the position is multiplied by the scale: x = 5 at scale 2 starts at column 10, while
      // the layer's pixels are copied one for one. The cast drops fractions towards zero.
      const auto x0 = static_cast<int64_t>(c.x * escala), y0 = static_cast<int64_t>(c.y * escala);
      for (size_t i = 0; i < im.altura; ++i)
        for (size_t j = 0; j < im.largura; ++j) {
          const int64_t X = x0 + static_cast<int64_t>(j), Y = y0 + static_cast<int64_t>(i);
          // Signed 64-bit coordinates let a layer hang off the left or top edge; its outside
          // pixels are skipped before the index becomes unsigned.
          if (X < 0 || Y < 0 || X >= largura || Y >= altura) continue;
          const uint8_t* s = &im.bytes[(i * im.largura + j) * 4];
          uint8_t* d = &q.pixels[(static_cast<size_t>(Y) * largura + static_cast<size_t>(X)) * 4];
          // Colours are copied, not blended: a layer's alpha has no effect here, and a later layer
          // replaces what lies under it.
          d[0] = s[0], d[1] = s[1], d[2] = s[2];
        }
    }
    return q;
  }
};

// In-memory documents: each load is the defaults with the stored keys over them.
struct Documentos {
  std::map<std::string, json::Valor, std::less<>> guardados;
  std::map<std::string, int, std::less<>> gravacoes;
  modo_view::DocumentosView view() {
    modo_view::DocumentosView d;
    // Stored keys replace defaults at the top level only, so a stored nested object replaces the
    // default one whole. A name never saved gives the plain defaults.
    d.carregar = [this](std::string_view nome) {
      json::Valor doc = modo_view::padrao_documento(nome);
      if (auto it = guardados.find(nome); it != guardados.end())
        for (const auto& [k, v] : it->second.items()) doc[k] = v;
      return doc;
    };
    // Saving replaces the stored document whole, without merging, and counts writes per name even
    // when the content is unchanged.
    d.salvar = [this](std::string_view nome, const json::Valor& doc) {
      guardados[std::string(nome)] = doc;
      ++gravacoes[std::string(nome)];
    };
    return d;
  }
};

inline std::vector<std::pair<std::string, std::filesystem::path>> fontes_view() {
  auto f = apoio::fontes_padrao();
  f.emplace_back("segoeui.ttf", apoio::dejavu / "DejaVuSans.ttf");
  f.emplace_back("segmdl2.ttf", "/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf");
  return f;
}

struct Sessao {
  apoio::PastaFontes pasta{"C:\\Windows", fontes_view()};
  std::shared_ptr<plataforma::simulada::RelogioVirtual> relogio =
      std::make_shared<plataforma::simulada::RelogioVirtual>();
  std::shared_ptr<JanelaFalsa> janela = std::make_shared<JanelaFalsa>();
  Documentos documentos;
  std::vector<std::string> comandos;
  int alternar_widget = 0, ajustes = 0, fechar = 0, arrastos = 0;
  std::vector<int> codigos_arrasto;
  std::vector<double> buscas;
  // Declared last, so this reference is released before the members that the callbacks write to.
  std::shared_ptr<modo_view::CelulaModoView> celula;

  plataforma::Sistema sistema() {
    plataforma::Sistema s;
    s.relogio = relogio;
    s.ambiente = pasta.ambiente;
    s.arquivos = pasta.arquivos;
    return s;
  }

  // Each call builds a new cell but keeps the counters, documents and window from before. The
  // scale goes only to escala_dpi; janela->escala is separate and must be set by the test if the
  // window should report it too.
  void abrir(std::optional<modo_view::EstadoTeste> teste = modo_view::EstadoTeste{}, double s = 1.0) {
    relogio->avancar(std::chrono::seconds(100));
    modo_view::AberturaView a;
    a.janela = janela;
    a.sistema = sistema();
    a.chamadas.comando_midia = [this](const std::string& t) { comandos.push_back(t); };
    a.chamadas.alternar_widget = [this] { ++alternar_widget; };
    a.chamadas.ajustes_mudaram = [this] { ++ajustes; };
    a.chamadas.fechar = [this] { ++fechar; };
    a.documentos = documentos.view();
    a.servicos.area_de_trabalho = [] { return modo_view::Retangulo{0, 0, 1920, 1040}; };
    a.servicos.arrastar_janela = [this](int c) { codigos_arrasto.push_back(c); };
    a.servicos.buscar_posicao = [this](double t) { buscas.push_back(t); };
    a.servicos.lancar = [](std::function<void()>) {};  // no lyrics search in tests
    a.escala_dpi = s;
    a.ganchos.teste = std::move(teste);
    celula = modo_view::criar_estado(std::move(a));
  }

  modo_view::EstadoModoView& e() { return *celula->emprestar_mut(); }  // tests only: the borrow ends at once
  // Fractions of a nanosecond are cut off; 0.25 advances the clock by 250000000 ns.
  void avancar(double segundos) { relogio->avancar(std::chrono::nanoseconds(static_cast<int64_t>(segundos * 1e9))); }
};

// Writes a picture for a person to look at (PRAVEX_PNG_VIEW names the folder).
inline void gravar_png(const std::string& nome, const ImagemRgba& imagem) {
  const char* pasta = std::getenv("PRAVEX_PNG_VIEW");
  // With the variable unset nothing is encoded or written, so ordinary runs leave no files.
  if (!pasta) return;
  std::filesystem::create_directories(pasta);
  const auto bytes = apoio::png(imagem);
  std::ofstream(std::filesystem::path(pasta) / (nome + ".png"), std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace apoio_view
