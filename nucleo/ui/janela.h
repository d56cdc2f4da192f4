#pragma once
// Decisions of the main window's chrome that do not depend on the toolkit:
// page titles, the selection indicator, the flash veil, the unread badge and
// the resize edges with their hit-test codes.
#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace ui::janela {

// Title-bar name of a page; anything but 0..3 (within 1e-6) is the settings page.
std::string_view titulo_pagina(double pagina);

// y of the sidebar selection indicator (the animation's target).
double posicao_indicador(double pagina);

// One 32 ms step of the flash veil: 0.3 → 0.2 → 0.1 → 0.05 → 0.
double passo_veu(double nivel);
inline constexpr double nivel_veu_troca = 0.3;

// Text of the unread badge; nothing when no badge exists (0 or negative).
std::optional<std::string> texto_selo(int nao_lidas);

// Size of an element whose size the markup leaves open: the larger of its
// minimum and its preferred size, the preferred one when the minimum is not
// a number.
double tamanho_implicito(double minimo, double preferido);

// The sidebar counts as narrow below 100 px.
bool menu_estreito(double largura_menu);

struct Retangulo {
  double x = 0, y = 0, largura = 0, altura = 0;
  bool contem(double px, double py) const { return px >= x && px < x + largura && py >= y && py < y + altura; }
};

// Which side of the window a resize edge grabs (the toolkit's edges).
enum Lado : unsigned { esquerda = 1, direita = 2, topo = 4, base = 8 };

enum class Cursor { horizontal, vertical, diagonal_principal, diagonal_secundaria };

struct Borda {
  int codigo;  // the Windows hit-test code the edge reports
  Retangulo area;
  Cursor cursor;
  unsigned lados;
};

// The eight resize edges of a window of logical size w x h, in code order 10..17.
std::array<Borda, 8> bordas(double w, double h);
// Sides that a hit-test code 10..17 grabs; nothing for any other code.
std::optional<unsigned> lados_do_codigo(int codigo);

}  // namespace ui::janela
