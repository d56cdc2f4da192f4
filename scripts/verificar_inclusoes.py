#!/usr/bin/env python3
"""Checks the core's module graph against its includes.

The modules are the folders of nucleo/, declared in nucleo/CMakeLists.txt by
one `pravex_modulo(nome "what it is for" USA dependencies…)` line each. The
check fails when
  - a folder of nucleo/ has no line, or a line names no folder;
  - a file of module A includes "nucleo/B/…" and A does not declare B;
  - A declares B and includes nothing of it (the table would lie);
  - the declared graph has a cycle;
  - a file of nucleo/ includes a header of another layer (app/, plataforma/,
    testes/) or Qt.
Usage: verificar_inclusoes.py [raiz]   (the repository root; default: this
script's parent folder). --sugerir prints the lines the includes ask for.
"""
import os
import re
import sys

LINHA_MODULO = re.compile(r'^\s*pravex_modulo\(\s*(\w+)\s+"[^"]*"((?:[^)#]|#[^\n]*\n)*)\)', re.M)
INCLUSAO = re.compile(r'^\s*#\s*include\s+([<"])([^">]+)[">]')
EXTENSOES = ('.h', '.cpp')


def ler_declaracoes(raiz):
    caminho = os.path.join(raiz, 'nucleo', 'CMakeLists.txt')
    with open(caminho, encoding='utf-8') as f:
        texto = f.read()
    declarados = {}
    for m in LINHA_MODULO.finditer(texto):
        resto = re.sub(r'#[^\n]*', '', m.group(2)).split()
        usa = []
        if resto:
            if resto[0] != 'USA':
                raise SystemExit(f'{caminho}: pravex_modulo({m.group(1)}) espera USA antes das dependências')
            usa = resto[1:]
        if m.group(1) in declarados:
            raise SystemExit(f'{caminho}: o módulo {m.group(1)} está declarado duas vezes')
        declarados[m.group(1)] = usa
    return declarados


def ler_inclusoes(raiz, modulos):
    """(module, included module) -> the first file:line that includes it, and the layer faults."""
    achadas = {}
    faltas = []
    nucleo = os.path.join(raiz, 'nucleo')
    for modulo in sorted(modulos):
        for pasta, _, arquivos in sorted(os.walk(os.path.join(nucleo, modulo))):
            for nome in sorted(arquivos):
                if not nome.endswith(EXTENSOES):
                    continue
                caminho = os.path.join(pasta, nome)
                relativo = os.path.relpath(caminho, raiz)
                with open(caminho, encoding='utf-8', errors='replace') as f:
                    for numero, linha in enumerate(f, 1):
                        m = INCLUSAO.match(linha)
                        if not m:
                            continue
                        aspas, alvo = m.groups()
                        lugar = f'{relativo}:{numero}'
                        if aspas == '<':
                            if alvo.startswith('Q') or alvo.startswith('qt'):
                                faltas.append(f'{lugar}: o núcleo não usa Qt ({alvo})')
                            continue
                        partes = alvo.split('/')
                        if len(partes) == 1:
                            continue  # a header of the same folder
                        if partes[0] != 'nucleo':
                            faltas.append(f'{lugar}: o núcleo não inclui outra camada ({alvo})')
                            continue
                        outro = partes[1]
                        if outro != modulo:
                            achadas.setdefault((modulo, outro), lugar)
    return achadas, faltas


def achar_ciclo(grafo):
    """A cycle of the graph as a list of nodes (first == last), or None."""
    cor = {}
    pilha = []

    def visitar(no):
        cor[no] = 1
        pilha.append(no)
        for vizinho in sorted(grafo.get(no, ())):
            if cor.get(vizinho) == 1:
                return pilha[pilha.index(vizinho):] + [vizinho]
            if vizinho not in cor:
                ciclo = visitar(vizinho)
                if ciclo:
                    return ciclo
        pilha.pop()
        cor[no] = 2
        return None

    for no in sorted(grafo):
        if no not in cor:
            ciclo = visitar(no)
            if ciclo:
                return ciclo
    return None


def verificar(raiz):
    """The faults found, one line each."""
    declarados = ler_declaracoes(raiz)
    nucleo = os.path.join(raiz, 'nucleo')
    pastas = {d for d in os.listdir(nucleo) if os.path.isdir(os.path.join(nucleo, d))}
    faltas = []
    for p in sorted(pastas - declarados.keys()):
        faltas.append(f'nucleo/{p}/: pasta sem linha pravex_modulo em nucleo/CMakeLists.txt')
    for p in sorted(declarados.keys() - pastas):
        faltas.append(f'nucleo/CMakeLists.txt: o módulo {p} não tem pasta')
    for modulo, usa in sorted(declarados.items()):
        for d in usa:
            if d not in declarados:
                faltas.append(f'nucleo/CMakeLists.txt: {modulo} usa {d}, que não é um módulo')
    achadas, faltas_camada = ler_inclusoes(raiz, pastas & declarados.keys())
    faltas += faltas_camada
    for (modulo, outro), lugar in sorted(achadas.items()):
        if outro not in declarados.get(modulo, []):
            faltas.append(f'{lugar}: {modulo} inclui {outro}, que não declara em nucleo/CMakeLists.txt')
    for modulo, usa in sorted(declarados.items()):
        for d in usa:
            if d in declarados and (modulo, d) not in achadas:
                faltas.append(f'nucleo/CMakeLists.txt: {modulo} declara {d} e não inclui nada dele')
    ciclo = achar_ciclo({m: [d for d in usa if d in declarados] for m, usa in declarados.items()})
    if ciclo:
        faltas.append('nucleo/CMakeLists.txt: ciclo entre módulos: ' + ' → '.join(ciclo))
    return faltas


def sugerir(raiz):
    nucleo = os.path.join(raiz, 'nucleo')
    pastas = sorted(d for d in os.listdir(nucleo) if os.path.isdir(os.path.join(nucleo, d)))
    achadas, _ = ler_inclusoes(raiz, pastas)
    for m in pastas:
        usa = sorted(o for (a, o) in achadas if a == m)
        print(f'pravex_modulo({m} "" USA {" ".join(usa)})')


def main(argumentos):
    opcoes = [a for a in argumentos if a.startswith('--')]
    posicionais = [a for a in argumentos if not a.startswith('--')]
    raiz = posicionais[0] if posicionais else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    if '--sugerir' in opcoes:
        sugerir(raiz)
        return 0
    faltas = verificar(raiz)
    for f in faltas:
        print(f)
    if faltas:
        print(f'verificação de inclusões: {len(faltas)} falha(s)')
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
