#!/usr/bin/python3
# A media player for tests: publishes the MPRIS interface under
# org.mpris.MediaPlayer2.<nome> on the bus of DBUS_SESSION_BUS_ADDRESS,
# writes every method called on it to standard output, one line each
# ("Next", "SetPosition 30000000"), and takes changes on standard input:
#   status Playing | titulo <texto> | artista <texto> | capa <url>
#   titulo_sem_valor <texto> (the change is announced without its value)
#   enorme (from now on the metadata is a hostile player's: a title and a
#   cover address of 10 MB, 100,000 artists and 100,000 more entries)
# Arguments: nome titulo artista capa status desktop_entry [identidade]
# ("-": none; the identity is "Tocador de teste" unless given).
import os
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

RAIZ = "org.mpris.MediaPlayer2"
TOCADOR = "org.mpris.MediaPlayer2.Player"
PROPS = "org.freedesktop.DBus.Properties"
CAMINHO = "/org/mpris/MediaPlayer2"
FAIXA = dbus.ObjectPath("/pravex/faixa/1")


def anotar(texto):
    sys.stdout.write(texto + "\n")
    sys.stdout.flush()


class Tocador(dbus.service.Object):
    def __init__(self, bus, titulo, artista, capa, status, entrada, identidade):
        super().__init__(bus, CAMINHO)
        self.titulo, self.artista, self.capa = titulo, artista, capa
        self.status, self.entrada, self.identidade = status, entrada, identidade
        self.posicao = 12_000_000
        self.enorme = None

    def metadados(self):
        if self.enorme:
            return self.enorme
        m = {"mpris:trackid": FAIXA, "mpris:length": dbus.Int64(200_000_000),
             "xesam:title": self.titulo, "xesam:artist": dbus.Array([self.artista], signature="s")}
        if self.capa:
            m["mpris:artUrl"] = self.capa
        return dbus.Dictionary(m, signature="sv")

    def fazer_enorme(self):
        m = {"pravex:extra%d" % i: "x" for i in range(100_000)}
        m.update({"mpris:trackid": FAIXA, "mpris:length": dbus.Int64(200_000_000),
                  "xesam:title": "Tí" * 3_500_000,
                  "xesam:artist": dbus.Array(["Artista %d" % i for i in range(100_000)], signature="s"),
                  "mpris:artUrl": "file:///" + "a" * 10_000_000})
        self.enorme = dbus.Dictionary(m, signature="sv")

    def tocador(self):
        return {"PlaybackStatus": self.status, "Rate": dbus.Double(1.0), "Metadata": self.metadados(),
                "Position": dbus.Int64(self.posicao), "CanGoNext": True, "CanGoPrevious": True,
                "CanSeek": True, "CanPlay": True, "CanPause": True, "CanControl": True}

    def mudar(self, props):
        self.PropertiesChanged(TOCADOR, props, [])

    @dbus.service.method(PROPS, in_signature="ss", out_signature="v")
    def Get(self, interface, nome):
        if interface == RAIZ:
            if nome == "DesktopEntry" and self.entrada:
                return self.entrada
            if nome == "Identity" and self.identidade:
                return self.identidade
            raise dbus.exceptions.DBusException("sem propriedade", name="org.freedesktop.DBus.Error.InvalidArgs")
        return self.tocador()[nome]

    @dbus.service.method(PROPS, in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        if interface == TOCADOR:
            return self.tocador()
        r = {"Identity": self.identidade} if self.identidade else {}
        if self.entrada:
            r["DesktopEntry"] = self.entrada
        return r

    @dbus.service.signal(PROPS, signature="sa{sv}as")
    def PropertiesChanged(self, interface, mudou, invalidas):
        pass

    @dbus.service.signal(TOCADOR, signature="x")
    def Seeked(self, posicao):
        pass

    def _status(self, s):
        self.status = s
        self.mudar({"PlaybackStatus": s})

    @dbus.service.method(TOCADOR)
    def Next(self):
        anotar("Next")

    @dbus.service.method(TOCADOR)
    def Previous(self):
        anotar("Previous")

    @dbus.service.method(TOCADOR)
    def PlayPause(self):
        anotar("PlayPause")
        self._status("Paused" if self.status == "Playing" else "Playing")

    @dbus.service.method(TOCADOR)
    def Stop(self):
        anotar("Stop")
        self._status("Stopped")

    @dbus.service.method(TOCADOR)
    def Play(self):
        anotar("Play")
        self._status("Playing")

    @dbus.service.method(TOCADOR)
    def Pause(self):
        anotar("Pause")
        self._status("Paused")

    @dbus.service.method(TOCADOR, in_signature="ox")
    def SetPosition(self, faixa, posicao):
        anotar("SetPosition %s %d" % (faixa, posicao))
        if faixa == FAIXA:
            self.posicao = int(posicao)
            self.Seeked(dbus.Int64(self.posicao))

    @dbus.service.method(TOCADOR, in_signature="x")
    def Seek(self, desvio):
        anotar("Seek %d" % desvio)


def principal():
    nome, titulo, artista, capa, status, entrada = sys.argv[1:7]
    identidade = sys.argv[7] if len(sys.argv) > 7 else "Tocador de teste"
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    t = Tocador(bus, titulo, artista, "" if capa == "-" else capa, status, "" if entrada == "-" else entrada,
                "" if identidade == "-" else identidade)
    _nome = dbus.service.BusName(RAIZ + "." + nome, bus)
    laco = GLib.MainLoop()

    resto = [b""]

    # Lines written together arrive in one read: each is taken, none is left
    # waiting in a buffer the watch does not see.
    def entrada(_fonte, _condicao):
        dados = os.read(sys.stdin.fileno(), 65536)
        if not dados:
            laco.quit()
            return False
        resto[0] += dados
        *linhas, resto[0] = resto[0].split(b"\n")
        for texto in linhas:
            linha(texto.decode("utf-8"))
        return True

    def linha(texto):
        chave, _, valor = texto.partition(" ")
        if chave == "status":
            t._status(valor)
        elif chave in ("titulo", "artista", "capa"):
            setattr(t, chave, valor)
            t.mudar({"Metadata": t.metadados()})
        elif chave == "enorme":
            if not t.enorme:
                t.fazer_enorme()
            t.mudar({"Metadata": t.metadados()})
        elif chave == "titulo_sem_valor":  # said changed, without the value
            t.titulo = valor
            t.PropertiesChanged(TOCADOR, dbus.Dictionary({}, signature="sv"), ["Metadata"])

    GLib.io_add_watch(sys.stdin, GLib.IO_IN | GLib.IO_HUP, entrada)
    anotar("pronto")
    laco.run()


principal()
