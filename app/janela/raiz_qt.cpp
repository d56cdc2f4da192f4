#include "app/janela/raiz_qt.h"

#include <QAbstractItemModel>
#include <QMetaMethod>
#include <QPointF>
#include <QStringList>
#include <QVariantMap>

#include "app/janela/conversao.h"

namespace app::janela {

namespace {

// A slot made at run time for one QML signal: Qt calls qt_metacall with the
// signal's arguments, which arrive here as variants of their own types.
class Receptor : public QObject {
 public:
  Receptor(QObject& emissor, const QMetaMethod& sinal, std::function<void(const QVariantList&)> receber)
      : sinal_(sinal), receber_(std::move(receber)) {
    QMetaObject::connect(&emissor, sinal.methodIndex(), this, QObject::staticMetaObject.methodCount(),
                         Qt::DirectConnection);
  }

  int qt_metacall(QMetaObject::Call chamada, int id, void** argumentos) override {
    id = QObject::qt_metacall(chamada, id, argumentos);
    if (id < 0 || chamada != QMetaObject::InvokeMetaMethod) return id;
    if (id == 0) {
      QVariantList lista;
      for (int i = 0; i < sinal_.parameterCount(); ++i)
        lista.append(QVariant(sinal_.parameterMetaType(i), argumentos[i + 1]));
      receber_(lista);
    }
    return id - 1;
  }

 private:
  QMetaMethod sinal_;
  std::function<void(const QVariantList&)> receber_;
};

// Plain values to and from the root's QML properties and signal arguments.
QVariant variante(int v) { return v; }
QVariant variante(double v) { return v; }
QVariant variante(bool v) { return v; }
QVariant variante(const std::string& v) { return QString::fromStdString(v); }
QVariant variante(const ui::Cor& v) { return para_qt(v); }
QVariant variante(const std::vector<std::string>& v) {
  QStringList l;
  for (const auto& s : v) l.append(QString::fromStdString(s));
  return l;
}

template <class T>
T valor(const QVariant& v);
template <>
int valor<int>(const QVariant& v) {
  return v.toInt();
}
template <>
double valor<double>(const QVariant& v) {
  return v.toDouble();
}
template <>
bool valor<bool>(const QVariant& v) {
  return v.toBool();
}
template <>
std::string valor<std::string>(const QVariant& v) {
  return v.toString().toStdString();
}
template <>
ui::Cor valor<ui::Cor>(const QVariant& v) {
  return de_qt(v.value<QColor>());
}
template <>
Ponto valor<Ponto>(const QVariant& v) {
  const QPointF p = v.toPointF();
  return {p.x(), p.y()};
}
template <>
std::vector<std::string> valor<std::vector<std::string>>(const QVariant& v) {
  std::vector<std::string> r;
  for (const auto& s : v.toStringList()) r.push_back(s.toStdString());
  return r;
}

}  // namespace

RaizQt::RaizQt(QQuickWindow& raiz, ArmazemImagens& armazem) : raiz_(raiz), armazem_(armazem) {
#define PRAVEX_C0(nome) conectar(#nome, [this](const QVariantList&) { nome(); });
#define PRAVEX_C1(nome, t1) conectar(#nome, [this](const QVariantList& a) { nome(valor<tipos::t1>(a.value(0))); });
#define PRAVEX_C2(nome, t1, t2) \
  conectar(#nome, [this](const QVariantList& a) { nome(valor<tipos::t1>(a.value(0)), valor<tipos::t2>(a.value(1))); });
#define PRAVEX_C3(nome, t1, t2, t3)                                                                 \
  conectar(#nome, [this](const QVariantList& a) {                                                   \
    nome(valor<tipos::t1>(a.value(0)), valor<tipos::t2>(a.value(1)), valor<tipos::t3>(a.value(2))); \
  });
  PRAVEX_CHAMADAS_RAIZ(PRAVEX_C0, PRAVEX_C1, PRAVEX_C2, PRAVEX_C3)
#undef PRAVEX_C0
#undef PRAVEX_C1
#undef PRAVEX_C2
#undef PRAVEX_C3
}

RaizQt::~RaizQt() = default;

void RaizQt::conectar(const char* nome, std::function<void(const QVariantList&)> receber) {
  const QMetaObject* meta = raiz_.metaObject();
  for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
    const QMetaMethod m = meta->method(i);
    if (m.methodType() == QMetaMethod::Signal && m.name() == nome) {
      receptores_.push_back(std::make_unique<Receptor>(raiz_, m, std::move(receber)));
      return;
    }
  }
  qFatal("a janela não declara a chamada %s", nome);
}

QVariant RaizQt::variante_estrutura(const Estrutura& e) {
  QVariantMap mapa;
  for (const auto& [campo, v] : e) {
    const QString chave = QString::fromStdString(campo);
    std::visit(
        [&](const auto& x) {
          using T = std::decay_t<decltype(x)>;
          if constexpr (std::is_same_v<T, Imagem>)
            mapa.insert(chave, armazem_.guardar(QStringLiteral("estrutura.") + chave, x));
          else
            mapa.insert(chave, variante(x));
        },
        v);
  }
  return mapa;
}

// Getters and setters, one pair per row of the table. Pictures, models and
// structures keep their C++ value on this side and hand the markup its Qt form.
template <class T>
void RaizQt::ler(const char* nome, T& saida) const {
  const QMetaProperty p = propriedade(nome);
  saida = valor<T>(p.isValid() ? p.read(&raiz_) : raiz_.property(nome));
}
void RaizQt::ler(const char* nome, Imagem& saida) const {
  const auto it = imagens_.find(nome);
  saida = it == imagens_.end() ? nullptr : it->second;
}
void RaizQt::ler(const char* nome, tipos::modelo& saida) const {
  const auto it = modelos_.find(nome);
  saida = it == modelos_.end() ? nullptr : it->second;
}
void RaizQt::ler(const char* nome, Estrutura& saida) const {
  const auto it = estruturas_.find(nome);
  saida = it == estruturas_.end() ? Estrutura{} : it->second;
}

QMetaProperty RaizQt::propriedade(const char* nome) const {
  if (auto it = propriedades_.find(nome); it != propriedades_.end()) return it->second;
  const QMetaObject* meta = raiz_.metaObject();
  const int i = meta->indexOfProperty(nome);
  return propriedades_.emplace(nome, i >= 0 ? meta->property(i) : QMetaProperty()).first->second;
}

void RaizQt::definir(const char* nome, const QVariant& v) {
  if (const QMetaProperty p = propriedade(nome); p.isValid())
    p.write(&raiz_, v);
  else
    raiz_.setProperty(nome, v);
}

template <class T>
void RaizQt::escrever(const char* nome, const T& v) {
  definir(nome, variante(v));
}
void RaizQt::escrever(const char* nome, const Imagem& v) {
  // The same picture again (a refresh that changed nothing): no conversion,
  // no new URL, no reload in the markup.
  auto [it, nova] = imagens_.try_emplace(nome, v);
  if (!nova) {
    if (it->second == v || (it->second && v && *it->second == *v)) return;
    it->second = v;
  }
  definir(nome, armazem_.guardar(QStringLiteral("raiz.") + QLatin1String(nome), v));
}
void RaizQt::escrever(const char* nome, const tipos::modelo& v) {
  modelos_[nome] = v;
  definir(nome, QVariant::fromValue<QObject*>(dynamic_cast<QAbstractItemModel*>(v.get())));
}
void RaizQt::escrever(const char* nome, const Estrutura& v) {
  estruturas_[nome] = v;
  definir(nome, variante_estrutura(v));
}

#define PRAVEX_LER(tipo, nome)       \
  tipos::tipo RaizQt::nome() const { \
    tipos::tipo r{};                 \
    ler(#nome, r);                   \
    return r;                        \
  }
#define PRAVEX_ESCREVER(tipo, nome) \
  PRAVEX_LER(tipo, nome)            \
  void RaizQt::definir_##nome(const tipos::tipo& v) { escrever(#nome, v); }
PRAVEX_PROPRIEDADES_RAIZ(PRAVEX_ESCREVER, PRAVEX_LER)
#undef PRAVEX_ESCREVER
#undef PRAVEX_LER

}  // namespace app::janela
