"""The include check on small trees made for each case."""
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'scripts', 'verificar_inclusoes.py')

BASE = '''pravex_modulo(comum "text helpers")
pravex_modulo(audio "the engine"
  USA comum)  # a comment inside the call
pravex_modulo(ui "controls" USA audio comum)
'''
ARQUIVOS_BONS = {
    'nucleo/comum/texto.h': '#pragma once\n#include <string>\n',
    'nucleo/audio/motor.h': '#pragma once\n#include "nucleo/comum/texto.h"\n',
    'nucleo/audio/motor.cpp': '#include "nucleo/audio/motor.h"\n#include "motor.h"\n',
    'nucleo/ui/linha.cpp': '#include "nucleo/audio/motor.h"\n#include "nucleo/comum/texto.h"\n',
}


def executar(tabela, arquivos):
    with tempfile.TemporaryDirectory() as raiz:
        os.makedirs(os.path.join(raiz, 'nucleo'))
        with open(os.path.join(raiz, 'nucleo', 'CMakeLists.txt'), 'w') as f:
            f.write(tabela)
        for caminho, texto in arquivos.items():
            completo = os.path.join(raiz, caminho)
            os.makedirs(os.path.dirname(completo), exist_ok=True)
            with open(completo, 'w') as f:
                f.write(texto)
        r = subprocess.run([sys.executable, SCRIPT, raiz], capture_output=True, text=True)
        return r.returncode, r.stdout


class VerificarInclusoes(unittest.TestCase):
    def test_arvore_que_segue_a_tabela_passa(self):
        codigo, saida = executar(BASE, ARQUIVOS_BONS)
        self.assertEqual((codigo, saida), (0, ''))

    def test_cada_falta_nomeia_o_lugar(self):
        casos = [
            ('inclusao nao declarada', BASE,
             {'nucleo/audio/fila.h': '#include "nucleo/ui/linha.h"\n'},
             'nucleo/audio/fila.h:1: audio inclui ui, que não declara'),
            ('ciclo declarado',
             BASE.replace('USA comum)', 'USA comum ui)'),
             {'nucleo/audio/fila.h': '#include "nucleo/ui/linha.h"\n'},
             'ciclo entre módulos: audio → ui → audio'),
            ('dependencia declarada sem uso', BASE.replace('"text helpers")', '"text helpers" USA audio)'),
             {}, 'comum declara audio e não inclui nada dele'),
            ('pasta sem linha', BASE, {'nucleo/midi/porta.h': '#pragma once\n'},
             'nucleo/midi/: pasta sem linha pravex_modulo'),
            ('linha sem pasta', BASE + 'pravex_modulo(midi "ports" USA comum)\n', {},
             'o módulo midi não tem pasta'),
            ('outra camada', BASE, {'nucleo/ui/qt.cpp': '#include "app/janela/raiz.h"\n'},
             'nucleo/ui/qt.cpp:1: o núcleo não inclui outra camada (app/janela/raiz.h)'),
            ('qt no nucleo', BASE, {'nucleo/ui/qt.cpp': '#include <QImage>\n'},
             'nucleo/ui/qt.cpp:1: o núcleo não usa Qt (QImage)'),
        ]
        for nome, tabela, extras, esperado in casos:
            with self.subTest(nome):
                codigo, saida = executar(tabela, {**ARQUIVOS_BONS, **extras})
                self.assertEqual(codigo, 1, saida)
                self.assertIn(esperado, saida)


if __name__ == '__main__':
    unittest.main()
