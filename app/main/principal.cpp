#include "app/main/principal.h"

#include <malloc.h>
#include <unistd.h>

#include <QApplication>
#include <QQmlEngine>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <optional>
#include <thread>

#include "app/graficos/chamadas.h"
#include "app/graficos/tema.h"
#include "app/janela/janela_principal.h"
#include "app/main/acordar.h"
#include "app/main/bandeja.h"
#include "app/main/caixa.h"
#include "app/main/encaminhar.h"
#include "app/main/guarda_tempo.h"
#include "app/main/medidores.h"
#include "app/main/montagem.h"
#include "app/main/operacoes_qt.h"
#include "app/main/partida.h"
#include "app/main/passo.h"
#include "app/main/previa_widget.h"
#include "app/main/relato_midia.h"
#include "app/main/roda.h"
#include "app/main/roda_ui.h"
#include "app/main/shell_qt.h"
#include "app/main/tela.h"
#include "app/main/temporizadores.h"
#include "app/main/timer_qt.h"
#include "app/main/vigia.h"
#include "app/main/widget_processo.h"
#include "app/modo_view/alternar.h"
#include "app/mostrador/janela_qt.h"
#include "app/mostrador/sobreposicao.h"
#include "app/vinculo/ajustes_tratadores.h"
#include "app/vinculo/atualizar.h"
#include "app/vinculo/contexto_ui.h"
#include "app/vinculo/escolha.h"
#include "app/vinculo/linhas_canal.h"
#include "app/vinculo/quadro.h"
#include "app/vinculo/tratadores.h"
#include "app/widget/processo_widget.h"
#include "nucleo/ajustes/documentos.h"
#include "nucleo/apps/icones.h"
#include "nucleo/config/configuracao.h"
#include "nucleo/config/pasta.h"
#include "nucleo/controlador/canais.h"
#include "nucleo/controlador/encerrar.h"
#include "nucleo/controlador/mudos.h"
#include "nucleo/controlador/pedidos.h"
#include "nucleo/controlador/tique.h"
#include "nucleo/erros/registro.h"
#include "nucleo/graficos/desenhos.h"
#include "nucleo/graficos/tema.h"
#include "nucleo/json/valores.h"
#include "nucleo/modo_view/sessao.h"
#include "nucleo/mostrador/icones.h"
#include "nucleo/sistema/autostart.h"
#include "nucleo/sistema/barra.h"
#include "nucleo/sistema/instancia.h"
#include "nucleo/vu/captura.h"
#include "nucleo/widget/host.h"
#include "plataforma/linux/nativo.h"
#include "plataforma/simulada/maquina.h"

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

// Entry points of the binding layer, the overlay and the widget host that
// the shell calls; each stays empty (and does nothing) until the lead wires
// the real function in.
struct Ganchos {
  // main::atualizar_tela: copies the controller's whole state into the window.
  std::function<void(EstadoTela&, Controlador&)> atualizar_tela;
  // mostrador::disparar.
  std::function<void(const mostrador::ContextoMostrador&, Controlador&, const std::string& alvo,
                     std::optional<int32_t> valor, bool mudo, double escala)>
      disparar_mostrador;
  GanchosWidget widget;
  AbrirModoView abrir_modo_view;
  // The widget render engine's drawing of the settings-page preview.
  DesenharPrevia desenhar_previa;
  // main::definir_valor_canal_ui, the binding layer's channel value handler.
  std::function<void(int32_t, int64_t)> definir_valor_canal;
};

// The window side of the main tick.
class InterfaceQt final : public InterfacePasso {
 public:
  InterfaceQt(janela::JanelaPrincipal& j, std::shared_ptr<EstadoApp> estado, std::shared_ptr<CelulaTela> tela,
              std::unique_ptr<Bandeja>& bandeja, const Ganchos& ganchos)
      : janela_(j), estado_(std::move(estado)), tela_(std::move(tela)), bandeja_(bandeja), ganchos_(ganchos) {
    timer_passo_.setSingleShot(true);
    timer_passo_.setTimerType(Qt::PreciseTimer);
    timer_aparar_.setSingleShot(true);
  }
  bool janela_visivel() override { return janela_.mostrada(); }
  int pagina() override { return janela_.raiz().pagina(); }
  void definir_pagina(int p) override { janela_.raiz().definir_pagina(p); }
  bool frente_eh_nossa() override { return janela_.janela().isActive(); }
  void mostrar_janela() override;
  void esconder_janela() override {
    janela_.esconder();
    timer_medidores_.stop();
    for (auto& t : timers_da_janela_) t.timer->stop();
    timer_aparar_.start(5000);
  }
  double fator_escala() override { return janela_.fator_escala(); }
  void atualizar_tela(Controlador& c) override {
    if (!ganchos_.atualizar_tela) return;
    {
      auto t = tela_->emprestar_mut();
      ganchos_.atualizar_tela(*t, c);
    }
    ajustar_medidores(c);
  }
  // The meters timer runs while the window is shown on a page with live
  // content; every refresh (a page or tab change is one) checks it.
  void ajustar_medidores(const Controlador& c) {
    const bool em_uso = janela_.mostrada() && medidores_em_uso_ && medidores_em_uso_(*tela_->emprestar(), c);
    if (!em_uso)
      timer_medidores_.stop();
    else if (!timer_medidores_.isActive())
      timer_medidores_.start(33);
  }
  // A timer whose work shows only in the window: it runs while the window is
  // shown, and ao_retomar runs each time before it starts again.
  void enquanto_mostrada(QTimer& timer, int ms, std::function<void()> ao_retomar = {}) {
    timers_da_janela_.push_back({&timer, ms, std::move(ao_retomar)});
    if (janela_.mostrada()) timer.start(ms);
  }
  void disparar_mostrador(Controlador& c, const std::string& alvo, std::optional<int32_t> valor, bool mudo,
                          double escala) override {
    if (!ganchos_.disparar_mostrador) return;
    const mostrador::ContextoMostrador contexto = tela_->emprestar()->contexto_mostrador;
    ganchos_.disparar_mostrador(contexto, c, alvo, valor, mudo, escala);
  }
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
  void reiniciar_widget() override {
    if (reiniciar_) reiniciar_();
  }
  void armar_timer(std::chrono::nanoseconds atraso) override {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(atraso).count();
    timer_passo_.start(static_cast<int>(std::clamp<int64_t>(ms, 1, 1 << 30)));
  }
  void encerrar_processo(int codigo) override {
    bandeja_.reset();
    std::fflush(nullptr);
    std::_Exit(codigo);
  }

  QTimer timer_passo_, timer_aparar_, timer_medidores_;
  std::function<void()> reiniciar_;
  std::function<bool(const EstadoTela&, const Controlador&)> medidores_em_uso_;
  bool mostrada_antes_ = false;

 private:
  janela::JanelaPrincipal& janela_;
  std::shared_ptr<EstadoApp> estado_;
  std::shared_ptr<CelulaTela> tela_;
  std::unique_ptr<Bandeja>& bandeja_;
  const Ganchos& ganchos_;
  struct TimerDaJanela {
    QTimer* timer;
    int ms;
    std::function<void()> ao_retomar;
  };
  std::vector<TimerDaJanela> timers_da_janela_;
};

void InterfaceQt::mostrar_janela() {
  QQuickWindow& w = janela_.janela();
  if (!janela_.mostrada()) {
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
      if (salvo) janela_.definir_tamanho(static_cast<uint32_t>(salvo->first), static_cast<uint32_t>(salvo->second));
      (void)janela_.mostrar();
      if (maximizar) {
        QTimer::singleShot(150, &w, [ref = janela_.referencia_fraca()] {
          if (auto* j = ref.obter(); j && !j->maximizada()) j->janela().showMaximized();
        });
      } else if (salvo) {
        QTimer::singleShot(300, &w, [ref = janela_.referencia_fraca(), salvo] {
          auto* j = ref.obter();
          if (!j || j->maximizada()) return;
          const auto alvo =
              std::pair<uint32_t, uint32_t>(static_cast<uint32_t>(salvo->first), static_cast<uint32_t>(salvo->second));
          if (j->tamanho() != alvo) j->definir_tamanho(alvo.first, alvo.second);
        });
      }
      mostrada_antes_ = true;
    }
  }
  for (auto& t : timers_da_janela_)
    if (!t.timer->isActive()) {
      if (t.ao_retomar) t.ao_retomar();
      t.timer->start(t.ms);
    }
  {
    auto c = estado_->emprestar_mut();
    atualizar_tela(*c);  // starts the meters when the page has any
    c->alterado = false;
  }
  if (janela_.minimizada()) w.showNormal();
  w.raise();
  w.requestActivate();
}

// The window's current width in logical pixels, less the settings page's
// margins, for the widget preview.
double largura_previa(janela::JanelaPrincipal& j) {
  const double escala = j.fator_escala() > 0 ? j.fator_escala() : 1.0;
  const double largura = static_cast<double>(j.tamanho().first) / escala - j.raiz().largura_menu() - 64;
  return std::floor(std::max(0.0, largura));
}

}  // namespace

int principal(int argc, char** argv) {
  // 1. The arguments.
  std::vector<std::string> args(argv, argv + argc);

  // The services: the real clock, environment, files, named objects and
  // logon entries; the desktop's shell; stand-ins for what this machine
  // does not have.
  // The widget process draws from what its parent sends: it gets the clock,
  // environment and files only, and opens no sound server, bus or display
  // connection of its own.
  const bool processo_widget = sistema::tem_argumento(args, "--widget");
  const plataforma::Sistema nativo =
      processo_widget ? plataforma::nativo::criar_sistema_basico() : plataforma::nativo::criar_sistema();
  // The simulated machine's own files live in the data folder, so a run with
  // its own APPDATA has a machine of its own.
  plataforma::Sistema sistema = nativo;
  if (!processo_widget) {
    static plataforma::simulada::Maquina maquina(std::filesystem::path(config::pasta_dados(*nativo.ambiente)) /
                                                 "maquina-simulada");
    (void)maquina.carregar(plataforma::simulada::Maquina::descricao_padrao());
    sistema = maquina.sistema_sobre(nativo);
    sistema.shell = std::make_shared<ShellLinux>();
  }

  // 2. The panic hook.
  sistema_do_panico = sistema;
  gancho_anterior = std::set_terminate(&gancho_panico);

  // Without a graphical display Qt would abort: one clear line instead, for
  // the main window and the widget process alike.
  if (!sistema::tem_argumento(args, "--sair") && !tela_disponivel(*sistema.ambiente, args)) {
    std::fprintf(stderr, "%s\n", mensagem_sem_tela);
    erros::anotar(sistema, mensagem_sem_tela);
    return 1;
  }

  // 3. The widget process.
  if (processo_widget) return widget::executar_processo(argc, argv);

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
  OperacoesQt operacoes(jan);

  // 10. The window state, no theme applied yet.
  auto tela = std::make_shared<CelulaTela>();
  preparar_tela(*tela->emprestar_mut(), &raiz, &jan.global_aparencia(), sistema);

  // 11-13. The configuration, noting a first run.
  const std::string caminho_cfg = config::caminho_config(ambiente);
  const bool primeira = !sistema.arquivos->existe(caminho_cfg);
  config::Configuracao cfg = config::carregar(*sistema.arquivos, caminho_cfg);

  // 15-31. The controller, with the MIDI forwarder and the media-session
  // thread beside it, its macros, the program's identity and the equalizer
  // link.
  auto montagem =
      controlador::montar(sistema, std::move(cfg), &acordar_interface, motores_com_midia(sistema, &acordar_interface));
  std::thread(encaminhar_eventos_midi, std::move(montagem.encaminhador_midi.de_dispositivo),
              std::move(montagem.encaminhador_midi.para_fila), acordar_compartilhado())
      .detach();
  Controlador& montado = montagem.controlador;
  montado.primeira_execucao = primeira;
  carregar_macros(montado);
  identificar_programa(montado, caminho_programa());
  restaurar_equalizador(montado);
  // A test-mode run never leaves the machine: no update check, no lyric search.
  montado.sem_internet = teste;
  const controlador::Notificador notificador = montado.notificador;
  auto estado = std::make_shared<EstadoApp>(std::move(montagem.controlador));

  // 33. The theme.
  {
    auto t = tela->emprestar_mut();
    auto c = estado->emprestar();
    graficos::aplicar_tema(*t, c->config);
  }

  // 35-38. The tray, when the desktop has one.
  std::unique_ptr<Bandeja> bandeja = Bandeja::criar(notificador);

  // The overlay and the desktop widget's host.
  tela->emprestar_mut()->contexto_mostrador = mostrador::criar_mostrador_qt(sistema);
  auto host = std::make_shared<widget::HostWidget>(widget::criar_host(vu::nova_captura(sistema)));

  // What other parts of the program provide, before the objects below copy them.
  Ganchos ganchos;
  ganchos.atualizar_tela = [](EstadoTela& t, Controlador& c) { atualizar_tela(t, c); };
  ganchos.disparar_mostrador = [](const mostrador::ContextoMostrador& m, Controlador& c, const std::string& alvo,
                                  std::optional<int32_t> valor, bool mudo, double escala) {
    mostrador::ContextoMostrador contexto = m;
    mostrador::disparar(contexto, c, alvo, valor.has_value(), valor.value_or(0), mudo, static_cast<float>(escala));
  };
  ganchos.desenhar_previa = desenhar_previa_widget;
  ganchos.widget.passo_host = [host](Controlador& c) { return static_cast<int>(widget::passo_host(*host, c)); };
  ganchos.widget.aplicar_config = [host](Controlador& c) { widget::aplicar_config(*host, c); };
  ganchos.widget.intervalo_ms = [host] {
    return static_cast<uint32_t>(std::min<uint64_t>(host->intervalo_ms, 1u << 30));
  };
  ganchos.widget.ativo = [host] { return host->ativo(); };
  ganchos.abrir_modo_view = modo_view::abridor(motor);

  // 39. The objects of the UI thread and the main tick, in its cell and in
  // the UI thread's slot.
  InterfaceQt ui(jan, estado, tela, bandeja, ganchos);
  TimerQt timer_alimentador;
  AlimentadorWidget alimentador(ganchos.widget, estado, &raiz, timer_alimentador, &rodar_passo_agora);
  timer_alimentador.ao_expirar([&alimentador] { alimentador.enviar(); });
  ui.reiniciar_ = [&alimentador] { alimentador.reiniciar(); };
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
  contexto->entradas.estado_barra = &ler_estado_barra;
  auto passo = std::make_shared<const std::function<void()>>([contexto] { passo_principal(*contexto); });
  instalar_passo(passo);
  QObject::connect(&ui.timer_passo_, &QTimer::timeout, [passo] { (*passo)(); });

  // 40. The 1 s window watch, which also runs the tick at least once a second.
  QTimer vigia;
  QObject::connect(&vigia, &QTimer::timeout, [&] {
    {
      auto c = estado->emprestar_mut();
      LeituraJanela l;
      l.mostrada_antes = ui.mostrada_antes_;
      l.visivel = jan.mostrada();
      l.minimizada = jan.minimizada();
      l.maximizada = jan.maximizada();
      const auto [largura, altura] = jan.tamanho();
      l.largura = static_cast<int>(largura);
      l.altura = static_cast<int>(altura);
      if (l.mostrada_antes && l.visivel && !l.minimizada) raiz.definir_maximizada(l.maximizada);
      vigiar_janela(*c, l);
    }
    (*passo)();
  });
  vigia.start(1000);

  // 41. The meters, only while the window is shown.
  ContextoMedidores medidores;
  medidores.estado = estado;
  medidores.tela = tela;
  medidores.janela_mostrada = [&jan] { return jan.mostrada(); };
  medidores.parar = [&ui] { ui.timer_medidores_.stop(); };
  medidores.linhas_canais = &numero_linhas_canal;
  medidores.imagem_linha = &definir_vu_linha;
  medidores.desenhar_previa = [&jan, &ganchos](EstadoTela& t, Controlador& c) {
    quadro_previa(t, c, ganchos.desenhar_previa, largura_previa(jan));
  };
  QObject::connect(&ui.timer_medidores_, &QTimer::timeout, [&medidores] { atualizar_medidores(medidores); });
  ui.medidores_em_uso_ = [&medidores](const EstadoTela& t, const Controlador& c) {
    return medidores_em_uso(medidores, t, c);
  };
  // Five seconds after the window was hidden (or the View closed), the scene
  // graph's textures and the allocator's free pages go back to the system.
  QObject::connect(&ui.timer_aparar_, &QTimer::timeout, [&jan] {
    if (jan.mostrada()) return;
    jan.janela().releaseResources();
    malloc_trim(0);
  });

  // 43. The View mode's opener.
  ContextoModoView modo_view;
  modo_view.notificador = notificador;
  modo_view.estado = estado;
  modo_view.tela = tela;
  modo_view.reiniciar_widget = ui.reiniciar_;
  modo_view.rodar_passo_agora = &rodar_passo_agora;
  modo_view.adiar = [](std::function<void()> f) { QTimer::singleShot(0, QCoreApplication::instance(), std::move(f)); };
  modo_view.abrir = ganchos.abrir_modo_view;
  modo_view.aparar_memoria = [] { malloc_trim(0); };  // the working-set trim of the platform

  // 42. The value action and the wheel with its 16 ms smoothing.
  TimerQt timer_roda;
  ContextoRoda roda;
  roda.estado = estado;
  roda.atualizar = [passo] { (*passo)(); };
  roda.definir_valor_canal = ganchos.definir_valor_canal;
  roda.suavizacao = &timer_roda;
  timer_roda.ao_expirar([&roda] { passo_suavizacao(roda); });

  // What every callback handler of the window holds.
  ContextoUi contexto_ui;
  contexto_ui.estado = estado;
  contexto_ui.tela = tela;
  contexto_ui.atualizar = passo;
  contexto_ui.notificador = notificador;
  contexto_ui.sistema = sistema;
  contexto_ui.janela = &operacoes;
  contexto_ui.reiniciar_widget = ui.reiniciar_;
  contexto_ui.abrir_modo_view = [&modo_view] { abrir_modo_view(modo_view); };
  contexto_ui.volume_pela_roda = [&roda](int32_t i, float d) { volume_pela_roda(roda, i, d); };

  // 42, 46. The callbacks of the window frame.
  raiz.ao_pressionar_titulo([&] { operacoes.iniciar_movimento(); });
  raiz.ao_arrastar_borda([&](int codigo) { operacoes.iniciar_redimensionamento(codigo); });
  raiz.ao_minimizar([&] { operacoes.minimizar(); });
  raiz.ao_maximizar([&] { operacoes.alternar_maximizar(); });
  raiz.ao_fechar_janela([&] { ui.esconder_janela(); });
  raiz.ao_sair([notificador] { controlador::notificar(notificador, controlador::evento::Sair{}); });
  raiz.ao_navegar([&](int pagina) {
    raiz.definir_pagina(pagina);
    estado->emprestar_mut()->alterado = true;
    (*passo)();
  });

  roda.definir_valor_canal = [&contexto_ui](int32_t i, int64_t v) { definir_valor_canal_ui(contexto_ui, i, v); };

  // The hooks of the window's handlers into the other parts of the program.
  {
    auto t = tela->emprestar_mut();
    t->armazem = jan.globais().armazem;
    t->icone_alvo = [fontes = mostrador::fontes_icone_qt(sistema)](
                        mostrador::CacheIconesAlvo& cache, const std::string& alvo,
                        const std::optional<std::string>& caminho, uint32_t px) -> std::optional<ImagemRgba> {
      return mostrador::icone_app(cache, fontes, alvo, caminho, px);
    };
    t->cor_tema = [](uint8_t tema, std::array<uint8_t, 3> cor) { return graficos::cor_tema(tema, cor); };
    auto& d = t->edicao_inicio.desenhos;
    d = graficos::desenhos_tema();
    // The inactive curve and the band colours blend between the palette's
    // two muted violets.
    d.paleta_grafico = [](uint8_t tema) {
      const auto p = graficos::paleta_grafico(tema);
      return std::array<inicio::Rgb, 2>{p.cores[11], p.cores[12]};
    };
    d.indice_tema = [](std::string_view nome) { return graficos::indice_tema(nome); };
  }
  contexto_ui.definir_ajuste = [](Controlador& c, const std::string& chave, const json::Valor& valor) {
    ajustes::definir_ajuste(c, chave, valor);
  };
  contexto_ui.posicionar_popup = [&jan](double x, double y, double largura, double altura) {
    jan.globais().posicao_popup->definir(x, y, largura, altura);
  };
  contexto_ui.parar_medidores = [&ui] { ui.timer_medidores_.stop(); };
  contexto_ui.reiniciar_aparar_memoria = [&ui] { ui.timer_aparar_.start(5000); };
  contexto_ui.esconder_janela = [&ui] { ui.esconder_janela(); };
  contexto_ui.tem_bandeja = [&bandeja] { return bandeja != nullptr; };
  // Without a tray, closing the window ends the program: the controller's
  // shutdown runs first, so held keys, the program's mutes and a pending
  // equalizer write are not lost.
  contexto_ui.encerrar_processo = [estado, contexto](int codigo) {
    {
      auto c = estado->emprestar_mut();
      if (contexto->entradas.encerrar) contexto->entradas.encerrar(*c);
    }
    std::fflush(nullptr);
    std::_Exit(codigo);
  };
  contexto_ui.ajustes.modo_view_aberto = [] { return ::modo_view::view_rodando(); };
  contexto_ui.ajustes.recarregar_modo_view = [&modo_view] { modo_view::ajuste_alterado(*modo_view.instancia); };
  contexto_ui.ajustes.previa_mostrador = [](Controlador& c, EstadoTela& t, const std::string& alvo, int32_t valor,
                                            double escala) {
    const auto e = mostrador::estado(c, alvo, true, valor, false, static_cast<float>(escala));
    mostrador::mostrar(t.contexto_mostrador, e, mostrador::estilo(c.config));
  };
  contexto_ui.ajustes.preencher_seletor = [](EstadoTela& t, Controlador& c, std::vector<EntradaSeletor> entradas,
                                             const std::string& atual, bool icones) {
    std::vector<EntradaEscolha> e;
    e.reserve(entradas.size());
    for (auto& x : entradas) e.push_back({std::move(x.valor), std::move(x.texto)});
    preencher_seletor(t, c, std::move(e), atual, icones);
  };
  contexto_ui.ajustes.caminho_programa = [] { return caminho_programa(); };

  // The window's callbacks. The binding's handlers replace the frame
  // callbacks above where they connect the same ones; the refresh side
  // goes first, since the other handlers copy the context it fills.
  graficos::conectar_chamadas(*jan.globais().chamadas);
  conectar_chamadas_atualizar(raiz, contexto_ui);
  conectar_chamadas(raiz, contexto_ui);
  conectar_chamadas_ajustes(raiz, contexto_ui);

  // 44. The View-mode test hook.
  std::vector<std::unique_ptr<QTimer>> ganchos_teste;
  const auto armar = [&](int ms, std::function<void()> f) {
    auto t = std::make_unique<QTimer>();
    t->setSingleShot(true);
    QObject::connect(t.get(), &QTimer::timeout, std::move(f));
    t->start(ms);
    ganchos_teste.push_back(std::move(t));
  };
  if (teste && ambiente.obter("PRAVEX_VIEW_ESTADO")) armar(500, contexto_ui.abrir_modo_view);

  // 47. The system's close request: hidden with a tray; without one the
  // program ends, after the controller's shutdown has run.
  jan.ao_pedido_fechar([&contexto_ui] { return pedido_fechar(contexto_ui); });

  // 48. Autostart.
  if (!teste) sistema::verificar_autostart(*estado->emprestar_mut(), caminho_programa());

  // 49-54. The equalizer's first write, notices, hot keys, first tasks,
  // sample notifications.
  {
    auto c = estado->emprestar_mut();
    gravar_equalizador_inicial(*c);
    avisos_iniciais(*c);
    registrar_atalhos_iniciais(*c);
    tarefas_iniciais(*c);
    if (teste) {
      if (auto n = texto_env(ambiente, "PRAVEX_NOTIF")) alertas_de_teste(*c, *n);
    }
  }

  // 55. The desktop widget, when widget.json has it on.
  alimentador.reiniciar();

  // 56. The taskbar buttons, every 500 ms.
  sistema::BarraMiniaturas barra(notificador, sistema.registro.get());
  const bool imprimir_barra = teste && ambiente.obter("PRAVEX_BARRA").has_value();
  QTimer timer_barra;
  QObject::connect(&timer_barra, &QTimer::timeout, [&] {
    GuardaTempo g(sistema, "botões da barra de tarefas e microfone");
    const EstadoBarra e = contexto->entradas.estado_barra(*estado->emprestar());
    const bool adicionados =
        sistema.barra_tarefas && barra.atualizar(*sistema.barra_tarefas, e.tem_midia, e.tocando, e.microfone);
    if (imprimir_barra) {
      std::fprintf(stdout, "barra de tarefas: botões pendurados = %s\n", adicionados ? "true" : "false");
      std::fflush(stdout);
    }
  });
  ui.enquanto_mostrada(timer_barra, 500);  // the buttons belong to the shown window's taskbar entry

  // 57. The microphone's level and mute, every 700 ms.
  ContextoMicrofone microfone;
  microfone.estado = estado;
  microfone.janela_mostrada = [&jan] { return jan.mostrada(); };
  microfone.pagina = [&raiz] { return raiz.pagina(); };
  microfone.atualizar = [passo] { (*passo)(); };
  QTimer timer_microfone;
  QObject::connect(&timer_microfone, &QTimer::timeout, [&microfone] { ler_microfone(microfone); });
  ui.enquanto_mostrada(timer_microfone, 700);  // it reads only for a shown window

  // 58. The first page.
  if (auto p = pagina_do_argumento(args)) {
    raiz.definir_pagina(*p);
    estado->emprestar_mut()->alterado = true;
  }

  // 59. Shown unless it starts in the tray.
  if (!(sistema::tem_argumento(args, "--minimizado") && bandeja))
    ui.mostrar_janela();
  else
    ui.timer_aparar_.start(5000);  // hidden from the start: what start-up left behind goes back too

  // 60. The stall watch: a gap between two runs is time the UI thread was busy.
  QTimer travamento;
  plataforma::Instante anterior = sistema.relogio->monotonico();
  QObject::connect(&travamento, &QTimer::timeout, [&] {
    const plataforma::Instante agora = sistema.relogio->monotonico();
    const double lacuna = (static_cast<double>(agora.segundos) - static_cast<double>(anterior.segundos)) +
                          (static_cast<double>(agora.nanos) - static_cast<double>(anterior.nanos)) / 1e9;
    anterior = agora;
    if (travou_previa(lacuna, raiz.pagina(), raiz.aba_ajustes(), raiz.subaba_letra())) previa_travada().exchange(true);
    if (auto linha = linha_travamento(lacuna, raiz.pagina(), raiz.aba_ajustes(), raiz.subaba_letra(),
                                      *contexto_ui.ultima_operacao))
      erros::anotar(sistema, *linha);
  });
  // A hidden window has no one to stall for; shown again, the gap is
  // measured from then, not across the time it was hidden.
  ui.enquanto_mostrada(travamento, 500, [&] { anterior = sistema.relogio->monotonico(); });

  // 61. The first tick.
  (*passo)();

  // 62. Test hooks.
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
        using T = EventoPonteiro::Tipo;
        for (const auto& e : eventos_clique(t)) {
          if (e.tipo == T::mover)
            jan.ponteiro_moveu(e.x, e.y);
          else if (e.tipo == T::pressionar)
            jan.ponteiro_pressionado(e.x, e.y);
          else
            jan.ponteiro_solto(e.x, e.y);
        }
      });
    }
    // What the widget and the View were last handed of the media session,
    // one line each time it changes.
    if (ambiente.obter("PRAVEX_RELATO_MIDIA")) {
      auto relato = std::make_unique<QTimer>();
      QObject::connect(relato.get(), &QTimer::timeout,
                       [&host, &modo_view, anteriores = std::array<std::string, 2>{}]() mutable {
                         const std::array<std::optional<std::string>, 2> linhas{linha_widget(*host),
                                                                                linha_modo_view(*modo_view.instancia)};
                         for (std::size_t i = 0; i < linhas.size(); ++i) {
                           if (!linhas[i] || *linhas[i] == anteriores[i]) continue;
                           anteriores[i] = *linhas[i];
                           std::fprintf(stdout, "%s\n", linhas[i]->c_str());
                           std::fflush(stdout);
                         }
                       });
      relato->start(200);
      ganchos_teste.push_back(std::move(relato));
    }
    if (auto destino = texto_env(ambiente, "PRAVEX_CAPTURA")) {
      armar(3000, [&jan, &sistema, d = *destino] {
        if (auto foto = jan.instantaneo()) {
          if (auto png = apps::codificar_png(*foto))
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
  ganchos_teste.clear();
  travamento.stop();
  timer_microfone.stop();
  timer_barra.stop();
  vigia.stop();
  ui.timer_medidores_.stop();
  timer_alimentador.parar();
  timer_roda.parar();
  instalar_passo(nullptr);
  bandeja.reset();
  return 0;
}

}  // namespace app::main
