"""Times the frame's raster operations in Pillow on the same inputs as
bench_pil and, given the path of bench_pil, runs it too and prints the
ratios side by side.

    /usr/bin/python3 desempenho/pil_lado_a_lado.py [build/rapido/desempenho/bench_pil]

Run with Debian's /usr/bin/python3 (python3-pil). Build bench_pil with
optimisations (CMAKE_BUILD_TYPE=Release, no sanitizers) for fair numbers.
Pillow premultiplies RGBA before resampling; the RGBA resizes here use its
RGBX mode, which filters all four channels as the code under test does."""

import json
import subprocess
import sys
import timeit

from PIL import Image, ImageFilter


def entrada(w, h, c):
    n = w * h * c
    return bytes(((i * 31 + (i >> 7) * 17) & 255) for i in range(n))


def casos():
    mascara = Image.frombytes("L", (398, 398), entrada(398, 398, 1))
    mapa = Image.frombytes("RGBX", (48, 48), entrada(48, 48, 4))
    capa = Image.frombytes("RGBX", (1000, 1000), entrada(1000, 1000, 4))
    girar = Image.frombytes("RGBA", (340, 340), entrada(340, 340, 4))
    fundo = Image.frombytes("RGBA", (782, 398), entrada(782, 398, 4))
    camada = fundo.copy()
    return {
        "BM_BrilhoDesfocado": lambda: mascara.reduce(8)
        .filter(ImageFilter.GaussianBlur(2.0))
        .resize((398, 398), Image.BILINEAR),
        "BM_Desfocar": lambda: mascara.filter(ImageFilter.GaussianBlur(2.0)),
        "BM_MapaDeCoresAmpliado": lambda: mapa.resize((398, 398), Image.BILINEAR),
        "BM_CapaReduzida": lambda: capa.resize((170, 170), Image.BILINEAR),
        "BM_CapaGirada": lambda: girar.rotate(17.3, Image.BILINEAR),
        "BM_Composicao": lambda: Image.alpha_composite(fundo, camada),
    }


def tempo_pillow(f):
    # Best of 5 rounds, in microseconds per call.
    n = 1
    while timeit.timeit(f, number=n) < 0.2:
        n *= 2
    return min(timeit.repeat(f, number=n, repeat=5)) / n * 1e6


def tempos_bench(caminho):
    saida = subprocess.run(
        [caminho, "--benchmark_format=json", "--benchmark_min_time=0.3"],
        check=True,
        capture_output=True,
        text=True,
    ).stdout
    tempos = {}
    for b in json.loads(saida)["benchmarks"]:
        escala = {"ns": 1e-3, "us": 1.0, "ms": 1e3}[b["time_unit"]]
        tempos[b["name"]] = b["real_time"] * escala
    return tempos


def main():
    nossos = tempos_bench(sys.argv[1]) if len(sys.argv) > 1 else {}
    print(f"{'operação':28} {'Pillow µs':>11} {'nosso µs':>11} {'Pillow/nosso':>13}")
    for nome, f in casos().items():
        p = tempo_pillow(f)
        n = nossos.get(nome)
        if n is None:
            print(f"{nome:28} {p:11.1f} {'-':>11} {'-':>13}")
        else:
            print(f"{nome:28} {p:11.1f} {n:11.1f} {p / n:13.2f}")


main()
