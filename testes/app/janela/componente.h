/*
 * Builds a QML window from a snippet of markup and gives tests the means to drive it and look
 * inside. montar must run first, since the other helpers read the window it creates. Time moves
 * through relogio, so animations advance by the amounts a test asks for.
 */
#pragma once
// A small window around one shared component, in a context carrying a
// window's globals; what the component raises is recorded in the window's
// `registro` text.
#include <gtest/gtest.h>

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <memory>

#include "apoio.h"
#include "app/janela/carregar.h"
#include "app/janela/globais.h"

namespace teste {

using app::janela::GlobaisJanela;

class Componente : public testing::Test {
 protected:
  void montar(const char* corpo) {
    const QByteArray qml = QByteArray(
                               "import QtQuick\nimport QtQuick.Window\nimport Pravex\nimport Pravex.Desenho\n"
                               "Window { id: w; width: 400; height: 300; visible: true\n"
                               "  property string registro: ''\n") +
                           corpo + "\n}\n";
    app::janela::preparar_motor(motor);
    QQmlComponent c(&motor);
    c.setData(qml, QUrl(QStringLiteral("file:///teste/componente.qml")));
    janela.reset(qobject_cast<QQuickWindow*>(c.create(globais.contexto.get())));
    ASSERT_TRUE(janela) << c.errorString().toStdString();
    relogio.avancar(10);
  }
  QString registro() const { return janela->property("registro").toString(); }
  void limpar() { janela->setProperty("registro", QString()); }
  QQuickItem* item(const char* nome) {
    QQuickItem* i = por_nome(janela->contentItem(), QLatin1String(nome));
    if (!i) ADD_FAILURE() << "sem o item " << nome;
    return i;
  }
  // Depth first, testing the item itself before its children, so the first match in child order
  // wins.
  static QQuickItem* por_nome(QQuickItem* i, QLatin1String nome) {
    if (i->objectName() == nome) return i;
    for (QQuickItem* f : i->childItems())
      if (QQuickItem* r = por_nome(f, nome)) return r;
    return nullptr;
  }
  // The instance a condition (a Loader with this object name) holds.
  QQuickItem* parte(QQuickItem* dentro, const char* id) {
    // A missing Loader is a test failure, while a Loader that holds nothing gives null quietly.
    // Tests rely on that difference when they compare a part with nullptr.
    if (QQuickItem* l = achar(dentro, QLatin1String(id))) return l->property("item").value<QQuickItem*>();
    ADD_FAILURE() << "sem a parte " << id;
    return nullptr;
  }
  static QQuickItem* achar(QQuickItem* i, QLatin1String id) { return teste::achar(i, id); }
  QString imagem(int largura, int altura) {
    QImage q(largura, altura, QImage::Format_RGBA8888);
    q.fill(Qt::white);
    return globais.armazem->guardar(QStringLiteral("teste"), q);
  }

  RelogioAnimacao relogio;
  QQmlEngine motor;
  GlobaisJanela globais{motor};
  // Declared last so that it is destroyed first, while the engine and the context it was created
  // in still exist.
  std::unique_ptr<QQuickWindow> janela;
};

}  // namespace teste
