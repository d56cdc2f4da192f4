"""Start-up time of two builds of pravex side by side (an older one and this
one), against the toolkit's floor: an empty Qt Quick window of the main
window's size (janela_vazia, built beside the program).

    /usr/bin/python3 desempenho/partida.py ANTES DEPOIS [--rodadas N]

What is timed is exec -> first frame swapped: the script notes the monotonic
clock just before it starts the program, and a library preloaded into it
(libprimeiro_quadro.so, built beside the program) notes the same clock when
the first of the program's windows swaps its first frame. Neither build
needs to know of the measure, so any older build can be ANTES.

Rows: on an X display (Xvfb with openbox managing it) and offscreen; each
on the simulated machine (PRAVEX_MAQUINA=simulada) and on the real services
with no sound server and no session bus. Each round starts the reference,
ANTES and DEPOIS one after the other, in an order that turns each round,
each with a data folder of its own; the table gives the median over the
rounds and the spread between quartiles. The machine is shared, so only
figures of one run count against each other."""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from programa_em_uso import TelaX, pasta_de_dados  # noqa: E402


def primeiro_quadro(comando, env, arquivo, espera=15.0):
    """Milliseconds from exec to the first frame, or None when none came."""
    if os.path.exists(arquivo):
        os.unlink(arquivo)
    env = dict(env)
    env["PRIMEIRO_QUADRO_ARQUIVO"] = arquivo
    t0 = time.monotonic_ns()
    proc = subprocess.Popen(comando, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        limite = time.monotonic() + espera
        while time.monotonic() < limite:
            if os.path.exists(arquivo):
                with open(arquivo) as f:
                    for linha in f:
                        pid, ns = linha.split()
                        if int(pid) == proc.pid:
                            return (int(ns) - t0) / 1e6
            if proc.poll() is not None:
                return None
            time.sleep(0.002)
        return None
    finally:
        proc.kill()
        proc.wait()


def tem_placa_grafica():
    """As the program decides: without a DRM node or NVIDIA's device it takes
    Qt's software scene graph, and so does the reference here."""
    if os.path.exists("/dev/nvidiactl"):
        return True
    try:
        return any(n.startswith(("card", "renderD")) for n in os.listdir("/dev/dri"))
    except OSError:
        return False


def ambiente(appdata, plataforma, maquina, tela=None):
    env = {k: v for k, v in os.environ.items()
           if not k.startswith(("PRAVEX_", "QT_", "DBUS_", "PULSE_", "WAYLAND_")) and k not in ("DISPLAY",)}
    env.update({"APPDATA": appdata, "XDG_RUNTIME_DIR": appdata, "QT_QPA_PLATFORM": plataforma,
                "LD_PRELOAD": SONDA})
    if maquina == "simulada":
        env["PRAVEX_MAQUINA"] = "simulada"
    else:
        # The real services with nothing to find: no sound server, no bus.
        env["PULSE_SERVER"] = os.path.join(appdata, "sem-servidor")
        env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + os.path.join(appdata, "sem-barramento")
    if not tem_placa_grafica():
        env["QT_QUICK_BACKEND"] = "software"
    if tela:
        env["DISPLAY"] = tela
    return env


def linha(rotulo, tempos):
    validos = [t for t in tempos if t is not None]
    if not validos:
        return f"  {rotulo:<12} sem quadro"
    q = statistics.quantiles(validos, n=4) if len(validos) > 1 else [validos[0]] * 3
    falhas = len(tempos) - len(validos)
    extra = f"  ({falhas} sem quadro)" if falhas else ""
    return f"  {rotulo:<12} {statistics.median(validos):7.1f} ms   (quartis {q[0]:.1f}–{q[2]:.1f}){extra}"


def medir_linha(programas, rodadas, plataforma, maquina, tela=None):
    tempos = {nome: [] for nome, _ in programas}
    arquivo = os.path.join(tempfile.gettempdir(), f"primeiro-quadro-{os.getpid()}")
    for r in range(rodadas):
        ordem = programas[r % len(programas):] + programas[:r % len(programas)]
        for nome, exe in ordem:
            appdata = pasta_de_dados()
            try:
                tempos[nome].append(primeiro_quadro([exe], ambiente(appdata, plataforma, maquina, tela), arquivo))
            finally:
                shutil.rmtree(appdata, ignore_errors=True)
    if os.path.exists(arquivo):
        os.unlink(arquivo)
    return tempos


def main():
    global SONDA
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("antes")
    ap.add_argument("depois")
    ap.add_argument("--rodadas", type=int, default=10)
    ap.add_argument("--referencia", help="the empty window (default: janela_vazia beside DEPOIS)")
    ap.add_argument("--sonda", help="the first-frame library (default: libprimeiro_quadro.so beside DEPOIS)")
    ap.add_argument("--so", choices=("x11", "offscreen"), help="one display only")
    a = ap.parse_args()
    pasta = os.path.dirname(os.path.abspath(a.depois))
    referencia = a.referencia or os.path.join(pasta, "janela_vazia")
    SONDA = os.path.abspath(a.sonda or os.path.join(pasta, "libprimeiro_quadro.so"))
    programas = [("vazia", referencia), ("ANTES", os.path.abspath(a.antes)), ("DEPOIS", os.path.abspath(a.depois))]
    for _, exe in programas:
        if not os.access(exe, os.X_OK):
            sys.exit(f"não executável: {exe}")
    print(f"exec -> primeiro quadro, mediana de {a.rodadas} rodadas")
    telas = [a.so] if a.so else ["x11", "offscreen"]
    for tela in telas:
        x = TelaX() if tela == "x11" else None
        try:
            for maquina in ("simulada", "real"):
                titulo = "X11 (Xvfb + openbox)" if x else "offscreen"
                print(f"{titulo}, máquina {maquina}:", flush=True)
                tempos = medir_linha(programas, a.rodadas, "xcb" if x else "offscreen", maquina, x.tela if x else None)
                for nome, _ in programas:
                    print(linha(nome, tempos[nome]), flush=True)
        finally:
            if x:
                x.fechar()


SONDA = None

if __name__ == "__main__":
    main()
