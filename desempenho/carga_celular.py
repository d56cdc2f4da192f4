"""Loads the whole program through its phone bridge, with a real WebSocket
client paired by token, and measures how long the commands wait for their
answers and what they cost the program in CPU.

    /usr/bin/python3 desempenho/carga_celular.py PRAVEX [--taxa 1000] [--segundos 30]
                     [--sem-mostrador] [--minimizado] [--custo-segundos 4] [--json]

PRAVEX is a pravex executable built with CMAKE_BUILD_TYPE=Release. It runs on
the simulated machine, offscreen, with a data folder of its own whose
config.json trusts this client's phone (and, with --sem-mostrador, switches
the volume overlay off). Two measures follow:

- cost per command: each of canal_volume, get_state, eq_ganho and canal_mudo
  alone, 100 a second (few enough that none waits for another) for
  --custo-segundos, then 300 a second for as long; the process's CPU time
  over each span, less what it spends idle in as long, divided by the
  commands sent. The window and the overlay redraw at most once a frame
  however many commands change them, so at 100 a second their frames are
  most of the figure; the difference between the two spans over the
  commands added is what one more command costs;
- mixed load: --taxa commands a second for --segundos, the four in turn, each
  sent at its due time whether or not the earlier ones were answered; the
  delay from sending to the answer (p50, p90, p99, worst), how many were
  answered, and the process's share of one core.

The bridge's port is fixed (37892): only one program with its bridge on can
run on the machine at a time."""

import argparse
import asyncio
import base64
import hashlib
import json
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

import websockets

TICKS = os.sysconf("SC_CLK_TCK")
PORTA = 37892
DISPOSITIVO = "carga"
TOKEN = base64.urlsafe_b64encode(b"c" * 32).rstrip(b"=").decode()
BANDAS = ["subgraves", "graves", "medgraves", "medios", "medagudos", "presenca", "agudos"]


def cpu(pid):
    with open(f"/proc/{pid}/stat") as f:
        campos = f.read().rsplit(")", 1)[1].split()
    return (int(campos[11]) + int(campos[12])) / TICKS


def comando(k):
    """The k-th command of the mixed load: the four kinds in turn."""
    tipo = k % 4
    if tipo == 0:
        # One channel (the master output, as a new configuration binds it),
        # so that the bridge's coalescing of a channel's volumes keeps every
        # answer in its command's order.
        return {"type": "command", "command": "canal_volume", "indice": 0, "valor": (k // 4 % 100) / 100}
    if tipo == 1:
        return {"type": "command", "command": "get_state"}
    if tipo == 2:
        return {"type": "command", "command": "eq_ganho", "banda": BANDAS[k // 4 % 7], "valor": k // 28 % 13 - 6}
    return {"type": "command", "command": "canal_mudo", "indice": 0}


def percentil(ordenados, p):
    if not ordenados:
        return float("nan")
    return ordenados[min(len(ordenados) - 1, int(p / 100 * len(ordenados)))]


async def parear():
    ws = await websockets.connect(f"ws://127.0.0.1:{PORTA}/", ping_interval=None, max_size=None, max_queue=None)
    await ws.send(json.dumps({"type": "pair", "device": DISPOSITIVO, "token": TOKEN}))
    par = json.loads(await asyncio.wait_for(ws.recv(), 10))
    if par.get("paired") is not True:
        raise SystemExit(f"não pareou: {par}")
    json.loads(await asyncio.wait_for(ws.recv(), 10))  # the state sent after pairing
    return ws


async def rodar(ws, gerar, taxa, segundos, folga=10.0):
    """Sends taxa commands a second for segundos, gerar(k) giving the k-th;
    returns (delays in seconds, commands sent, wall time until the last answer)."""
    enviados = {}  # command name -> send instants not yet answered, in order
    atrasos = []
    por_comando = {}
    total = int(taxa * segundos)
    fim_envio = asyncio.Event()

    async def receber():
        while len(atrasos) < total:
            m = json.loads(await ws.recv())
            if m.get("type") != "result":
                continue
            fila = enviados.get(m.get("command"))
            if fila:
                atrasos.append(time.monotonic() - fila.pop(0))
                por_comando.setdefault(m["command"], []).append(atrasos[-1])

    leitor = asyncio.create_task(receber())
    inicio = time.monotonic()
    for k in range(total):
        vence = inicio + k / taxa
        espera = vence - time.monotonic()
        if espera > 0:
            await asyncio.sleep(espera)
        m = gerar(k)
        enviados.setdefault(m["command"], []).append(time.monotonic())
        await ws.send(json.dumps(m))
    fim_envio.set()
    try:
        await asyncio.wait_for(leitor, folga)
    except asyncio.TimeoutError:
        pass
    rodar.por_comando = por_comando
    return atrasos, total, time.monotonic() - inicio


async def medir(pid, args):
    ws = await parear()
    resultado = {}
    # Idle cost, to take out of the per-command figures.
    c0 = cpu(pid)
    await asyncio.sleep(args.custo_segundos)
    ocioso = (cpu(pid) - c0) / args.custo_segundos
    resultado["ocioso_nucleo"] = ocioso
    custos = {}
    for tipo, nome in enumerate(["canal_volume", "get_state", "eq_ganho", "canal_mudo"]):
        medidas = []
        for taxa in (100, 300):
            c0 = cpu(pid)
            atrasos, total, duracao = await rodar(ws, lambda k, t=tipo: comando(4 * k + t), taxa, args.custo_segundos)
            medidas.append((cpu(pid) - c0 - ocioso * duracao, total, len(atrasos)))
        (gasto, total, respondidos), (gasto3, total3, respondidos3) = medidas
        custos[nome] = {"ms_cpu": 1000 * gasto / total, "respondidos": respondidos, "enviados": total,
                        "ms_cpu_300": 1000 * gasto3 / total3, "respondidos_300": respondidos3, "enviados_300": total3,
                        "ms_cpu_marginal": 1000 * (gasto3 - gasto) / (total3 - total)}
    resultado["custo"] = custos
    await asyncio.sleep(1)
    c0 = cpu(pid)
    atrasos, total, duracao = await rodar(ws, comando, args.taxa, args.segundos)
    gasto = cpu(pid) - c0
    ordenados = sorted(atrasos)
    resultado["mista"] = {
        "taxa": args.taxa,
        "segundos": args.segundos,
        "enviados": total,
        "respondidos": len(atrasos),
        "p50_ms": 1000 * percentil(ordenados, 50),
        "p90_ms": 1000 * percentil(ordenados, 90),
        "p99_ms": 1000 * percentil(ordenados, 99),
        "pior_ms": 1000 * (ordenados[-1] if ordenados else float("nan")),
        "nucleo": gasto / duracao,
        "ms_cpu_por_comando": 1000 * (gasto - ocioso * duracao) / total,
        "p99_ms_por_comando": {n: 1000 * percentil(sorted(a), 99) for n, a in rodar.por_comando.items()},
    }
    await ws.close()
    return resultado


def principal():
    ap = argparse.ArgumentParser()
    ap.add_argument("pravex")
    ap.add_argument("--taxa", type=float, default=1000)
    ap.add_argument("--segundos", type=float, default=30)
    ap.add_argument("--custo-segundos", type=float, default=4)
    ap.add_argument("--sem-mostrador", action="store_true")
    ap.add_argument("--minimizado", action="store_true")
    ap.add_argument("--json", action="store_true")
    args = ap.parse_args()

    with socket.socket() as s:
        if s.connect_ex(("127.0.0.1", PORTA)) == 0:
            raise SystemExit(f"a porta {PORTA} já está em uso")
    pasta = tempfile.mkdtemp(prefix="pravex-carga-")
    try:
        dados = os.path.join(pasta, "PRAVEX")
        execucao = os.path.join(pasta, "run")
        os.makedirs(dados)
        os.makedirs(execucao, mode=0o700)
        config = {
            "mobile": True,
            "mobile_confiaveis": [
                {"id": DISPOSITIVO, "hash": hashlib.sha256(TOKEN.encode()).hexdigest(), "nome": "Carga"}
            ],
        }
        if args.sem_mostrador:
            config["mostrador"] = False
        with open(os.path.join(dados, "config.json"), "w") as f:
            json.dump(config, f)
        env = dict(os.environ, APPDATA=pasta, XDG_RUNTIME_DIR=execucao, PRAVEX_MAQUINA="simulada",
                   QT_QPA_PLATFORM="offscreen", PRAVEX_TESTE="1")
        cmd = [args.pravex] + (["--minimizado"] if args.minimizado else [])
        proc = subprocess.Popen(cmd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            prazo = time.monotonic() + 30
            while True:
                with socket.socket() as s:
                    if s.connect_ex(("127.0.0.1", PORTA)) == 0:
                        break
                if time.monotonic() > prazo or proc.poll() is not None:
                    raise SystemExit("a ponte do celular não abriu")
                time.sleep(0.1)
            time.sleep(2)  # the rest of the start-up settles
            resultado = asyncio.run(medir(proc.pid, args))
        finally:
            proc.send_signal(signal.SIGTERM)
            try:
                proc.wait(5)
            except subprocess.TimeoutExpired:
                proc.kill()
                proc.wait()
    finally:
        shutil.rmtree(pasta, ignore_errors=True)

    if args.json:
        print(json.dumps(resultado))
        return
    print(f"ocioso: {100 * resultado['ocioso_nucleo']:.1f} % de um núcleo")
    for nome, c in resultado["custo"].items():
        print(f"{nome:13} {c['ms_cpu']:6.3f} ms de CPU por comando a 100/s ({c['respondidos']}/{c['enviados']}), "
              f"{c['ms_cpu_300']:6.3f} a 300/s ({c['respondidos_300']}/{c['enviados_300']}); "
              f"cada comando a mais {c['ms_cpu_marginal']:6.3f} ms")
    m = resultado["mista"]
    print(f"mista {m['taxa']:.0f}/s por {m['segundos']:.0f} s: {m['respondidos']}/{m['enviados']} respondidos; "
          f"p50 {m['p50_ms']:.1f} ms, p90 {m['p90_ms']:.1f} ms, p99 {m['p99_ms']:.1f} ms, pior {m['pior_ms']:.1f} ms; "
          f"{100 * m['nucleo']:.0f} % de um núcleo, {m['ms_cpu_por_comando']:.3f} ms de CPU por comando")
    print("p99 por comando: " + ", ".join(f"{n} {v:.1f} ms" for n, v in m["p99_ms_por_comando"].items()))


if __name__ == "__main__":
    sys.exit(principal())
