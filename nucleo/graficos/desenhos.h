#pragma once
// The main window's procedural pictures besides the volume controls: media
// buttons, slider knobs, the violet glow of cards, the sidebar card, the
// square button, the dashed placeholder of the home grid, the theme button's
// glow and the pill outline of the buttons.
#include <cstdint>
#include <optional>

#include "nucleo/graficos/tela.h"
#include "nucleo/graficos/tema.h"
#include "nucleo/imagem/imagem_rgba.h"

namespace graficos {

enum class BotaoMidia : uint8_t { anterior = 0, tocar = 1, pausar = 2, proxima = 3 };

struct Destaque {
  Rgb8 cor{};
  float forca = 0;  // 0..1
};

// tamanho x tamanho; play and pause are disc buttons, the others bare glyphs.
ImagemRgba desenhar_botao_midia(BotaoMidia tipo, uint32_t tamanho, Rgb8 cor, std::optional<Destaque> destaque);
ImagemRgba desenhar_puxador(uint32_t tamanho, bool aceso);

// The glow around a card of a x b with corner radius r, on a canvas of
// (a + 2m) x (b + 2m).
Tela desenhar_cartao(uint32_t a, uint32_t b, double r, uint32_t m, uint8_t tema);
// The glow with the card's own area removed.
ImagemRgba desenhar_cartao_mascarado(uint32_t a, uint32_t b, double r, uint32_t m, uint8_t tema);
// The sidebar's selection card for a card width (48 or 188): (q + 32) x 78.
ImagemRgba desenhar_cartao_lateral(uint32_t largura_cartao, uint8_t tema);
// 56 x 56.
ImagemRgba desenhar_botao_redondo(uint8_t tema, bool destaque);
// An empty home grid cell, variant 0 (idle) or 1 (the drop target).
ImagemRgba desenhar_moldura_tracejada(uint32_t largura, uint32_t altura, bool variante);
// 34 x 34 glow behind the theme button of the product theme.
ImagemRgba desenhar_brilho_tema();
// White capsule outline filling largura x altura (1..1600 x 1..200).
ImagemRgba desenhar_contorno_pilula(uint32_t largura, uint32_t altura);
// The same ring inside a rounded rectangle of corner radius `raio` (limited
// to half the shorter side, so the pill is the largest radius).
ImagemRgba desenhar_contorno_arredondado(uint32_t largura, uint32_t altura, double raio);
// Colour replaced by `cor`, alpha kept and scaled by the colour's own alpha
// (straight-alpha pixels in, straight-alpha pixels out).
ImagemRgba tingir(const ImagemRgba& imagem, Rgb8 cor, uint8_t alfa);

}  // namespace graficos
