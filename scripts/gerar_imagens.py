#!/usr/bin/python3
"""Draws the pictures the program ships: the background art (1672 x 941, RGB),
the logo (512 x 512, RGBA) and the window icon (64 x 64, RGBA). The PNGs are
committed under ui/imagens/; run this again only to change them.

    /usr/bin/python3 scripts/gerar_imagens.py
"""
import math
import os

from PIL import Image, ImageChops, ImageDraw, ImageFilter

PASTA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "ui", "imagens")


def gradiente_diagonal(largura, altura, inicio, fim):
    """Linear gradient from the top-left corner to the bottom-right one."""
    faixa = Image.new("RGB", (256, 1))
    for i in range(256):
        t = i / 255
        faixa.putpixel((i, 0), tuple(round(a + (b - a) * t) for a, b in zip(inicio, fim)))
    lado = int(math.hypot(largura, altura)) + 2
    grande = faixa.resize((lado, lado), Image.BILINEAR).rotate(-45, resample=Image.BILINEAR)
    x = (lado - largura) // 2
    y = (lado - altura) // 2
    return grande.crop((x, y, x + largura, y + altura))


def brilho(tamanho, centro, raio, cor, forca):
    """A soft coloured glow as an additive RGB layer."""
    camada = Image.new("RGB", tamanho, (0, 0, 0))
    d = ImageDraw.Draw(camada)
    cx, cy = centro
    rx, ry = raio
    d.ellipse((cx - rx, cy - ry, cx + rx, cy + ry), fill=tuple(round(c * forca) for c in cor))
    return camada.filter(ImageFilter.GaussianBlur(max(rx, ry) * 0.45))


def arte_fundo():
    w, h = 1672, 941
    arte = Image.new("RGB", (w, h), (0x11, 0x10, 0x32))
    # Deep vertical shading: a touch lighter at the top.
    topo = Image.linear_gradient("L").resize((w, h)).point(lambda v: 255 - v)
    arte = Image.composite(Image.new("RGB", (w, h), (0x1a, 0x15, 0x45)), arte, topo.point(lambda v: v // 2))
    pequena = (w // 4, h // 4)
    glows = [
        ((0.82, 0.12), (0.30, 0.38), (0x6e, 0x4b, 0xff), 0.55),
        ((0.10, 0.92), (0.34, 0.40), (0x3d, 0x7b, 0xff), 0.40),
        ((0.52, 0.58), (0.26, 0.22), (0x8c, 0x52, 0xff), 0.22),
        ((0.97, 0.85), (0.20, 0.26), (0xc0, 0x4b, 0xd8), 0.25),
    ]
    for (fx, fy), (rx, ry), cor, forca in glows:
        camada = brilho(pequena, (fx * pequena[0], fy * pequena[1]), (rx * pequena[0], ry * pequena[1]), cor, forca)
        arte = ImageChops.add(arte, camada.resize((w, h), Image.BICUBIC))
    # Thin flowing lines, like a sound wave drawn across the window.
    linhas = Image.new("L", (w, h), 0)
    d = ImageDraw.Draw(linhas)
    for k in range(7):
        pontos = []
        for x in range(0, w + 8, 8):
            t = x / w
            y = h * (0.62 + 0.05 * k) + 46 * math.sin(t * 5.2 + k * 0.55) * (0.6 + 0.4 * math.sin(t * 2.1 + k))
            pontos.append((x, y))
        d.line(pontos, fill=26 - 3 * k, width=2)
    linhas = linhas.filter(ImageFilter.GaussianBlur(0.8))
    arte = Image.composite(Image.new("RGB", (w, h), (0xb8, 0xa8, 0xff)), arte, linhas)
    return arte


def logo(lado=512):
    escala = 4 if lado < 256 else 1
    n = lado * escala
    g = gradiente_diagonal(n, n, (0x3d, 0x7b, 0xff), (0x8c, 0x52, 0xff)).convert("RGBA")
    mascara = Image.new("L", (n, n), 0)
    ImageDraw.Draw(mascara).rounded_rectangle((0, 0, n - 1, n - 1), radius=round(n * 0.24), fill=255)
    fundo = Image.new("RGBA", (n, n), (0, 0, 0, 0))
    fundo.paste(g, (0, 0), mascara)
    # Five level bars, as on a meter.
    d = ImageDraw.Draw(fundo)
    alturas = [0.30, 0.52, 0.70, 0.46, 0.26]
    barra = n * 0.095
    passo = n * 0.145
    x0 = n / 2 - passo * 2 - barra / 2
    for i, a in enumerate(alturas):
        x = x0 + i * passo
        y_meio = n * 0.5
        meia = n * a / 2
        d.rounded_rectangle((x, y_meio - meia, x + barra, y_meio + meia), radius=barra / 2, fill=(255, 255, 255, 245))
    if escala > 1:
        fundo = fundo.resize((lado, lado), Image.LANCZOS)
    return fundo


def main():
    os.makedirs(PASTA, exist_ok=True)
    arte_fundo().save(os.path.join(PASTA, "arte_fundo.png"), optimize=True)
    logo(512).save(os.path.join(PASTA, "logo.png"), optimize=True)
    logo(64).save(os.path.join(PASTA, "icone_janela.png"), optimize=True)


if __name__ == "__main__":
    main()
