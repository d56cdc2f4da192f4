#pragma once
// The state of one View session and the services it runs on: the window's
// operations (Qt-free, so the renderer and the input handling are plain
// C++), the shell's four callbacks, the settings documents and the small
// system helpers. Everything here lives on the UI thread.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "nucleo/comum/canal.h"
#include "nucleo/comum/celula.h"
#include "nucleo/imagem/imagem_rgba.h"
#include "nucleo/json/escrita.h"
#include "nucleo/letra/fontes.h"
#include "nucleo/letra/layout.h"
#include "nucleo/letra/letra.h"
#include "nucleo/modo_view/busca_letra.h"
#include "nucleo/modo_view/capas.h"
#include "nucleo/modo_view/desenho.h"
#include "nucleo/pil/pil.h"
#include "nucleo/plataforma/sistema.h"
#include "nucleo/vu/captura.h"
#include "nucleo/widget/visualizador.h"

namespace controlador {
struct Controlador;
}

namespace modo_view {

using CelulaControlador = comum::Celula<controlador::Controlador>;

// Physical pixels.
struct Retangulo {
  int32_t esquerda = 0, topo = 0, direita = 0, baixo = 0;
};

// The highlight over the control under the pointer, in logical pixels.
struct Realce {
  float x = 0, y = 0, largura = 0, altura = 0, raio = 0;
  std::array<uint8_t, 4> cor{};  // R, G, B, A
  bool fechar = false;
  bool visivel = false;
  friend bool operator==(const Realce&, const Realce&) = default;
};

// What the View does to its window. Sizes and positions are physical pixels
// unless named logical.
class JanelaView {
 public:
  virtual ~JanelaView() = default;
  virtual bool minimizada() = 0;
  virtual double fator_escala() = 0;
  virtual std::pair<uint32_t, uint32_t> tamanho_fisico() = 0;
  virtual std::optional<std::pair<int32_t, int32_t>> posicao() = 0;
  virtual void mover(int32_t x, int32_t y) = 0;
  virtual void redimensionar(uint32_t largura, uint32_t altura) = 0;
  virtual void minimizar() = 0;
  // Layer 1..5, back to front.
  virtual void definir_camada(int indice, CamadaModoView camada) = 0;
  virtual void definir_realce(const Realce& realce) = 0;
  virtual void definir_cursor_mao(bool mao) = 0;
  virtual void definir_maximizada(bool maximizada) = 0;
  // The rendered window, RGBA; none when the toolkit cannot render one.
  virtual std::optional<ImagemRgba> capturar() = 0;
};

// The shell's four callbacks; (2) to (4) defer their work themselves.
struct ChamadasView {
  std::function<void(const std::string&)> comando_midia;  // (1) "anterior", "tocar", "proxima"
  std::function<void()> alternar_widget;                  // (2)
  std::function<void()> ajustes_mudaram;                  // (3)
  std::function<void()> fechar;                           // (4)
};

// The settings documents by file name ("modo-view.json", "letra.json",
// "widget.json"): loaded as their defaults with the file laid over them, and
// written whole.
struct DocumentosView {
  std::function<json::Valor(std::string_view nome)> carregar;
  std::function<void(std::string_view nome, const json::Valor& documento)> salvar;
};

// System helpers of the shell.
struct ServicosView {
  std::function<Retangulo()> area_de_trabalho;
  std::function<void(int codigo)> arrastar_janela;  // 2 caption, 10..17 edges
  // Seeks the media session; none stands for the controller's own seek.
  std::function<void(double segundos)> buscar_posicao;
  // Runs a body on a new thread (the lyrics worker); none: std::thread.
  std::function<void(std::function<void()>)> lancar;
};

inline constexpr std::string_view doc_modo_view = "modo-view.json";
inline constexpr std::string_view doc_letra = "letra.json";
inline constexpr std::string_view doc_widget = "widget.json";

// The media record of one frame.
struct RegistroMidia {
  std::string titulo, artista, app;
  std::vector<double> barras;
  double posicao = 0, duracao = 0;
  uint64_t capa_id = 0;
  double grave = 0;
  bool tocando = false;
};

// (title, artist, duration in whole seconds).
struct ChaveFaixa {
  std::string titulo, artista;
  int64_t duracao = 0;
  friend bool operator==(const ChaveFaixa&, const ChaveFaixa&) = default;
};

// What the test hooks put in place of the live media session.
struct EstadoTeste {
  std::string titulo, artista, app;
  bool tocando = false;
  double pos = 0, dur = 0, grave = 0;
  uint64_t capa_id = 0;
  std::vector<double> barras;
  std::vector<letra::LinhaLetra> linhas;
  std::shared_ptr<const std::vector<uint8_t>> capa;
  std::optional<std::string> captura;  // PNG path
  uint64_t depois_ms = 2500;
};

// Where the animated layers go (kind 2: none computed yet).
struct LayoutView {
  int64_t tipo = 2;
  int64_t letra_x = 0, letra_y = 0, letra_largura = 0, letra_altura = 0, letra_tamanho = 0;
  double centro_x = 0, centro_y = 0, raio = 0, lado_capa = 0, meio = 0;
  bool lado = false;
  friend bool operator==(const LayoutView&, const LayoutView&) = default;
};

struct DiscoCache {
  std::shared_ptr<const ImagemPil> capa;
  std::vector<uint8_t> mascara;
  ImagemPil sombra;
  size_t lado_sombra = 0;
};

struct EstadoModoView {
  // Links.
  std::shared_ptr<JanelaView> janela;
  std::shared_ptr<CelulaControlador> controlador;
  plataforma::Sistema sistema;
  ChamadasView chamadas;
  DocumentosView documentos;
  ServicosView servicos;
  std::shared_ptr<vu::EstadoCaptura> captura;
  std::unique_ptr<letra::CacheFontes> fontes;

  // Settings.
  std::optional<json::Valor> cfg_view;  // none before the first load
  json::Valor cfg_letra = json::Valor::object();
  json::Valor cfg_widget = json::Valor::object();

  // Geometry.
  double escala = 1.0;               // the window's scale factor
  double s = 1.0;                    // layout unit: the screen's DPI scale at open
  uint32_t largura = 0, altura = 0;  // size of the last rebuild
  bool maximizada = false;
  int32_t salvo_x = 0, salvo_y = 0;
  uint32_t salvo_largura = 0, salvo_altura = 0;

  // Layout flags.
  bool relayout = true;
  bool animar_proximo = false;
  bool painel_aberto = false;
  uint8_t aba = 0;

  // Pointer, physical pixels of the frame.
  bool dentro = false;
  double ponteiro_x = 0, ponteiro_y = 0;
  bool pressionado = false;
  double pressao_x = 0, pressao_y = 0;
  std::optional<double> prazo_soltura;
  bool arrasto_busca = false;
  double fracao_arrasto = 0;
  std::optional<double> ultimo_clique_titulo;

  // Frame media and track.
  RegistroMidia midia, midia_anterior;
  std::optional<ChaveFaixa> faixa, ultima_pedida;
  std::vector<letra::LinhaLetra> linhas;
  std::optional<comum::Receptor<RespostaLetra>> letra_pendente;
  uint64_t capa_guardada = 0;
  uint32_t cor_destaque = 0xFFFFFF;
  double quadro_anterior = 0;

  // Layout and background.
  LayoutView alvo, atual, inicio;  // inicio.tipo 2: no animation runs
  double inicio_animacao = 0;
  double fade_letra = 0;
  std::shared_ptr<const ImagemPil> fundo;
  double barra_x0 = 0, barra_x1 = 0;
  std::vector<AlvoPainel> alvos, alvos_painel;

  // Caches.
  CapasModoView capas;
  struct {
    int64_t matiz = -1;
    size_t lado = 0;
    std::shared_ptr<const ImagemPil> imagem;
  } mapa_matiz;
  std::map<size_t, std::shared_ptr<const DiscoCache>> discos;

  // Centre visual.
  std::array<double, 120> barras{};
  double rotacao = 0, flash = 0, flash_suave = 0, grave_medio = 0, nivel_grave = 0;
  std::vector<std::pair<double, double>> ondas;  // (age 0..1, strength 0..1)
  double ultima_batida = 0;
  double nivel_tocar = 0;
  bool ocioso_desenhado = false;

  // Lyric and progress layers.
  std::optional<std::string> chave_letra;
  std::optional<std::string> estilo_letra;
  std::vector<letra::PecaTexto> pecas_letra;
  std::optional<std::array<int64_t, 3>> chave_progresso;

  // Opening and test hooks.
  double aberto_em = 0;
  std::optional<EstadoTeste> teste;
  bool tempos = false;  // PRAVEX_VIEW_TEMPOS
  // Ends the process after the test capture; tests replace it.
  std::function<void(int)> sair;
};

using CelulaModoView = comum::Celula<EstadoModoView>;

// Seconds on the monotonic clock.
double agora(const EstadoModoView& e);

}  // namespace modo_view
