#pragma once
// Anti-aliased coverage of round-capped pen strokes and of circles, composited
// white-over into a one-channel mask. Each pixel's coverage is the exact area
// of its square on the inner side of the nearest boundary, taken as straight
// (exact on a stroke's sides, within a few hundredths on its round caps), so
// short thick strokes cost their edge pixels and not a scan conversion each.
#include <cstddef>
#include <cstdint>
#include <span>

namespace widget::mascaras {

struct MascaraA8 {
  std::span<uint8_t> bytes;  // lado x lado, row after row
  size_t lado = 0;
};

// A line from (x0, y0) to (x1, y1) with round caps of pen width `largura`,
// painted with pen alpha `alfa` (0..255) over what the mask holds.
void tracar_linha(MascaraA8 m, double x0, double y0, double x1, double y1, double largura, uint8_t alfa);

// A circle of radius `raio` centred at (cx, cy), stroked with pen width `largura`.
void tracar_circulo(MascaraA8 m, double cx, double cy, double raio, double largura, uint8_t alfa);

// The area of the unit pixel square on the inner side of a straight boundary
// whose unit normal is (nx, ny), the pixel's centre lying `fora` outside it
// (negative: inside).
double area_meio_plano(double fora, double nx, double ny);

// The same for a boundary of the given curvature (1 / radius; positive when
// it bends towards the inner side, as a disc's edge does).
double area_curva(double fora, double nx, double ny, double curvatura);

}  // namespace widget::mascaras
