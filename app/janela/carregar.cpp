#include "app/janela/carregar.h"

#include <QImageReader>
#include <QQmlComponent>
#include <QQuickImageProvider>
#include <QtQml/QQmlExtensionPlugin>
#include <algorithm>
#include <future>
#include <mutex>
#include <optional>
#include <vector>

Q_IMPORT_QML_PLUGIN(PravexPlugin)
Q_IMPORT_QML_PLUGIN(Pravex_DesenhoPlugin)

namespace app::janela {

namespace {

// A picture of the module's imagens/ folder as Qt Quick reads a local file:
// scaled by the reader when a size is asked for.
QImage ler_imagem_fixa(const QString& nome, const QSize& pedido) {
  QImageReader leitor(QStringLiteral(":/qt/qml/Pravex/imagens/") + nome);
  if (pedido.isValid()) leitor.setScaledSize(pedido);
  return leitor.read();
}

// The window frame's pictures, image://fixas/<file>. Decoding the background
// art and the logo took a tenth of the time before the first frame, on the
// UI thread, in the middle of building the markup; they are decoded on
// threads of their own from when the engine is prepared, and the markup
// waits for them only if it gets there first. Any other file or size is
// read when asked.
class ImagensFixas final : public QQuickImageProvider {
 public:
  ImagensFixas() : QQuickImageProvider(QQuickImageProvider::Image) {
    // The sizes the frame asks for: the art at its own size, the logo at its
    // sourceSize.
    for (auto [nome, pedido] :
         {std::pair{QStringLiteral("arte_fundo.png"), QSize()}, std::pair{QStringLiteral("logo.png"), QSize(128, 128)}})
      antecipadas_.push_back({nome, pedido, std::async(std::launch::async, ler_imagem_fixa, nome, pedido).share()});
  }

  QImage requestImage(const QString& id, QSize* tamanho, const QSize& pedido) override {
    std::optional<std::shared_future<QImage>> antecipada;
    {
      std::lock_guard g(trava_);
      auto achada = std::find_if(antecipadas_.begin(), antecipadas_.end(),
                                 [&](const Antecipada& a) { return a.nome == id && a.pedido == pedido; });
      // Served once: Qt's picture cache keeps it from then on, and a later
      // request (after the cache let it go) reads the file again.
      if (achada != antecipadas_.end()) {
        antecipada = std::move(achada->imagem);
        antecipadas_.erase(achada);
      }
    }
    const QImage imagem = antecipada ? antecipada->get() : ler_imagem_fixa(id, pedido);
    if (tamanho) *tamanho = imagem.size();
    return imagem;
  }

 private:
  struct Antecipada {
    QString nome;
    QSize pedido;
    std::shared_future<QImage> imagem;
  };
  std::mutex trava_;
  std::vector<Antecipada> antecipadas_;
};

}  // namespace

void preparar_motor(QQmlEngine& motor) {
  // Qt 6.4 does not look for compiled-in modules there by itself (6.5 does).
  motor.addImportPath(QStringLiteral("qrc:/qt/qml"));
  if (!motor.imageProvider(QStringLiteral("fixas"))) motor.addImageProvider(QStringLiteral("fixas"), new ImagensFixas);
}

std::expected<std::unique_ptr<QQuickWindow>, std::string> carregar_janela(
    QQmlEngine& motor, QQmlContext& contexto, const QUrl& url,
    const std::function<std::expected<void, std::string>()>& antes_de_criar) {
  preparar_motor(motor);
  // Qt 6.4 has no loadFromModule: the module's root is loaded by its URL.
  QQmlComponent componente(&motor, url, QQmlComponent::PreferSynchronous);
  if (antes_de_criar)
    if (auto pronto = antes_de_criar(); !pronto) return std::unexpected(pronto.error());
  std::unique_ptr<QObject> objeto(componente.create(&contexto));
  if (!objeto) {
    std::string erro = "a janela não carregou";
    for (const auto& e : componente.errors()) erro += "; " + e.toString().toStdString();
    return std::unexpected(erro);
  }
  auto* janela = qobject_cast<QQuickWindow*>(objeto.get());
  if (!janela) return std::unexpected(std::string("a marcação da janela não descreve uma janela"));
  (void)objeto.release();  // `janela` is the same object and owns it from here
  return std::unique_ptr<QQuickWindow>(janela);
}

}  // namespace app::janela
