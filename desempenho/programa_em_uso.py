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
  and with the software one (under which no GL driver is loaded); and
  hidden with the phone bridge on and idle (a trusted phone that never
  comes), which is the bridge's own cost next to the plain hidden row;
- on a real PulseAudio server of its own (null sinks, pacat players):
  hidden in the tray, shown on a page without meters, and on the
  Aplicativos page with 3, 10 and 50 streams playing, beside pavucontrol's
  playback tab on the same server, each shown on an X display of its own
  (Qt's xcb platform, whose backing store the software renderer flushes to
  the X server each frame) over the same seconds:
  share of one core, wake-ups per second and the peak-detect streams each
  holds open, as the server lists them (--por-thread: and which threads
  wake); and hidden with a media player playing on a private session bus
  as well (the tests' MPRIS player), and the same over a private PipeWire
  (pipewire, wireplumber and pipewire-pulse, as the tests start them);
- the desktop widget's own process while a track plays, offscreen and on
  an X display (Xvfb with openbox managing it, one display per build, so
  that its frames reach an X server as on a desktop): share of one core and
  wake-ups per second.

    /usr/bin/python3 desempenho/programa_em_uso.py ANTES DEPOIS [--segundos N]

ANTES and DEPOIS are pravex executables built with CMAKE_BUILD_TYPE=Release.
The offscreen rows run both at the same time and give the median of
--rodadas rounds (3 unless told): measured one after the other, the same
build moves by a point or two on a shared machine. The X display rows,
which share one display and tray (and the bridge's fixed ports), run one
build after the other, --rodadas times too.
A wake-up is a context switch of any of the process's threads (voluntary or
not), counted from /proc/PID/task/*/status. Each run has a data folder of
its own and the simulated machine."""

import argparse
import ctypes
import itertools
import json
import os
import shutil
import signal
import statistics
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


def terminar(procs):
    for p in procs:
        p.send_signal(signal.SIGTERM)
    for p in procs:
        try:
            p.wait(5)
        except subprocess.TimeoutExpired:
            p.kill()
            p.wait()


def trocas_por_thread(pid):
    """{thread id: (name, context switches)} of the process now."""
    r = {}
    for t in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{t}/comm") as f:
                nome = f.read().strip()
            with open(f"/proc/{pid}/task/{t}/status") as f:
                n = sum(int(l.split()[1]) for l in f
                        if l.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")))
            r[t] = (nome, n)
        except FileNotFoundError:
            pass
    return r


POR_THREAD = False


def relatar_por_thread(comando, antes, depois, dt):
    """The wake-ups per second of each thread that woke, to stderr: which
    thread a process's wake-ups come from."""
    linhas = []
    for t, (nome, n) in depois.items():
        taxa = (n - antes.get(t, (nome, n))[1]) / dt
        if taxa >= 0.05:
            linhas.append((taxa, t, nome))
    print(f"  {comando}:", ", ".join(f"{nome}[{t}] {taxa:.2f}/s" for taxa, t, nome in sorted(linhas, reverse=True)),
          file=sys.stderr)


def medir_juntos(execucoes, aquecer, segundos, extra=None, medido=None):
    """Runs (command, environment) pairs at the same time and measures them over
    the same seconds: on a shared machine whose speed drifts from minute to
    minute, builds measured one after the other differ by more than the change
    being measured. `medido` gives the process id to measure from each started
    process (itself unless told); `extra` adds measures of its own per process."""
    procs = [subprocess.Popen(c, env=e, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL) for c, e in execucoes]
    try:
        time.sleep(aquecer)
        for (c, _), p in zip(execucoes, procs):
            if p.poll() is not None:
                raise RuntimeError(f"{c[0]} terminou com {p.returncode}")
        pids = [medido(p.pid) if medido else p.pid for p in procs]
        a0 = [amostra(pid) for pid in pids]
        t0 = [trocas_por_thread(pid) for pid in pids] if POR_THREAD else []
        inicio = time.monotonic()
        time.sleep(segundos)
        a1 = [amostra(pid) for pid in pids]
        dt = time.monotonic() - inicio
        for (c, _), pid, x0 in zip(execucoes, pids, t0):
            relatar_por_thread(c[0], x0, trocas_por_thread(pid), dt)
        r = [{"cpu": 100 * (x1[0] - x0[0]) / dt, "acordadas": (x1[1] - x0[1]) / dt, "rss": x1[2] / 1024,
              "threads": x1[3]} for x0, x1 in zip(a0, a1)]
        if extra:
            for m, p in zip(r, procs):
                m.update(extra(p.pid))
        return r
    finally:
        terminar(procs)


def medianas(rodadas):
    """The median of each measure over rounds of results."""
    return {m: statistics.median(r[m] for r in rodadas) for m in rodadas[0]}


def medir(comando, ambiente, aquecer, segundos):
    return medir_juntos([(comando, ambiente)], aquecer, segundos)[0]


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


def ambiente_view(appdata, pagina=None):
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
    return env


def ambiente_pagina_parada(appdata):
    env = ambiente_base(appdata, "offscreen")
    env.update({"PRAVEX_TESTE": "1", "PRAVEX_ABRIR": "3,0,0", "QT_QUICK_BACKEND": "software"})
    return env


def lado_a_lado(programas, ambiente, segundos, rodadas, argumentos=(), aquecer=5, servidores=None, **opcoes):
    """Both builds at once, each in a data folder of its own, `rodadas` times;
    the median of each measure per build. `opcoes` go to medir_juntos. With
    `servidores` (one process a build, its X server), each build's row also
    has that process's share of one core ("servidor"); its seconds span the
    warm-up too, so only the difference between the builds' rows is read
    from them."""
    resultados = [[] for _ in programas]
    for _ in range(rodadas):
        pastas = [pasta_de_dados() for _ in programas]
        try:
            x0 = [amostra(s)[0] for s in servidores or []]
            inicio = time.monotonic()
            medidas = medir_juntos([([p, *argumentos], ambiente(d)) for p, d in zip(programas, pastas)], aquecer,
                                   segundos, **opcoes)
            dt = time.monotonic() - inicio
            for m, s, x in zip(medidas, servidores or [], x0):
                m["servidor"] = 100 * (amostra(s)[0] - x) / dt
        finally:
            for d in pastas:
                shutil.rmtree(d, ignore_errors=True)
        for r, m in zip(resultados, medidas):
            r.append(m)
    return [medianas(r) for r in resultados]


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


def ponte_ligada(appdata):
    """config.json with the bridge on and one trusted phone, so that it
    serves for as long as the program runs; the phone never comes."""
    pasta = os.path.join(appdata, "PRAVEX")
    os.makedirs(pasta, exist_ok=True)
    with open(os.path.join(pasta, "config.json"), "w") as f:
        json.dump({"mobile": True, "mobile_confiaveis": [{"id": "medida", "hash": "0" * 64, "nome": "Celular"}]}, f)


def oculto_na_bandeja(programa, segundos, bandeja, backend=None, ponte=False):
    appdata = pasta_de_dados()
    env = ambiente_base(appdata, "xcb")
    env["DISPLAY"] = bandeja.tela
    if backend:
        env["QT_QUICK_BACKEND"] = backend
    if ponte:
        ponte_ligada(appdata)
    try:
        return medir([programa, "--minimizado"], env, 8, segundos)
    finally:
        shutil.rmtree(appdata, ignore_errors=True)


class TelaX:
    """Xvfb with openbox managing it: the program's window then goes through
    a window manager, as on a desktop."""

    def __init__(self):
        # Xvfb picks a free display itself and writes its number: a guessed
        # one could be another session's.
        leitura, escrita = os.pipe()
        self.xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(escrita), "-screen", "0", "1920x1080x24",
                                      "-nolisten", "tcp"], pass_fds=(escrita,),
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(escrita)
        with os.fdopen(leitura) as f:
            numero = f.readline().strip()
        if not numero:
            raise RuntimeError("o Xvfb não abriu")
        self.tela = ":" + numero
        env = dict(os.environ, DISPLAY=self.tela)
        self.wm = subprocess.Popen(["openbox", "--sm-disable"], env=env, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        for _ in range(200):
            r = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=env, capture_output=True, text=True)
            if "window id" in r.stdout:
                break
            time.sleep(0.05)
        else:
            raise RuntimeError("o openbox não assumiu a tela")

    def fechar(self):
        for p in (self.wm, self.xvfb):
            p.terminate()
            p.wait()


class ServidorPulse:
    """A private pulseaudio with two null sinks and a null source, as the
    tests' fixture starts it, and pacat players of a half-scale sine."""

    def __init__(self):
        self.pasta = tempfile.mkdtemp(prefix="pravex-medida-pulse-")
        self.soquete = os.path.join(self.pasta, "pulse.sock")
        os.makedirs(os.path.join(self.pasta, "run"))
        cfg = os.path.join(self.pasta, "servidor.pa")
        with open(cfg, "w") as f:
            f.write(f"load-module module-native-protocol-unix socket={self.soquete} auth-anonymous=1\n"
                    "load-module module-null-sink sink_name=saida_a\n"
                    "load-module module-null-sink sink_name=saida_b\n"
                    "load-module module-null-source source_name=mic_a\n"
                    "set-default-sink saida_a\nset-default-source mic_a\n")
        self.env = {"HOME": self.pasta, "PULSE_RUNTIME_PATH": os.path.join(self.pasta, "run"),
                    "PULSE_STATE_PATH": os.path.join(self.pasta, "run"), "XDG_RUNTIME_DIR": self.pasta,
                    "PATH": "/usr/bin:/bin"}
        self.servidor = subprocess.Popen(
            ["pulseaudio", "-n", "-F", cfg, "--daemonize=no", "--exit-idle-time=-1", "--disallow-exit",
             "--use-pid-file=no", "--realtime=no", "--high-priority=no", "--log-level=error"],
            env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for _ in range(200):
            if os.path.exists(self.soquete) and self.pactl("info"):
                break
            time.sleep(0.05)
        else:
            raise RuntimeError("o pulseaudio não abriu")
        self.tom = os.path.join(self.pasta, "tom.raw")
        import array
        import math
        amostras = array.array("h", (int(16384 * math.sin(2 * math.pi * 1000 * i / 48000)) for i in range(48000 * 120)))
        with open(self.tom, "wb") as f:
            amostras.tofile(f)
        self.tocadores = []

    def endereco(self):
        return "unix:" + self.soquete

    def pactl(self, *args):
        r = subprocess.run(["pactl", f"--server={self.endereco()}", *args], env=self.env, capture_output=True,
                           text=True)
        return r.stdout if r.returncode == 0 else ""

    def tom_para(self, n):
        """A sound for n players at once: their mix stays under full scale and
        its level swells and fades, as music's does, so that a meter of the
        mix moves every frame. A constant or clipped level draws nothing new,
        and a window that draws nothing is not what is measured. Noise, not a
        sine: the server lays players of one sine in opposite phase in pairs,
        and an even number of them mixes to silence. A minute of it, four
        times over (the swell ends each minute where it began): a player that
        ended inside a measured span would be a change the program answers."""
        caminho = os.path.join(self.pasta, f"tom_{n}.raw")
        if not os.path.exists(caminho):
            import array
            import math
            import random
            sorte = random.Random(1)
            amostras = array.array("h", (int(0.9 * 32767 / n * (0.65 + 0.35 * math.sin(2 * math.pi * 0.7 * i / 48000))
                                             * sorte.uniform(-1, 1)) for i in range(48000 * 60)))
            with open(caminho, "wb") as f:
                f.write(amostras.tobytes() * 4)
        return caminho

    def tocar(self, n):
        tom = self.tom_para(n)
        for _ in range(n):
            self.tocadores.append(subprocess.Popen(
                ["pacat", f"--server={self.endereco()}", "--playback", "--device=saida_a", "--raw",
                 "--format=s16le", "--rate=48000", "--channels=1", "--latency-msec=30", tom],
                env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))

    def parar_tocadores(self):
        for p in self.tocadores:
            p.terminate()
            p.wait()
        self.tocadores = []

    def fluxos_de_pico(self, pid):
        """The peak-detect record streams process `pid` holds open on the server."""
        try:
            saidas = json.loads(self.pactl("-f", "json", "list", "source-outputs") or "[]")
        except json.JSONDecodeError:
            return 0
        return sum(1 for o in saidas if o.get("properties", {}).get("media.name") in ("PRAVEX medidor", "Peak detect")
                   and o.get("properties", {}).get("application.process.id") == str(pid))

    def fechar(self):
        self.parar_tocadores()
        self.servidor.terminate()
        self.servidor.wait()
        shutil.rmtree(self.pasta, ignore_errors=True)


class BarramentoComTocador:
    """A private session bus (dbus-daemon) with one test player playing on it
    (testes/apoio/tocador_mpris.py), as the media tests start them."""

    def __init__(self):
        self.pasta = tempfile.mkdtemp(prefix="pravex-medida-bus-")
        soquete = os.path.join(self.pasta, "bus")
        self.endereco = "unix:path=" + soquete
        self.daemon = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--nopidfile",
                                        "--address=" + self.endereco],
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for _ in range(200):
            if os.path.exists(soquete):
                break
            time.sleep(0.05)
        else:
            raise RuntimeError("o dbus-daemon não abriu")
        tocador = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "testes", "apoio",
                               "tocador_mpris.py")
        # Its standard input stays open: the player ends when it closes.
        self.tocador = subprocess.Popen(["/usr/bin/python3", tocador, "medida", "Canção", "Artista", "-", "Playing",
                                         "-"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.DEVNULL,
                                        env=dict(os.environ, DBUS_SESSION_BUS_ADDRESS=self.endereco))
        if self.tocador.stdout.readline().strip() != b"pronto":
            raise RuntimeError("o tocador de teste não abriu")

    def fechar(self):
        for p in (self.tocador, self.daemon):
            p.kill()
            p.wait()
        shutil.rmtree(self.pasta, ignore_errors=True)


class ServidorPipewire:
    """A private PipeWire on `barramento`'s session bus, with a null sink as
    its only device and a pacat playing into it, as the tests start it. Its
    own `endereco` and `pactl`, so that it stands where ServidorPulse does."""

    def __init__(self, barramento, tom):
        self.pasta = tempfile.mkdtemp(prefix="pravex-medida-pw-")
        self.run = os.path.join(self.pasta, "run")
        # pipewire-pulse gives up when a client makes its folder first.
        os.makedirs(os.path.join(self.run, "pulse"), mode=0o700)
        os.chmod(self.run, 0o700)
        self.env = {"HOME": self.pasta, "XDG_RUNTIME_DIR": self.run, "PATH": "/usr/bin:/bin",
                    "DBUS_SESSION_BUS_ADDRESS": barramento.endereco, "DISABLE_RTKIT": "1"}
        self.servidores = []
        for programa, pronto in (("pipewire", "pipewire-0"), ("wireplumber", None), ("pipewire-pulse", None)):
            self.servidores.append(subprocess.Popen(["/usr/bin/" + programa], env=self.env,
                                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
            if pronto:
                self._esperar(lambda: os.path.exists(os.path.join(self.run, pronto)), "o pipewire não abriu")
        self._esperar(lambda: self.pactl("info"), "o pipewire-pulse não abriu")
        self.pactl("load-module", "module-null-sink", "sink_name=dispositivo")
        self._esperar(lambda: "dispositivo" in self.pactl("list", "short", "sinks"), "o sink não apareceu")
        self.pactl("set-default-sink", "dispositivo")
        self.tom = tom
        self.tocadores = []

    @staticmethod
    def _esperar(pronto, erro):
        for _ in range(600):
            if pronto():
                return
            time.sleep(0.05)
        raise RuntimeError(erro)

    def endereco(self):
        return "unix:" + os.path.join(self.run, "pulse", "native")

    def pactl(self, *args):
        r = subprocess.run(["pactl", *args], env=self.env, capture_output=True, text=True)
        return r.stdout if r.returncode == 0 else ""

    def tocar(self, n):
        for _ in range(n):
            self.tocadores.append(subprocess.Popen(
                ["pacat", "--playback", "--raw", "--format=s16le", "--rate=48000", "--channels=1",
                 "--latency-msec=30", self.tom], env=self.env, stdout=subprocess.DEVNULL,
                stderr=subprocess.DEVNULL))

    parar_tocadores = ServidorPulse.parar_tocadores
    fluxos_de_pico = ServidorPulse.fluxos_de_pico

    def fechar(self):
        self.parar_tocadores()
        for p in reversed(self.servidores):
            p.kill()
            p.wait()
        shutil.rmtree(self.pasta, ignore_errors=True)


def ambiente_pulse(appdata, pulse, plataforma, pagina=None, tela=None, barramento=None):
    """The real machine's services over the private server: no simulated
    machine; with `barramento`, its session bus and player too."""
    env = dict(os.environ)
    env.pop("PRAVEX_MAQUINA", None)
    env.pop("DBUS_SESSION_BUS_ADDRESS", None)
    if barramento:
        env["DBUS_SESSION_BUS_ADDRESS"] = barramento.endereco
    if isinstance(pulse, ServidorPipewire):
        env["PIPEWIRE_RUNTIME_DIR"] = pulse.run
    env.update({"APPDATA": appdata, "QT_QPA_PLATFORM": plataforma, "PULSE_SERVER": pulse.endereco(),
                "XDG_RUNTIME_DIR": appdata, "QT_QUICK_BACKEND": "software"})
    if tela:
        env["DISPLAY"] = tela
    if pagina:
        env.update({"PRAVEX_TESTE": "1", "PRAVEX_ABRIR": pagina})
    return env


def pavucontrol_junto(pulse):
    """pavucontrol on its playback tab over the same server, as the mixer to
    compare the Aplicativos page's meters with: it holds a peak stream per
    stream playing. Its environment takes the X display to show on."""
    def ambiente(d, tela):
        return {"HOME": d, "PULSE_SERVER": pulse.endereco(), "DISPLAY": tela, "XDG_RUNTIME_DIR": d,
                "PATH": "/usr/bin:/bin", "NO_AT_BRIDGE": "1", "GDK_BACKEND": "x11"}
    return ["pavucontrol", "--tab=1"], ambiente


def no_pulse(programas, pulse, tocando, segundos, rodadas, pagina=None, bandeja=None, comparar=None,
             barramento=None):
    """Both builds at once on the same server with `tocando` players; with
    `comparar` (a command and its environment maker) a third program beside
    them, measured over the same seconds, each shown on an X display of its
    own, as a user sees it: on one display they would cover each other, and
    a covered window is not painted."""
    pulse.tocar(tocando)
    try:
        if comparar:
            comando, ambiente = comparar
            resultados = [[] for _ in range(len(programas) + 1)]
            telas = [BandejaFalsa(f":{72 + k}") for k in range(len(programas) + 1)]
            try:
                for _ in range(rodadas):
                    pastas = [pasta_de_dados() for _ in range(len(programas) + 1)]
                    try:
                        execucoes = [([p], ambiente_pulse(d, pulse, "xcb", pagina, tela=t.tela))
                                     for p, d, t in zip(programas, pastas, telas)]
                        execucoes.append((comando, ambiente(pastas[-1], telas[-1].tela)))
                        medidas = medir_juntos(execucoes, 8, segundos,
                                               extra=lambda pid: {"picos": pulse.fluxos_de_pico(pid)})
                    finally:
                        for d in pastas:
                            shutil.rmtree(d, ignore_errors=True)
                    for r, m in zip(resultados, medidas):
                        r.append(m)
            finally:
                for t in telas:
                    t.fechar()
            return [medianas(r) for r in resultados]
        if bandeja:
            return lado_a_lado(programas,
                               lambda d: ambiente_pulse(d, pulse, "xcb", tela=bandeja.tela, barramento=barramento),
                               segundos, rodadas, ["--minimizado"], 8,
                               extra=lambda pid: {"picos": pulse.fluxos_de_pico(pid)})
        return lado_a_lado(programas, lambda d: ambiente_pulse(d, pulse, "offscreen", pagina), segundos, rodadas, (),
                           8, extra=lambda pid: {"picos": pulse.fluxos_de_pico(pid)})
    finally:
        pulse.parar_tocadores()


def processo_widget(pid):
    """The widget's process among the children of `pid`."""
    for t in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{t}/children") as f:
                for filho in f.read().split():
                    with open(f"/proc/{filho}/cmdline", "rb") as c:
                        if b"--widget" in c.read().split(b"\0"):
                            return int(filho)
        except FileNotFoundError:
            pass
    raise RuntimeError("o processo do widget não apareceu")


def ambiente_widget(appdata):
    """The simulated machine plays a track; widget.json turns the widget on."""
    os.makedirs(os.path.join(appdata, "PRAVEX"), exist_ok=True)
    with open(os.path.join(appdata, "PRAVEX", "widget.json"), "w") as f:
        json.dump({"ligado": True}, f)
    env = ambiente_base(appdata, "offscreen")
    env["QT_QUICK_BACKEND"] = "software"
    return env


def widget_tocando(programas, segundos, rodadas):
    """The widget's own process of each build, both at once: its share of one
    core and wake-ups."""
    return lado_a_lado(programas, ambiente_widget, segundos, rodadas, ["--minimizado"], 8, medido=processo_widget)


def widget_tocando_x11(programas, segundos, rodadas):
    """As widget_tocando, each build's widget on an X display of its own."""
    telas = [TelaX() for _ in programas]
    try:
        # lado_a_lado asks for the builds' environments in their order, once
        # per round: each takes the next display.
        proxima = itertools.cycle(telas)

        def ambiente(appdata):
            env = ambiente_widget(appdata)
            env.update({"QT_QPA_PLATFORM": "xcb", "DISPLAY": next(proxima).tela})
            return env

        return lado_a_lado(programas, ambiente, segundos, rodadas, ["--minimizado"], 8, medido=processo_widget)
    finally:
        for t in telas:
            t.fechar()


def view_x11(programas, segundos, rodadas):
    """The View mode playing, each build on an X display of its own (Xvfb and
    openbox) at the same time: the program's share of one core and wake-ups,
    and its X server's share ("servidor X"), where the pictures' hand-over
    costs as much as in the program."""
    telas = [TelaX() for _ in programas]
    try:
        proxima = itertools.cycle(telas)

        def ambiente(appdata):
            env = ambiente_view(appdata)
            env.update({"QT_QPA_PLATFORM": "xcb", "DISPLAY": next(proxima).tela})
            return env

        return lado_a_lado(programas, ambiente, segundos, rodadas, servidores=[t.xvfb.pid for t in telas])
    finally:
        for t in telas:
            t.fechar()


def main():
    a = argparse.ArgumentParser()
    a.add_argument("antes")
    a.add_argument("depois")
    a.add_argument("--segundos", type=float, default=10)
    a.add_argument("--segundos-oculto", type=float, default=60)
    a.add_argument("--rodadas", type=int, default=3, help="rounds of the offscreen rows, both builds at once")
    a.add_argument("--so", action="append",
                   help="only the rows whose situation contains this text (again: or that one)")
    a.add_argument("--por-thread", action="store_true",
                   help="also list each thread's wake-ups per second (stderr)")
    args = a.parse_args()
    global POR_THREAD
    POR_THREAD = args.por_thread
    bandeja = BandejaFalsa(":71")
    pulse = ServidorPulse()
    barramento = BarramentoComTocador()
    pipewire = None
    try:
        def com_pipewire(f):
            """`f` over the private PipeWire, started by the first row that needs it."""
            def medir_pw(antes, depois):
                nonlocal pipewire
                if not pipewire:
                    pipewire = ServidorPipewire(barramento, pulse.tom)
                return f(pipewire, antes, depois)
            return medir_pw

        # The offscreen rows run both builds at the same time (medians of the
        # rounds); the X display rows share one display and tray, one build
        # after the other.
        def juntos(ambiente):
            return lambda antes, depois: lado_a_lado([antes, depois], ambiente, args.segundos, args.rodadas)

        def um_a_um(f):
            def rodadas(antes, depois):
                medidas = [(f(antes), f(depois)) for _ in range(args.rodadas)]
                return medianas([a for a, _ in medidas]), medianas([d for _, d in medidas])
            return rodadas

        casos = [
            ("Modo View tocando", juntos(ambiente_view), ("cpu", "acordadas")),
            ("Modo View, janela parada", juntos(lambda d: ambiente_view(d, "3,0,0")), ("cpu", "acordadas")),
            ("Modo View tocando em X11", lambda x, y: view_x11([x, y], args.segundos, args.rodadas),
             ("cpu", "acordadas", "servidor")),
            ("página sem medidores", juntos(ambiente_pagina_parada), ("cpu", "acordadas")),
            ("Início em X11", um_a_um(lambda p: inicio_x11(p, args.segundos, bandeja)),
             ("cpu", "acordadas", "rss", "threads")),
            ("oculto na bandeja", um_a_um(lambda p: oculto_na_bandeja(p, args.segundos_oculto, bandeja)),
             ("cpu", "acordadas", "rss", "threads")),
            ("oculto, cena em software",
             um_a_um(lambda p: oculto_na_bandeja(p, args.segundos_oculto, bandeja, "software")),
             ("cpu", "acordadas", "rss", "threads")),
            ("oculto, ponte ligada ociosa",
             um_a_um(lambda p: oculto_na_bandeja(p, args.segundos_oculto, bandeja, ponte=True)),
             ("cpu", "acordadas", "threads")),
            ("Pulse: oculto na bandeja",
             lambda x, y: no_pulse([x, y], pulse, 1, args.segundos, args.rodadas, bandeja=bandeja),
             ("cpu", "acordadas", "picos")),
            ("Pulse e um tocador: oculto",
             lambda x, y: no_pulse([x, y], pulse, 1, args.segundos, args.rodadas, bandeja=bandeja,
                                   barramento=barramento),
             ("cpu", "acordadas", "picos")),
            ("PipeWire e um tocador: oculto",
             com_pipewire(lambda pw, x, y: no_pulse([x, y], pw, 1, args.segundos, args.rodadas, bandeja=bandeja,
                                                    barramento=barramento)),
             ("cpu", "acordadas", "picos")),
            ("Pulse: página sem medidores", lambda x, y: no_pulse([x, y], pulse, 1, args.segundos, args.rodadas, "3,0,0"),
             ("cpu", "acordadas", "picos")),
        ]
        # The Aplicativos page beside pavucontrol's playback tab, all three at once.
        for n in (3, 10, 50):
            casos.append((f"Pulse: Aplicativos, {n}",
                          lambda x, y, n=n: no_pulse([x, y], pulse, n, args.segundos, args.rodadas, "1,0,0",
                                                     comparar=pavucontrol_junto(pulse)),
                          ("cpu", "acordadas", "picos")))
        casos += [
            ("widget tocando", lambda x, y: widget_tocando([x, y], args.segundos, args.rodadas),
             ("cpu", "acordadas")),
            ("widget tocando em X11", lambda x, y: widget_tocando_x11([x, y], args.segundos, args.rodadas),
             ("cpu", "acordadas")),
        ]
        unidades = {"cpu": "% de um núcleo", "acordadas": "acordadas/s", "rss": "MB residentes", "threads": "threads",
                    "picos": "fluxos de pico",
                    "servidor": "% do servidor X"}
        print(f"{'situação':30} {'medida':18} {'antes':>10} {'depois':>10} {'pavucontrol':>12}")
        for nome, f, medidas in casos:
            if args.so and not any(t in nome for t in args.so):
                continue
            antes, depois, *outro = f(args.antes, args.depois)
            for m in medidas:
                terceiro = f" {outro[0][m]:12.1f}" if outro else ""
                print(f"{nome:30} {unidades[m]:18} {antes[m]:10.1f} {depois[m]:10.1f}{terceiro}")
            sys.stdout.flush()
    finally:
        if pipewire:
            pipewire.fechar()
        barramento.fechar()
        pulse.fechar()
        bandeja.fechar()


if __name__ == "__main__":
    main()
