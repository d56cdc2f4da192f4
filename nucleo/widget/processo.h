#pragma once
// The widget process's state record, the handlers of the host's messages,
// the frame step, placement and presentation. Qt-free: the window itself
// (and the desktop around it) is reached through `PlataformaJanela`, which
// the widget process implements over Qt and tests replace with a fake.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "nucleo/comum/canal.h"
#include "nucleo/plataforma/relogio.h"
#include "nucleo/widget/janela_layout.h"
#include "nucleo/widget/modelo.h"
#include "nucleo/widget/motor.h"
#include "nucleo/widget/perf.h"
#include "nucleo/widget/pipe.h"

namespace widget::janela {

struct JanelaWidget;

struct Ponto {
  int32_t x = 0;
  int32_t y = 0;
  friend bool operator==(const Ponto&, const Ponto&) = default;
};

struct AreaTrabalho {
  int64_t esquerda = 0, topo = 0, direita = 0, base = 0;
};

// Memory a platform offers for the window bitmap: the display server reads
// a frame from it in place, with no copy of each frame on its way there.
class MemoriaBitmap {
 public:
  virtual ~MemoriaBitmap() = default;
  // Null when it has none of that size; the bitmap then takes ordinary memory.
  virtual uint8_t* reservar(size_t bytes) = 0;
  // False when p is not its own.
  virtual bool soltar(uint8_t* p) = 0;
};

// The bitmap's allocator: the platform's memory when it has some, else
// ordinary memory.
struct AlocadorBitmap {
  using value_type = uint8_t;
  template <class>
  struct rebind {
    using other = AlocadorBitmap;
  };
  // A bitmap made anew for another platform takes that platform's memory.
  using propagate_on_container_copy_assignment = std::true_type;
  using propagate_on_container_move_assignment = std::true_type;
  using propagate_on_container_swap = std::true_type;
  MemoriaBitmap* memoria = nullptr;
  uint8_t* allocate(size_t n) {
    if (uint8_t* p = memoria ? memoria->reservar(n) : nullptr) return p;
    return std::allocator<uint8_t>{}.allocate(n);
  }
  void deallocate(uint8_t* p, size_t n) {
    if (!memoria || !memoria->soltar(p)) std::allocator<uint8_t>{}.deallocate(p, n);
  }
  friend bool operator==(const AlocadorBitmap&, const AlocadorBitmap&) = default;
};
using BitmapJanela = std::vector<uint8_t, AlocadorBitmap>;

class PlataformaJanela {
 public:
  virtual ~PlataformaJanela() = default;
  struct Ponteiro {
    Ponto ponto;
    bool esq = false;
    bool dir = false;
  };
  virtual Ponteiro ponteiro() = 0;
  // The widget's own window is the topmost window at the point.
  virtual bool propria_em(Ponto p) = 0;
  // Some other window (not the desktop) lies over the point.
  virtual bool outra_janela_em(Ponto p) = 0;
  // Work area of the monitor nearest the point.
  virtual AreaTrabalho area_trabalho(Ponto p) = 0;
  virtual double dpi() = 0;
  virtual Ponto tamanho_tela() = 0;
  // Shows the bitmap (premultiplied B, G, R, A rows of `largura` pixels) at
  // (esquerda, topo) with the window opacity; false when it could not. The
  // bitmap is the frame loop's own, kept alive and changed only by the next
  // frame on the same thread: the window may show it without a copy.
  virtual bool atualizar(std::span<const uint8_t> bitmap, int64_t largura, int64_t altura, int32_t esquerda,
                         int32_t topo, uint8_t opacidade, std::optional<perf::Regiao> sujo) = 0;
  // Where the bitmap's memory comes from; none: ordinary memory. It
  // outlives the bitmap.
  virtual MemoriaBitmap* memoria_bitmap() { return nullptr; }
  virtual void fixar_dono(bool em_cima) = 0;
  virtual void deixar_passar_cliques(bool travado) = 0;
  virtual void menu_contexto(JanelaWidget& j, Ponto p) = 0;
};

struct QuadroApresentado {
  int64_t largura = 0, altura = 0, ancora_x = 0, ancora_y = 0, esquerda = 0, topo = 0;
  uint64_t capa_id = 0;
  uint8_t opacidade = 0;
  friend bool operator==(const QuadroApresentado&, const QuadroApresentado&) = default;
};

struct CamadaAnterior {
  int64_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  std::string id;
  friend bool operator==(const CamadaAnterior&, const CamadaAnterior&) = default;
};

// One item of the app-message queue: a message, or the end of input.
struct FimEntrada {};
using ItemFila = std::variant<widget::MensagemWidget, FimEntrada>;

struct JanelaWidget {
  modelo::ConfigWidget config = modelo::padrao_config_widget();
  std::optional<QuadroApresentado> quadro_apresentado;
  bool dono_aplicado = false;
  std::optional<LayoutWidget> layout;
  comum::Receptor<ItemFila> fila_app;
  modelo::EstiloLetra estilo = modelo::padrao_estilo_letra();
  std::vector<std::string> fontes;
  motor::EstadoRender motor = perf::novo_estado_render();
  motor::EstadoWidget est;
  plataforma::Instante ultimo_est;
  plataforma::Instante inicio;
  std::map<std::string, CamadaAnterior, std::less<>> camadas_anteriores;
  // The last frame's visual was the only layer over its square: the next one
  // may go straight into the bitmap (quadro).
  bool visual_sozinho = false;
  double ultimo_teste_cobertura = 0, ultimo_ajuste = 0, ultimo_quadro = 0, custo_medio = 0;
  int64_t ultimo_ritmo = 0;
  uint64_t quadros_contados = 0;
  double ultimo_relatorio = 0;
  bool arrastando = false;
  Ponto ponto_arrasto;
  Ponto teste_ponto;
  uint8_t teste_esq = 2;
  bool teste_dir = false;
  bool esq_antes = false, dir_antes = false;
  bool encoberto = false;
  bool configurado = false;
  bool perf_ligado = false;
  // The premultiplied window bitmap that presentations update in place,
  // in the platform's memory when it offers some.
  BitmapJanela bitmap;
  int64_t bitmap_largura = 0, bitmap_altura = 0;
  // The composed frame (or its dirty region), its buffer kept across frames.
  ImagemPil composto;

  // Services: the clock, the writer to the host, the log line writer, the
  // timing report writer, the window, and the PX_TESTE lookup.
  std::shared_ptr<plataforma::Relogio> relogio;
  std::function<void(const json::Valor&)> enviar;
  std::function<void(std::string_view)> escrever_erro;
  PlataformaJanela* plataforma = nullptr;
  std::function<bool()> modo_teste;
};

// The name the shell's side knows the record by.
using EstadoJanelaWidget = JanelaWidget;

// A record with the start values; `inicio` and `ultimo_est` are now.
JanelaWidget nova_janela(std::shared_ptr<plataforma::Relogio> relogio, comum::Receptor<ItemFila> fila);

// "HH:MM:SSZ message\n" (UTC) through escrever_erro.
void registrar(JanelaWidget& j, std::string_view texto);
std::string linha_registro(int64_t ticks_desde_1601, std::string_view texto);

// Drains the queue; true when the process must quit (end of input, or a
// "sair" once the batch is handled).
bool drenar_fila(JanelaWidget& j);
void tratar_mensagem(JanelaWidget& j, const json::Valor& m, std::string_view payload);

// One frame; the delay in milliseconds until the next.
uint32_t quadro(JanelaWidget& j);
void enviar_ritmo(JanelaWidget& j, int64_t ms);
void posicionar(JanelaWidget& j);
void enviar_posicao(JanelaWidget& j);
void fixar_dono(JanelaWidget& j);

// Straight RGBA (the whole picture, or its `recorte`) into premultiplied
// B, G, R, A at (coluna, linha) of a bitmap `largura` pixels wide.
void copiar_para_dib(std::span<uint8_t> bitmap, int64_t largura, const ImagemPil& imagem, int64_t coluna, int64_t linha,
                     std::optional<pil::Recorte> recorte = std::nullopt);
// A visual's rows into the bitmap as copiar_para_dib puts a picture there,
// each row's part outside the bitmap left out.
motor::LinhasDiretas linhas_no_bitmap(JanelaWidget& j);
// The composed frame (or its dirty region) into the bitmap, then to the window.
bool apresentar(JanelaWidget& j, const ImagemPil& imagem, int32_t esquerda, int32_t topo, uint8_t opacidade,
                std::optional<perf::Regiao> sujo);
// The frame's layers into the bitmap over the region (the whole frame
// without one), then to the window: the same bytes as composing them with
// perf::compor_final and presenting that. With `visual_no_bitmap` the
// visual's pixels are in the bitmap already (drawn there row by row).
bool apresentar_camadas(JanelaWidget& j, const std::vector<motor::CamadaWidget>& camadas, const LayoutWidget& l,
                        int32_t esquerda, int32_t topo, uint8_t opacidade, std::optional<perf::Regiao> sujo,
                        bool visual_no_bitmap = false);

}  // namespace widget::janela
