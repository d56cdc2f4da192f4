#pragma once
// Drawing primitives of the View mode's software frame: coverage masks,
// painting through them with the byte blend (rounded division by 255), discs,
// bordered rounded rectangles, crops, glows, window layers, the hit test and
// reading settings. Pictures are 4-channel ImagemPil; only R, G and B are
// blended, alpha is never read or changed by the painters. Colours are 24-bit
// words 0xBBGGRR (red in the low byte).
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/json/escrita.h"
#include "nucleo/pil/pil.h"

namespace modo_view {

// One image layer of the View window, in logical pixels. The picture is the
// renderer's own RGBA frame, handed over without a copy; the window shows it
// opaque (alpha is not read). An empty layer (no image, zeros, not visible)
// hides its slot.
struct CamadaModoView {
  std::shared_ptr<const ImagemPil> imagem;
  float largura = 0;
  float altura = 0;
  float x = 0;
  float y = 0;
  bool visivel = false;
};

inline constexpr uint8_t sem_alvo = 255;

// One hit-test entry; the rectangle is in physical pixels of the frame.
struct AlvoPainel {
  uint8_t codigo = sem_alvo;
  uint8_t aba = 0;
  int64_t passo = 0;
  std::string opcao;
  double x0 = 0;
  double y0 = 0;
  double x1 = 0;
  double y1 = 0;
  friend bool operator==(const AlvoPainel&, const AlvoPainel&) = default;
};

// Anti-aliased coverage (0..255, w x h bytes) of a rounded rectangle inset by
// `recuo` on every side; the radius is clamped to 0..half the inner side.
std::vector<uint8_t> retangulo_arredondado(uint32_t largura, uint32_t altura, double raio, double recuo);

// Blends R, G, B of n RGBA pixels of `destino` towards `origem`'s by one
// weight each, as pintar_mascara does; alpha is kept and a weight of 0
// leaves its pixel as it was.
void misturar_linha(uint8_t* destino, const uint8_t* origem, const uint8_t* pesos, size_t n);

// misturar_linha by `pesos1` and then by `pesos2`, reading and writing each
// pixel once.
void misturar_linha_duas(uint8_t* destino, const uint8_t* origem, const uint8_t* pesos1, const uint8_t* pesos2,
                         size_t n);

// Blends R, G, B of the picture towards `cor` by each mask byte, the mask's
// top-left at (x, y); clipped to the picture.
void pintar_mascara(ImagemPil& imagem, std::span<const uint8_t> mascara, size_t mw, size_t mh, int64_t x, int64_t y,
                    uint32_t cor);

// As pintar_mascara, towards the source picture's pixel under each mask byte
// (the mask has the source's size; the source's alpha is ignored).
void colar_imagem(ImagemPil& imagem, const ImagemPil& origem, std::span<const uint8_t> mascara, int64_t x, int64_t y);

// Filled anti-aliased disc, its coverage scaled by `alfa`.
void circulo(ImagemPil& imagem, double cx, double cy, double raio, uint32_t cor, uint8_t alfa);

// Filled rounded rectangle; bit 0 of `borda` asks for a one-pixel ring in the
// colour held in its bits 8..31.
void retangulo_com_borda(ImagemPil& imagem, double x0, double y0, double x1, double y1, double raio,
                         uint32_t preenchimento, uint32_t borda);

// A w x h copy of the rectangle at (x, y); parts outside the picture are
// opaque black. `depois_da_linha`, when given, is handed each row (its first
// byte and its index) as soon as it is copied, while it is still in cache.
ImagemPil recortar(const ImagemPil& imagem, int64_t x, int64_t y, size_t largura, size_t altura,
                   const std::function<void(uint8_t*, size_t)>& depois_da_linha = {});

// Shrink by k, blur, enlarge to the target size: a cheap soft glow of a
// one-channel picture.
ImagemPil brilho_desfocado(const ImagemPil& mascara, size_t k, double raio, size_t largura, size_t altura);

// The picture as an opaque window layer, its size and place divided by the
// window's scale factor. The picture moves into the layer as it is.
CamadaModoView publicar_imagem(ImagemPil imagem, double x, double y, double escala);

// First entry in list order that is a target and holds the point, bounds
// included; code 255 when none.
AlvoPainel achar_alvo(std::span<const AlvoPainel> alvos, double x, double y);

// A settings document's number (0 when missing or not a number) and text
// (empty when missing or not a string).
double numero_config(const json::Valor& documento, std::string_view chave);
std::string texto_config(const json::Valor& documento, std::string_view chave);

}  // namespace modo_view
