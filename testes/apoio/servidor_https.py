"""HTTPS server on loopback for the tests of the HTTP client and the updater.

Usage: servidor_https.py CERT KEY ROUTES LOG   (CERT "-": plain HTTP)

Binds 127.0.0.1 on a port the system picks and prints "porta N" on its first
line. ROUTES is a JSON file read again at every request: an object mapping a
path (without query) to a route, or to a list of routes used one per request
(the last one repeats; counting starts again when the file changes). A route may hold:
  status       HTTP status (200)
  corpo        body text (UTF-8), or corpo_arquivo: path of a file to send
  cabecalhos   extra response headers
  tamanho      Content-Length to announce instead of the body's length
  sem_tamanho  true: no Content-Length, the connection closes after the body
  mudo         true: read the request and never answer
  pausa_ms     wait before sending the body
  gotejar_ms   send the body one byte at a time, this long apart
Every request is appended to LOG as one JSON line {"caminho", "cabecalhos"}.
"""
import http.server
import json
import socketserver
import ssl
import sys
import threading
import time

cert, chave, rotas_arq, log_arq = sys.argv[1:5]
trava = threading.Lock()
contagem = {}
ultimas_rotas = [None]


class Tratador(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def do_GET(self):
        caminho = self.path.split("?", 1)[0]
        with trava:
            with open(log_arq, "a", encoding="utf-8") as f:
                f.write(json.dumps({"caminho": self.path,
                                    "cabecalhos": {k.lower(): v for k, v in self.headers.items()}}) + "\n")
            with open(rotas_arq, encoding="utf-8") as f:
                texto = f.read()
            if texto != ultimas_rotas[0]:  # new routes: lists start again
                ultimas_rotas[0] = texto
                contagem.clear()
            rotas = json.loads(texto)
            rota = rotas.get(caminho, {"status": 404, "corpo": "não achei"})
            if isinstance(rota, list):
                n = contagem.get(caminho, 0)
                contagem[caminho] = n + 1
                rota = rota[min(n, len(rota) - 1)]
        if rota.get("mudo"):
            time.sleep(3600)
            return
        if "corpo_arquivo" in rota:
            with open(rota["corpo_arquivo"], "rb") as f:
                corpo = f.read()
        else:
            corpo = rota.get("corpo", "").encode("utf-8")
        self.send_response(rota.get("status", 200))
        for k, v in rota.get("cabecalhos", {}).items():
            self.send_header(k, v)
        if rota.get("sem_tamanho"):
            self.send_header("Connection", "close")
            self.close_connection = True
        else:
            self.send_header("Content-Length", str(rota.get("tamanho", len(corpo))))
        self.end_headers()
        self.wfile.flush()
        if rota.get("pausa_ms"):
            time.sleep(rota["pausa_ms"] / 1000)
        try:
            if rota.get("gotejar_ms"):
                for i in range(len(corpo)):
                    self.wfile.write(corpo[i:i + 1])
                    self.wfile.flush()
                    time.sleep(rota["gotejar_ms"] / 1000)
            else:
                self.wfile.write(corpo)
                self.wfile.flush()
        except OSError:
            pass
        if "tamanho" in rota:
            self.close_connection = True


class Servidor(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True


servidor = Servidor(("127.0.0.1", 0), Tratador)
if cert != "-":
    contexto = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    contexto.load_cert_chain(cert, chave)
    # The handshake runs in the handler's thread, so a silent client stalls only itself.
    servidor.socket = contexto.wrap_socket(servidor.socket, server_side=True, do_handshake_on_connect=False)
print("porta", servidor.server_address[1], flush=True)
servidor.serve_forever()
