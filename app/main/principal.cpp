#include "app/main/principal.h"

#include <QApplication>
#include <QMouseEvent>
#include <QQmlEngine>
#include <QTimer>
#include <QWindow>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <optional>
#include <thread>
#include <unistd.h>

#include "app/janela/janela_principal.h"
#include "app/main/acordar.h"
#include "app/main/bandeja.h"
#include "app/main/caixa.h"
#include "app/main/encaminhar.h"
#include "app/main/guarda_tempo.h"
#include "app/main/partida.h"
#include "app/main/passo.h"
#include "app/main/roda.h"
#include "app/main/vigia.h"
#include "app/main/widget_processo.h"
#include "apps/icones.h"
#include "comum/caminho.h"
#include "config/configuracao.h"
#include "controlador/canais.h"
#include "controlador/encerrar.h"
#include "controlador/mudos.h"
#include "controlador/pedidos.h"
#include "controlador/tique.h"
#include "erros/registro.h"
#include "json/valores.h"
#include "plataforma/linux/nativo.h"
#include "plataforma/simulada/maquina.h"
#include "sistema/autostart.h"
#include "sistema/barra.h"
#include "sistema/instancia.h"

namespace app::main {

namespace {

using controlador::Controlador;

// The panic hook is process-wide by nature: it needs the services to log.
std::optional<plataforma::Sistema> sistema_do_panico;
std::terminate_handler gancho_anterior = nullptr;

void gancho_panico() {
  std::string mensagem = "falha: terminate chamado";
  if (auto e = std::current_exception()) {
    try {
      std::rethrow_exception(e);
    } catch (const std::exception& x) {
      mensagem = std::string("falha: ") + x.what();
    } catch (...) {
      mensagem = "falha: exceção desconhecida";
    }
  }
  if (sistema_do_panico) erros::anotar(*sistema_do_panico, mensagem);
  if (gancho_anterior) gancho_anterior();
  std::abort();
}

std::optional<std::string> caminho_programa() {
  std::error_code ec;
  auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || p.empty()) return std::nullopt;
  return p.string();
}

std::optional<std::string> texto_env(const plataforma::Ambiente& a, const char* nome) { return a.obter(nome); }

// The window side of the main tick.
class InterfaceQt final : public InterfacePasso {
 public:
  InterfaceQt(janela::JanelaPrincipal& j, std::shared_ptr<EstadoApp> estado, std::unique_ptr<Bandeja>& bandeja)
      : janela_(j), estado_(std::move(estado)), bandeja_(bandeja) {
    timer_passo_.setSingleShot(true);
    timer_aparar_.setSingleShot(true);
  }
  bool janela_visivel() override { return janela_.janela().isVisible(); }
  int pagina() override { return janela_.raiz().pagina(); }
  void definir_pagina(int p) override { janela_.raiz().definir_pagina(p); }
  bool frente_eh_nossa() override { return janela_.janela().isActive(); }
  void mostrar_janela() override;
  void esconder_janela() override {
    janela_.esconder();
    timer_aparar_.start(5000);  // trimming the working set has no Linux counterpart
  }
  double fator_escala() override { return janela_.fator_escala(); }
  void atualizar_tela(Controlador&) override {}  // the binding layer fills this in
  void disparar_mostrador(Controlador&, const std::string&, std::optional<int32_t>, bool, double) override {}
  bool balao(const std::string& titulo, const std::string& texto) override {
    if (!bandeja_) return false;
    bandeja_->balao(titulo, texto);
    return true;
  }
  void caixa(int tipo, const std::string& texto) override {
    caixa_nao_modal(*estado_->emprestar()->sistema.ambiente, tipo, texto);
  }
  void caixa_ouvir_microfone() override {
    const plataforma::Sistema s = estado_->emprestar()->sistema;
    main::caixa_ouvir_microfone(s);
  }
  void reiniciar_widget() override {}  // the widget host comes with the widget
  void armar_timer(std::chrono::nanoseconds atraso) override {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(atraso).count();
    timer_passo_.start(static_cast<int>(std::clamp<int64_t>(ms, 1, 1 << 30)));
  }
  void encerrar_processo(int codigo) override {
    bandeja_.reset();
    std::fflush(nullptr);
    std::_Exit(codigo);
  }

  QTimer timer_passo_, timer_aparar_;
  bool mostrada_antes_ = false;

 private:
  janela::JanelaPrincipal& janela_;
  std::shared_ptr<EstadoApp> estado_;
  std::unique_ptr<Bandeja>& bandeja_;
};

void InterfaceQt::mostrar_janela() {
  QQuickWindow& w = janela_.janela();
  if (!w.isVisible()) {
    if (mostrada_antes_) {
      (void)janela_.mostrar();
    } else {
      std::optional<std::pair<int, int>> salvo;
      bool maximizar = false;
      {
        auto c = estado_->emprestar();
        salvo = tamanho_janela_salvo(c->config);
        maximizar = json::verdadeiro(json::membro(c->config, "janela_maximizada"));
      }
      const double dpr = w.devicePixelRatio() > 0 ? w.devicePixelRatio() : 1.0;
      if (salvo) w.resize(static_cast<int>(salvo->first / dpr), static_cast<int>(salvo->second / dpr));
      (void)janela_.mostrar();
      if (maximizar) {
        QTimer::singleShot(150, &w, [&w] {
          if (w.visibility() != QWindow::Maximized) w.showMaximized();
        });
      } else if (salvo) {
        QTimer::singleShot(300, &w, [&w, salvo, dpr] {
          const QSize atual = w.size() * dpr;
          if (w.visibility() != QWindow::Maximized && atual != QSize(salvo->first, salvo->second))
            w.resize(static_cast<int>(salvo->first / dpr), static_cast<int>(salvo->second / dpr));
        });
      }
      mostrada_antes_ = true;
    }
  }
  {
    auto c = estado_->emprestar_mut();
    atualizar_tela(*c);
    c->alterado = false;
  }
  if (w.visibility() == QWindow::Minimized) w.showNormal();
  w.raise();
  w.requestActivate();
}

// Delivers synthetic pointer events in logical pixels; a move after a
// press carries the held left button.
void entregar_ponteiro(QQuickWindow& w, const EventoPonteiro& e, bool& pressionado) {
  using T = EventoPonteiro::Tipo;
  const QPointF p(e.x, e.y);
  QEvent::Type tipo = QEvent::MouseMove;
  Qt::MouseButton botao = Qt::NoButton;
  if (e.tipo == T::pressionar) {
    tipo = QEvent::MouseButtonPress;
    botao = Qt::LeftButton;
    pressionado = true;
  } else if (e.tipo == T::soltar) {
    tipo = QEvent::MouseButtonRelease;
    botao = Qt::LeftButton;
    pressionado = false;
  }
  const Qt::MouseButtons botoes = pressionado ? Qt::MouseButtons(Qt::LeftButton) : Qt::MouseButtons();
  QMouseEvent ev(tipo, p, w.mapToGlobal(p), botao, botoes, Qt::NoModifier);
  QCoreApplication::sendEvent(&w, &ev);
}

// Runs `f` when the window system asks the main window to close.
class FiltroFechar final : public QObject {
 public:
  explicit FiltroFechar(std::function<bool()> f) : f_(std::move(f)) {}
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() != QEvent::Close) return false;
    if (f_()) {
      e->ignore();
      return true;
    }
    return false;
  }

 private:
  std::function<bool()> f_;
};

}  // namespace

int principal(int argc, char** argv) {
  // 1. The arguments.
  std::vector<std::string> args(argv, argv + argc);

  // The services: the real clock, environment, files, named objects and
  // logon entries; stand-ins for what this machine does not have.
  const plataforma::Sistema nativo = plataforma::nativo::criar_sistema();
  static plataforma::simulada::Maquina maquina(std::filesystem::temp_directory_path() /
                                               ("pravex-maquina-" + std::to_string(getuid())));
  (void)maquina.carregar(plataforma::simulada::Maquina::descricao_padrao());
  const plataforma::Sistema sistema = maquina.sistema_sobre(nativo);

  // 2. The panic hook.
  sistema_do_panico = sistema;
  gancho_anterior = std::set_terminate(&gancho_panico);

  // 3. The widget process.
  if (sistema::tem_argumento(args, "--widget")) return executar_widget(argc, argv);

  // 4. A quit request for the running copy.
  if (sistema::tem_argumento(args, "--sair")) {
    sistema::pedir_saida(sistema);
    return 0;
  }

  QApplication aplicacao(argc, argv);
  aplicacao.setApplicationName(QStringLiteral("PRAVEX"));
  aplicacao.setQuitOnLastWindowClosed(false);
  const plataforma::Ambiente& ambiente = *sistema.ambiente;
  const bool teste = sistema::modo_teste(ambiente);

  // 5-7. One copy per session, and its two events.
  sistema::Instancia instancia;
  sistema::EventosInstancia eventos;
  if (!sistema::teste_sem_instancia(ambiente)) {
    instancia = sistema::verificar_instancia(
        sistema, args, [&](int tipo, const std::string& texto) { return caixa_mensagem(ambiente, tipo, texto); });
    if (!instancia.seguir) return 0;
    eventos = sistema::criar_eventos(sistema);
  }

  // 8-9. The main window, not shown yet.
  QQmlEngine motor;
  auto criada = janela::JanelaPrincipal::criar(motor);
  if (!criada) throw std::runtime_error("janela " + criada.error());
  janela::JanelaPrincipal& jan = **criada;
  janela::Raiz& raiz = jan.raiz();
  raiz.definir_versao(std::string(controlador::versao_programa) + " beta");

  // 11-13. The configuration, noting a first run.
  const std::string caminho_cfg = config::caminho_config(ambiente);
  const bool primeira = !sistema.arquivos->existe(caminho_cfg);
  config::Configuracao cfg = config::carregar(*sistema.arquivos, caminho_cfg);

  // 16, 29. The controller, with the MIDI forwarder beside it.
  auto montagem = controlador::montar(sistema, std::move(cfg), &acordar_interface);
  std::thread(encaminhar_eventos_midi, std::move(montagem.encaminhador_midi.de_dispositivo),
              std::move(montagem.encaminhador_midi.para_fila), acordar_compartilhado())
      .detach();
  montagem.controlador.primeira_execucao = primeira;
  if (auto exe = caminho_programa()) {
    std::string nome = caminho::nome(*exe);
    for (char& ch : nome)
      if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    montagem.controlador.nome_exe = nome;
  }
  const controlador::Notificador notificador = montagem.controlador.notificador;
  auto estado = std::make_shared<EstadoApp>(std::move(montagem.controlador));

  // 35-38. The tray, when the desktop has one.
  std::unique_ptr<Bandeja> bandeja = Bandeja::criar(notificador);

  // 39. The main tick, in its cell and in the UI thread's slot.
  InterfaceQt ui(jan, estado, bandeja);
  auto contexto = std::make_shared<ContextoPasso>();
  contexto->sair = eventos.sair;
  contexto->mostrar = eventos.mostrar;
  contexto->estado = estado;
  contexto->ui = &ui;
  contexto->entradas.tique = &controlador::tique;
  contexto->entradas.encerrar = &controlador::encerrar;
  contexto->entradas.desligar_ouvir_microfone = &controlador::desligar_ouvir_microfone;
  contexto->entradas.alvo_canal = &controlador::alvo_canal;
  contexto->entradas.canal_mudo = &controlador::canal_mudo;
  auto passo = std::make_shared<const std::function<void()>>([contexto] { passo_principal(*contexto); });
  instalar_passo(passo);
  QObject::connect(&ui.timer_passo_, &QTimer::timeout, [passo] { (*passo)(); });

  // 40. The 1 s window watch, which also runs the tick at least once a second.
  QTimer vigia;
  QObject::connect(&vigia, &QTimer::timeout, [&] {
    {
      auto c = estado->emprestar_mut();
      QQuickWindow& w = jan.janela();
      LeituraJanela l;
      l.mostrada_antes = ui.mostrada_antes_;
      l.visivel = w.isVisible();
      l.minimizada = w.visibility() == QWindow::Minimized;
      l.maximizada = w.visibility() == QWindow::Maximized;
      const QSize fisico = w.size() * w.devicePixelRatio();
      l.largura = fisico.width();
      l.altura = fisico.height();
      if (l.mostrada_antes && l.visivel && !l.minimizada) raiz.definir_maximizada(l.maximizada);
      vigiar_janela(*c, l);
    }
    (*passo)();
  });
  vigia.start(1000);

  // 42, 46. The callbacks of the window frame.
  raiz.ao_pressionar_titulo([&] { jan.iniciar_movimento(); });
  raiz.ao_arrastar_borda([&](int codigo) { jan.iniciar_redimensionamento(codigo); });
  raiz.ao_minimizar([&] { jan.janela().showMinimized(); });
  raiz.ao_maximizar([&] {
    QQuickWindow& w = jan.janela();
    w.visibility() == QWindow::Maximized ? w.showNormal() : w.showMaximized();
  });
  raiz.ao_fechar_janela([&] { ui.esconder_janela(); });
  raiz.ao_sair([notificador] { controlador::notificar(notificador, controlador::evento::Sair{}); });
  raiz.ao_navegar([&](int pagina) {
    raiz.definir_pagina(pagina);
    estado->emprestar_mut()->alterado = true;
    (*passo)();
  });

  // 47. The system's close request: hidden with a tray; without one the
  // program ends, after the controller's shutdown has run.
  FiltroFechar filtro([&] {
    if (bandeja) {
      ui.esconder_janela();
      return true;
    }
    {
      auto c = estado->emprestar_mut();
      if (contexto->entradas.encerrar) contexto->entradas.encerrar(*c);
    }
    std::fflush(nullptr);
    std::_Exit(0);
  });
  jan.janela().installEventFilter(&filtro);

  // 48. Autostart.
  if (!teste) sistema::verificar_autostart(*estado->emprestar_mut(), caminho_programa());

  // 50, 53-54. Notices, first tasks, sample notifications.
  {
    auto c = estado->emprestar_mut();
    avisos_iniciais(*c);
    tarefas_iniciais(*c);
    if (teste) {
      if (auto n = texto_env(ambiente, "PRAVEX_NOTIF")) alertas_de_teste(*c, *n);
    }
  }

  // 56. The taskbar buttons, every 500 ms.
  sistema::BarraMiniaturas barra(notificador);
  const bool imprimir_barra = teste && ambiente.obter("PRAVEX_BARRA").has_value();
  QTimer timer_barra;
  QObject::connect(&timer_barra, &QTimer::timeout, [&] {
    GuardaTempo g(sistema, "botões da barra de tarefas e microfone");
    EstadoBarra e;
    if (contexto->entradas.estado_barra) e = contexto->entradas.estado_barra(*estado->emprestar());
    const bool adicionados =
        sistema.barra_tarefas && barra.atualizar(*sistema.barra_tarefas, e.tem_midia, e.tocando, e.microfone);
    if (imprimir_barra) {
      std::fprintf(stdout, "barra de tarefas: botões pendurados = %s\n", adicionados ? "true" : "false");
      std::fflush(stdout);
    }
  });
  timer_barra.start(500);

  // 58. The first page.
  if (auto p = pagina_do_argumento(args)) {
    raiz.definir_pagina(*p);
    estado->emprestar_mut()->alterado = true;
  }

  // 59. Shown unless it starts in the tray.
  if (!(sistema::tem_argumento(args, "--minimizado") && bandeja)) ui.mostrar_janela();

  // 60. The stall watch: a gap between two runs is time the UI thread was busy.
  QTimer travamento;
  plataforma::Instante anterior = sistema.relogio->monotonico();
  QObject::connect(&travamento, &QTimer::timeout, [&] {
    const plataforma::Instante agora = sistema.relogio->monotonico();
    const double lacuna = (static_cast<double>(agora.segundos) - static_cast<double>(anterior.segundos)) +
                          (static_cast<double>(agora.nanos) - static_cast<double>(anterior.nanos)) / 1e9;
    anterior = agora;
    if (travou_previa(lacuna, raiz.pagina(), raiz.aba_ajustes(), raiz.subaba_letra())) previa_travada().exchange(true);
    if (auto linha = linha_travamento(lacuna, raiz.pagina(), raiz.aba_ajustes(), raiz.subaba_letra(), ""))
      erros::anotar(sistema, *linha);
  });
  travamento.start(500);

  // 61. The first tick.
  (*passo)();

  // 62. Test hooks.
  std::vector<std::unique_ptr<QTimer>> ganchos;
  const auto armar = [&](int ms, std::function<void()> f) {
    auto t = std::make_unique<QTimer>();
    t->setSingleShot(true);
    QObject::connect(t.get(), &QTimer::timeout, std::move(f));
    t->start(ms);
    ganchos.push_back(std::move(t));
  };
  if (teste) {
    if (auto abrir = texto_env(ambiente, "PRAVEX_ABRIR")) {
      const auto n = numeros_abrir(*abrir);
      raiz.definir_pagina(n[0]);
      raiz.definir_aba_ajustes(n[1]);
      raiz.definir_subaba_letra(n[2]);
      ui.mostrar_janela();
    }
    if (auto tema = texto_env(ambiente, "PRAVEX_TROCAR_TEMA")) {
      armar(1200, [&raiz, t = *tema] { t == "botao" ? raiz.trocar_tema() : raiz.alterar_ajuste("c:tema", t); });
    }
    if (auto acao = texto_env(ambiente, "PRAVEX_ACAO")) {
      armar(1500, [&raiz, t = *acao] {
        for (const auto& [chave, valor] : acoes_teste(t)) raiz.alterar_ajuste(chave, valor);
      });
    }
    if (auto clique = texto_env(ambiente, "PRAVEX_CLIQUE")) {
      armar(1200, [&jan, t = *clique] {
        bool pressionado = false;
        for (const auto& e : eventos_clique(t)) entregar_ponteiro(jan.janela(), e, pressionado);
      });
    }
    if (auto destino = texto_env(ambiente, "PRAVEX_CAPTURA")) {
      armar(3000, [&jan, &sistema, d = *destino] {
        const QImage foto = jan.capturar().convertToFormat(QImage::Format_RGBA8888);
        if (!foto.isNull()) {
          ImagemRgba img;
          img.largura = static_cast<uint32_t>(foto.width());
          img.altura = static_cast<uint32_t>(foto.height());
          img.pixels.resize(static_cast<std::size_t>(foto.width()) * foto.height() * 4);
          for (int y = 0; y < foto.height(); ++y)
            std::memcpy(img.pixels.data() + static_cast<std::size_t>(y) * foto.width() * 4, foto.constScanLine(y),
                        static_cast<std::size_t>(foto.width()) * 4);
          if (auto png = apps::codificar_png(img))
            (void)sistema.arquivos->substituir(d, std::string(png->begin(), png->end()));
        }
        QCoreApplication::quit();
      });
    }
  }

  // 63. The event loop; it returns only for the capture hook.
  aplicacao.exec();

  // 64. Shutdown.
  {
    auto c = estado->emprestar_mut();
    if (contexto->entradas.encerrar) contexto->entradas.encerrar(*c);
  }
  ganchos.clear();
  travamento.stop();
  timer_barra.stop();
  vigia.stop();
  instalar_passo(nullptr);
  bandeja.reset();
  return 0;
}

}  // namespace app::main
