"""Measures the whole program from outside, through /proc, for two builds of
pravex side by side (an older one and this one), in three situations:

- the View mode open and playing (offscreen): share of one core and
  wake-ups per second, once over the main window's home page (whose media
  meter runs at the same time) and once over the equalizer page, which has
  no live content, so that the second figure is the View mode's own;
- shown on a page without live content (the equalizer, offscreen): wake-ups
  per second;
- shown on the home page with its live media meter on an X display (Xvfb,
  Qt's default scene graph, which without a graphics device the program
  replaces by the software one): share of one core, memory and threads;
- hidden in the tray for a minute (Xvfb with a stand-in tray): resident
  memory, threads and wake-ups per second, with Qt's default scene graph
  and with the software one (under which no GL driver is loaded).

    /usr/bin/python3 desempenho/programa_em_uso.py ANTES DEPOIS [--segundos N]

ANTES and DEPOIS are pravex executables built with CMAKE_BUILD_TYPE=Release.
A wake-up is a context switch of any of the process's threads (voluntary or
not), counted from /proc/PID/task/*/status. Each run has a data folder of
its own and the simulated machine."""

import argparse
import ctypes
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

TICKS = os.sysconf("SC_CLK_TCK")


def amostra(pid):
    """(cpu seconds, context switches, resident kB, threads) of the process now."""
    with open(f"/proc/{pid}/stat") as f:
        campos = f.read().rsplit(")", 1)[1].split()
    cpu = (int(campos[11]) + int(campos[12])) / TICKS
    trocas = 0
    tarefas = os.listdir(f"/proc/{pid}/task")
    for t in tarefas:
        try:
            with open(f"/proc/{pid}/task/{t}/status") as f:
                for linha in f:
                    if linha.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                        trocas += int(linha.split()[1])
        except FileNotFoundError:
            pass
    rss = 0
    with open(f"/proc/{pid}/status") as f:
        for linha in f:
            if linha.startswith("VmRSS:"):
                rss = int(linha.split()[1])
    return cpu, trocas, rss, len(tarefas)


def medir(comando, ambiente, aquecer, segundos):
    proc = subprocess.Popen(comando, env=ambiente, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        time.sleep(aquecer)
        if proc.poll() is not None:
            raise RuntimeError(f"{comando[0]} terminou com {proc.returncode}")
        c0, t0, _, _ = amostra(proc.pid)
        inicio = time.monotonic()
        time.sleep(segundos)
        c1, t1, rss, threads = amostra(proc.pid)
        dt = time.monotonic() - inicio
        return {"cpu": 100 * (c1 - c0) / dt, "acordadas": (t1 - t0) / dt, "rss": rss / 1024, "threads": threads}
    finally:
        proc.send_signal(signal.SIGTERM)
        try:
            proc.wait(5)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()


def pasta_de_dados():
    appdata = tempfile.mkdtemp(prefix="pravex-medida-")
    fontes = os.path.join(appdata, "PRAVEX", "maquina-simulada", "C", "Windows", "Fonts")
    os.makedirs(fontes)
    dejavu = "/usr/share/fonts/truetype/dejavu"
    for nome, origem in (("segoeui.ttf", "DejaVuSans.ttf"), ("segoeuib.ttf", "DejaVuSans-Bold.ttf")):
        os.symlink(os.path.join(dejavu, origem), os.path.join(fontes, nome))
    return appdata


def ambiente_base(appdata, plataforma):
    env = dict(os.environ)
    env.update({"APPDATA": appdata, "PRAVEX_MAQUINA": "simulada", "QT_QPA_PLATFORM": plataforma})
    env.setdefault("XDG_RUNTIME_DIR", appdata)
    return env


def view_tocando(programa, segundos, pagina=None):
    appdata = pasta_de_dados()
    estado = os.path.join(appdata, "estado.json")
    barras = [0.3 + 0.6 * ((k * 7) % 10) / 10 for k in range(60)]
    with open(estado, "w") as f:
        json.dump({"titulo": "Aurora boreal", "artista": "Banda", "tocando": True, "pos": 11, "dur": 240,
                   "grave": 0.4, "linhas": [[10, "Uma linha de letra que aparece palavra por palavra"]],
                   "barras": barras}, f)
    env = ambiente_base(appdata, "offscreen")
    env.update({"PRAVEX_TESTE": "1", "PRAVEX_VIEW_ESTADO": estado, "QT_QUICK_BACKEND": "software"})
    if pagina:
        env["PRAVEX_ABRIR"] = pagina
    try:
        return medir([programa], env, 4, segundos)
    finally:
        shutil.rmtree(appdata, ignore_errors=True)


def pagina_parada(programa, segundos):
    appdata = pasta_de_dados()
    env = ambiente_base(appdata, "offscreen")
    env.update({"PRAVEX_TESTE": "1", "PRAVEX_ABRIR": "3,0,0", "QT_QUICK_BACKEND": "software"})
    try:
        return medir([programa], env, 4, segundos)
    finally:
        shutil.rmtree(appdata, ignore_errors=True)


def inicio_x11(programa, segundos, bandeja):
    appdata = pasta_de_dados()
    env = ambiente_base(appdata, "xcb")
    env["DISPLAY"] = bandeja.tela
    try:
        return medir([programa], env, 5, segundos)
    finally:
        shutil.rmtree(appdata, ignore_errors=True)


class BandejaFalsa:
    """An X display with an owner of the tray selection, so that Qt offers a
    tray and --minimizado starts hidden in it. Nothing docks the icon."""

    def __init__(self, tela):
        self.tela = tela
        self.xvfb = subprocess.Popen(["Xvfb", tela, "-screen", "0", "1920x1080x24", "-nolisten", "tcp"],
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XDefaultRootWindow.restype = ctypes.c_ulong
        x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x11.XCreateSimpleWindow.restype = ctypes.c_ulong
        x11.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + [ctypes.c_int] * 2 + \
            [ctypes.c_uint] * 3 + [ctypes.c_ulong] * 2
        x11.XInternAtom.restype = ctypes.c_ulong
        x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        x11.XSetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong]
        x11.XFlush.argtypes = [ctypes.c_void_p]
        for _ in range(100):
            self.dpy = x11.XOpenDisplay(tela.encode())
            if self.dpy:
                break
            time.sleep(0.05)
        else:
            raise RuntimeError("o Xvfb não abriu")
        janela = x11.XCreateSimpleWindow(self.dpy, x11.XDefaultRootWindow(self.dpy), 0, 0, 1, 1, 0, 0, 0)
        x11.XSetSelectionOwner(self.dpy, x11.XInternAtom(self.dpy, b"_NET_SYSTEM_TRAY_S0", 0), janela, 0)
        x11.XFlush(self.dpy)
        self.x11 = x11

    def fechar(self):
        self.xvfb.terminate()
        self.xvfb.wait()


def oculto_na_bandeja(programa, segundos, bandeja, backend=None):
    appdata = pasta_de_dados()
    env = ambiente_base(appdata, "xcb")
    env["DISPLAY"] = bandeja.tela
    if backend:
        env["QT_QUICK_BACKEND"] = backend
    try:
        return medir([programa, "--minimizado"], env, 8, segundos)
    finally:
        shutil.rmtree(appdata, ignore_errors=True)


def main():
    a = argparse.ArgumentParser()
    a.add_argument("antes")
    a.add_argument("depois")
    a.add_argument("--segundos", type=float, default=10)
    a.add_argument("--segundos-oculto", type=float, default=60)
    args = a.parse_args()
    bandeja = BandejaFalsa(":71")
    try:
        casos = [
            ("Modo View tocando", lambda p: view_tocando(p, args.segundos), ("cpu", "acordadas")),
            ("Modo View, janela parada", lambda p: view_tocando(p, args.segundos, "3,0,0"), ("cpu", "acordadas")),
            ("página sem medidores", lambda p: pagina_parada(p, args.segundos), ("cpu", "acordadas")),
            ("Início em X11", lambda p: inicio_x11(p, args.segundos, bandeja),
             ("cpu", "acordadas", "rss", "threads")),
            ("oculto na bandeja", lambda p: oculto_na_bandeja(p, args.segundos_oculto, bandeja),
             ("cpu", "acordadas", "rss", "threads")),
            ("oculto, cena em software", lambda p: oculto_na_bandeja(p, args.segundos_oculto, bandeja, "software"),
             ("cpu", "acordadas", "rss", "threads")),
        ]
        unidades = {"cpu": "% de um núcleo", "acordadas": "acordadas/s", "rss": "MB residentes", "threads": "threads"}
        print(f"{'situação':26} {'medida':18} {'antes':>10} {'depois':>10}")
        for nome, f, medidas in casos:
            antes, depois = f(args.antes), f(args.depois)
            for m in medidas:
                print(f"{nome:26} {unidades[m]:18} {antes[m]:10.1f} {depois[m]:10.1f}")
            sys.stdout.flush()
    finally:
        bandeja.fechar()


main()
