#include "app/main/principal.h"

#include <unistd.h>

#include <QApplication>
#include <QMetaProperty>
#include <QQmlEngine>
#include <QQuickItem>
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
#include "nucleo/config/campos.h"
#include "nucleo/config/configuracao.h"
#include "nucleo/config/pasta.h"
#include "nucleo/controlador/alvos.h"
#include "nucleo/controlador/autostart.h"
#include "nucleo/controlador/canais.h"
#include "nucleo/controlador/encerrar.h"
#include "nucleo/controlador/mudos.h"
#include "nucleo/controlador/partida.h"
#include "nucleo/controlador/pedidos.h"
#include "nucleo/controlador/tempo.h"
#include "nucleo/controlador/tique.h"
#include "nucleo/controlador/vista.h"
#include "nucleo/erros/registro.h"
#include "nucleo/graficos/desenhos.h"
#include "nucleo/graficos/tema.h"
#include "nucleo/json/valores.h"
#include "nucleo/midi/encaminhador.h"
#include "nucleo/modo_view/sessao.h"
#include "nucleo/mostrador/icones.h"
#include "nucleo/sistema/barra.h"
#include "nucleo/sistema/instancia.h"
#include "nucleo/sistema/memoria.h"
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

// The window side of the main tick.
class InterfaceQt final : public InterfacePasso {
 public:
  InterfaceQt(janela::JanelaPrincipal& j, std::shared_ptr<EstadoApp> estado, std::shared_ptr<vinculo::CelulaTela> tela,
              std::unique_ptr<Bandeja>& bandeja, std::function<void()> reiniciar_widget)
      : reiniciar_(std::move(reiniciar_widget)),
        janela_(j),
        estado_(std::move(estado)),
        tela_(std::move(tela)),
        bandeja_(bandeja) {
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
    {
      auto t = tela_->emprestar_mut();
      vinculo::atualizar_tela(*t, c);
    }
    ajustar_medidores(controlador::configuracao(c));
  }
  // The meters timer runs while the window is shown on a page with live
  // content; every refresh (a page or tab change is one) checks it.
  void ajustar_medidores(const config::Configuracao& config) {
    const bool em_uso = janela_.mostrada() && medidores_em_uso_ && medidores_em_uso_(*tela_->emprestar(), config);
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
    mostrador::ContextoMostrador contexto = tela_->emprestar()->contexto_mostrador;
    mostrador::disparar(contexto, c, alvo, valor.has_value(), valor.value_or(0), mudo, static_cast<float>(escala));
  }
  bool balao(const std::string& titulo, const std::string& texto) override {
    if (!bandeja_) return false;
    bandeja_->balao(titulo, texto);
    return true;
  }
  void caixa(int tipo, const std::string& texto) override {
    caixa_nao_modal(*controlador::sistema(*estado_->emprestar()).ambiente, tipo, texto);
  }
  void caixa_ouvir_microfone() override {
    const plataforma::Sistema s = controlador::sistema(*estado_->emprestar());
    main::caixa_ouvir_microfone(s);
  }
  void reiniciar_widget() override {
    if (reiniciar_) reiniciar_();
  }
  void armar_timer(std::chrono::nanoseconds atraso) override {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(atraso).count();
    const int passo = static_cast<int>(std::clamp<int64_t>(ms, 1, 1 << 30));
    timer_passo_.start(passo);
    if (!vigia_ || !vigia_->isActive() || vigia_->timerType() != Qt::PreciseTimer) return;
    const int vigia = vigia_->remainingTime();
    if (auto d = unir_despertares(vigia, passo)) {
      if (d->vigia != vigia) vigia_->start(d->vigia);
      timer_passo_.start(d->passo);
    }
  }
  void encerrar_processo(int codigo) override {
    bandeja_.reset();
    std::fflush(nullptr);
    std::_Exit(codigo);
  }

  QTimer timer_passo_, timer_aparar_, timer_medidores_;
  QTimer* vigia_ = nullptr;  // the window watch, which the tick's timer may meet
  const std::function<void()> reiniciar_;
  std::function<bool(const vinculo::EstadoTela&, const config::Configuracao&)> medidores_em_uso_;
  bool mostrada_antes_ = false;

 private:
  janela::JanelaPrincipal& janela_;
  std::shared_ptr<EstadoApp> estado_;
  std::shared_ptr<vinculo::CelulaTela> tela_;
  std::unique_ptr<Bandeja>& bandeja_;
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
        salvo = tamanho_janela_salvo(controlador::configuracao(*c));
        maximizar = config::ler_ajustes(controlador::configuracao(*c)).janela_maximizada;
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
    controlador::limpar_alterado(*c);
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

// The services, and whether this run is the desktop widget's process.
struct Servicos {
  std::vector<std::string> args;
  bool processo_widget = false;
  plataforma::Sistema sistema;
  std::optional<std::string> plataforma_propria;  // QT_QPA_PLATFORM as start-up set it
};

// The real clock, environment, files, named objects and logon entries:
// nothing that connects to a sound server, a bus or a display, so that a
// quit request and a second start talk only to the running copy. The widget
// process draws from what its parent sends: it gets the clock, environment
// and files only, and never connects either.
Servicos criar_servicos(int argc, char** argv) {
  Servicos s;
  s.args.assign(argv, argv + argc);
  s.processo_widget = sistema::tem_argumento(s.args, "--widget");
  s.sistema =
      s.processo_widget ? plataforma::nativo::criar_sistema_basico() : plataforma::nativo::criar_sistema_local();
  return s;
}

// The copy that goes on: the sound server's, the bus's, the display's and the
// MIDI system's services, each empty until it answers, and the desktop's
// shell; the simulated machine instead only when PRAVEX_MAQUINA=simulada asks
// for it (demonstrations and tests).
void conectar_servicos(Servicos& s) {
  const auto maquina_pedida = s.sistema.ambiente->obter("PRAVEX_MAQUINA");
  if (maquina_pedida && *maquina_pedida == "simulada") {
    std::fprintf(stderr, "máquina simulada (PRAVEX_MAQUINA=simulada)\n");
    // The simulated machine's own files live in the data folder, so a run
    // with its own APPDATA has a machine of its own.
    static plataforma::simulada::Maquina maquina(std::filesystem::path(config::pasta_dados(*s.sistema.ambiente)) /
                                                 "maquina-simulada");
    (void)maquina.carregar(plataforma::simulada::Maquina::descricao_padrao());
    s.sistema = maquina.sistema_sobre(s.sistema);
  } else {
    plataforma::nativo::conectar_servicos(s.sistema);
    s.sistema.filhos = filhos_na_plataforma(s.sistema.filhos, s.plataforma_propria);
  }
  s.sistema.shell = std::make_shared<ShellLinux>();
}

void instalar_gancho_panico(const plataforma::Sistema& sistema) {
  sistema_do_panico = sistema;
  gancho_anterior = std::set_terminate(&gancho_panico);
}

// The runs that never open the main window: no display, the widget process
// and a quit request for the running copy. Their exit code, or none to go on.
std::optional<int> sem_janela_principal(Servicos& s, int argc, char** argv) {
  const bool sair = sistema::tem_argumento(s.args, "--sair");
  s.plataforma_propria = escolher_plataforma(*s.sistema.ambiente, s.args);
  // Without a graphical display Qt would abort: one clear line instead, for
  // the main window and the widget process alike.
  if (!sair && !tela_disponivel(*s.sistema.ambiente, s.args)) {
    std::fprintf(stderr, "%s\n", mensagem_sem_tela);
    erros::anotar(s.sistema, mensagem_sem_tela);
    return 1;
  }
  if (s.processo_widget) return app::widget::executar_processo(argc, argv);
  if (sair) {
    sistema::pedir_saida(s.sistema);
    return 0;
  }
  return std::nullopt;
}

// One copy per session, and the two events a second start signals.
struct CopiaUnica {
  sistema::Instancia instancia;
  sistema::EventosInstancia eventos;
};

// None when another copy runs and this one ends.
std::optional<CopiaUnica> copia_unica(const Servicos& s) {
  CopiaUnica u;
  const plataforma::Ambiente& ambiente = *s.sistema.ambiente;
  if (sistema::teste_sem_instancia(ambiente)) return u;
  u.instancia = sistema::verificar_instancia(
      s.sistema, s.args, [&](int tipo, const std::string& texto) { return caixa_mensagem(ambiente, tipo, texto); });
  if (!u.instancia.seguir) return std::nullopt;
  u.eventos = sistema::criar_eventos(s.sistema);
  return u;
}

// What the start-up steps build and share. It lives for the whole run, so
// the callbacks hold references into it; its members go in the reverse of
// this order.
struct Programa {
  Programa(Servicos s, CopiaUnica u)
      : args(std::move(s.args)),
        sistema(std::move(s.sistema)),
        ambiente(*sistema.ambiente),
        teste(sistema::modo_teste(ambiente)),
        copia(std::move(u)) {}

  const std::vector<std::string> args;
  const plataforma::Sistema sistema;
  const plataforma::Ambiente& ambiente;
  const bool teste;
  CopiaUnica copia;

  QQmlEngine motor;
  std::unique_ptr<janela::JanelaPrincipal> janela;
  janela::Raiz* raiz = nullptr;
  std::optional<OperacoesQt> operacoes;
  std::shared_ptr<vinculo::CelulaTela> tela;
  std::optional<controlador::Montagem> montagem;
  controlador::Notificador notificador;
  std::shared_ptr<EstadoApp> estado;
  std::unique_ptr<Bandeja> bandeja;
  std::shared_ptr<::widget::HostWidget> host;
  std::optional<InterfaceQt> ui;
  TimerQt timer_alimentador;
  std::optional<AlimentadorWidget> alimentador;
  std::shared_ptr<ContextoPasso> contexto;
  std::shared_ptr<const std::function<void()>> passo;
  QTimer vigia;
  ContextoMedidores medidores;
  ContextoModoView modo_view;
  TimerQt timer_roda;
  ContextoRoda roda;
  vinculo::ContextoUi contexto_ui;
  // The test hooks' timers.
  std::vector<std::unique_ptr<QTimer>> timers_teste;
  std::optional<sistema::BarraMiniaturas> barra;
  QTimer timer_barra;
  ContextoMicrofone microfone;
  QTimer timer_microfone;
  QTimer travamento;
  plataforma::Instante anterior{};

  void rodar_passo() const { (*passo)(); }
  // A single-shot timer for a test hook.
  void armar(int ms, std::function<void()> f) {
    auto t = std::make_unique<QTimer>();
    t->setSingleShot(true);
    QObject::connect(t.get(), &QTimer::timeout, std::move(f));
    t->start(ms);
    timers_teste.push_back(std::move(t));
  }
};

// The main window, not shown yet, and its state without a theme.
void criar_janela(Programa& p) {
  auto criada = janela::JanelaPrincipal::criar(p.motor);
  if (!criada) throw std::runtime_error("janela " + criada.error());
  p.janela = std::move(*criada);
  p.raiz = &p.janela->raiz();
  p.raiz->definir_versao(std::string(controlador::versao_programa) + " beta");
  p.raiz->definir_subtitulo_equalizador(std::string(p.sistema.textos->subtitulo_equalizador));
  p.raiz->definir_ajuda_microfone(std::string(p.sistema.textos->ajuda_microfone));
  p.raiz->definir_ajuda_ouvir_microfone(std::string(p.sistema.textos->ajuda_ouvir));
  p.operacoes.emplace(*p.janela);
  p.tela = std::make_shared<vinculo::CelulaTela>();
  preparar_tela(*p.tela->emprestar_mut(), p.raiz, &p.janela->global_aparencia(), p.sistema);
}

// The configuration, noting a first run; the controller, with the MIDI
// forwarder and the media-session thread beside it, its macros, the
// program's identity and the equalizer link.
void montar_controlador(Programa& p) {
  const std::string caminho_cfg = config::caminho_config(p.ambiente);
  const bool primeira = !p.sistema.arquivos->existe(caminho_cfg);
  config::Configuracao cfg = config::carregar(*p.sistema.arquivos, caminho_cfg);

  p.montagem.emplace(controlador::montar(p.sistema, std::move(cfg), &acordar_interface,
                                         motores_com_midia(p.sistema, &acordar_interface)));
  std::thread(midi::encaminhar_eventos, std::move(p.montagem->encaminhador_midi), &acordar_interface).detach();
  Controlador& montado = p.montagem->controlador;
  // A test-mode run never leaves the machine: no update check, no lyric search.
  controlador::definir_execucao(montado, primeira, p.teste);
  controlador::carregar_macros(montado);
  controlador::identificar_programa(montado, caminho_programa());
  controlador::restaurar_equalizador(montado);
  p.notificador = controlador::notificador(montado);
  p.estado = std::make_shared<EstadoApp>(std::move(p.montagem->controlador));
}

void aplicar_tema(Programa& p) {
  auto t = p.tela->emprestar_mut();
  auto c = p.estado->emprestar();
  graficos::aplicar_tema(*t, controlador::configuracao(*c));
}

// The overlay and the desktop widget's host.
void criar_mostrador_e_host(Programa& p) {
  p.tela->emprestar_mut()->contexto_mostrador = mostrador::criar_mostrador_qt(p.sistema);
  p.host = std::make_shared<::widget::HostWidget>(::widget::criar_host(vu::nova_captura(p.sistema)));
}

EntradasHost entradas_host(const std::shared_ptr<::widget::HostWidget>& host) {
  EntradasHost g;
  g.passo_host = [host](Controlador& c) { return static_cast<int>(::widget::passo_host(*host, c)); };
  g.aplicar_config = [host](Controlador& c) { ::widget::aplicar_config(*host, c); };
  g.intervalo_ms = [host] { return static_cast<uint32_t>(std::min<uint64_t>(host->intervalo_ms, 1u << 30)); };
  g.ativo = [host] { return host->ativo(); };
  return g;
}

// The objects of the UI thread and the main tick, in its cell and in the UI
// thread's slot.
void ligar_passo(Programa& p) {
  p.alimentador.emplace(entradas_host(p.host), p.estado, p.raiz, p.timer_alimentador, &rodar_passo_agora);
  p.ui.emplace(*p.janela, p.estado, p.tela, p.bandeja, [&p] { p.alimentador->reiniciar(); });
  p.timer_alimentador.ao_expirar([&p] { p.alimentador->enviar(); });
  p.contexto = std::make_shared<ContextoPasso>();
  p.contexto->sair = p.copia.eventos.sair;
  p.contexto->mostrar = p.copia.eventos.mostrar;
  p.contexto->estado = p.estado;
  p.contexto->ui = &*p.ui;
  p.contexto->entradas.tique = &controlador::tique;
  p.contexto->entradas.encerrar = &controlador::encerrar;
  p.contexto->entradas.desligar_ouvir_microfone = &controlador::desligar_ouvir_microfone;
  p.contexto->entradas.alvo_canal = [](const Controlador& c, std::size_t i) {
    return canais::texto_alvo(controlador::alvo_canal(c, i));
  };
  p.contexto->entradas.canal_mudo = &controlador::canal_mudo;
  p.contexto->entradas.estado_barra = &ler_estado_barra;
  p.passo = std::make_shared<const std::function<void()>>([contexto = p.contexto] { passo_principal(*contexto); });
  instalar_passo(p.passo);
  QObject::connect(&p.ui->timer_passo_, &QTimer::timeout, [passo = p.passo] { (*passo)(); });
}

// The 1 s window watch, which also runs the tick at least once a second. A
// single shot armed again as each run begins: precise while the window is
// hidden, so that the tick's timer can move one run to meet a task due just
// after it (unir_despertares); coarse while it is shown, where Qt lines it up
// with the other coarse UI timers (taskbar, stall watch) instead.
void ligar_vigia(Programa& p) {
  p.vigia.setSingleShot(true);
  QObject::connect(&p.vigia, &QTimer::timeout, [&p] {
    p.vigia.setTimerType(p.janela->mostrada() ? Qt::CoarseTimer : Qt::PreciseTimer);
    p.vigia.start(1000);
    {
      auto c = p.estado->emprestar_mut();
      janela::JanelaPrincipal& jan = *p.janela;
      LeituraJanela l;
      l.mostrada_antes = p.ui->mostrada_antes_;
      l.visivel = jan.mostrada();
      l.minimizada = jan.minimizada();
      l.maximizada = jan.maximizada();
      const auto [largura, altura] = jan.tamanho();
      l.largura = static_cast<int>(largura);
      l.altura = static_cast<int>(altura);
      if (l.mostrada_antes && l.visivel && !l.minimizada) p.raiz->definir_maximizada(l.maximizada);
      controlador::editar_config(*c, [&l](config::Configuracao& cfg) { return vigiar_janela(cfg, l); });
    }
    p.rodar_passo();
  });
  p.ui->vigia_ = &p.vigia;
  p.vigia.setTimerType(Qt::PreciseTimer);  // the window is not shown yet
  p.vigia.start(1000);
}

// The meters, only while the window is shown; and, five seconds after the
// window was hidden (or the View closed), the scene graph's textures and the
// allocator's free pages go back to the system.
void ligar_medidores(Programa& p) {
  ContextoMedidores& m = p.medidores;
  janela::JanelaPrincipal* jan = p.janela.get();
  InterfaceQt* ui = &*p.ui;
  m.estado = p.estado;
  m.tela = p.tela;
  m.janela_mostrada = [jan] { return jan->mostrada(); };
  m.parar = [ui] { ui->timer_medidores_.stop(); };
  m.linhas_canais = &vinculo::numero_linhas_canal;
  m.imagem_linha = &vinculo::definir_vu_linha;
  m.desenhar_previa = [jan, desenhar = DesenharPrevia(&desenhar_previa_widget)](
                          vinculo::EstadoTela& t, const plataforma::Sistema& s, const midia::AcessoMidia& acesso) {
    quadro_previa(t, s, acesso, desenhar, largura_previa(*jan));
  };
  QObject::connect(&ui->timer_medidores_, &QTimer::timeout, [&m] { atualizar_medidores(m); });
  ui->medidores_em_uso_ = [&m](const vinculo::EstadoTela& t, const config::Configuracao& config) {
    return medidores_em_uso(m, t, config);
  };
  QObject::connect(&ui->timer_aparar_, &QTimer::timeout, [jan, &s = p.sistema] {
    if (jan->mostrada()) return;
    jan->janela().releaseResources();
    sistema::aparar_memoria(s);
  });
}

// The View mode's opener.
void preparar_modo_view(Programa& p) {
  ContextoModoView& v = p.modo_view;
  v.notificador = p.notificador;
  v.estado = p.estado;
  v.tela = p.tela;
  v.reiniciar_widget = p.ui->reiniciar_;
  v.rodar_passo_agora = &rodar_passo_agora;
  v.adiar = [](std::function<void()> f) { QTimer::singleShot(0, QCoreApplication::instance(), std::move(f)); };
  v.abrir = modo_view::abridor(p.motor);
  v.aparar_memoria = [&s = p.sistema] { sistema::aparar_memoria(s); };
}

// The value action and the wheel with its 16 ms smoothing.
void preparar_roda(Programa& p) {
  p.roda.estado = p.estado;
  p.roda.atualizar = [passo = p.passo] { (*passo)(); };
  p.roda.definir_valor_canal = [&p](int32_t i, int64_t v) { vinculo::definir_valor_canal_ui(p.contexto_ui, i, v); };
  p.roda.suavizacao = &p.timer_roda;
  p.timer_roda.ao_expirar([&p] { passo_suavizacao(p.roda); });
}

// What every callback handler of the window holds.
void montar_contexto_ui(Programa& p) {
  vinculo::ContextoUi& x = p.contexto_ui;
  InterfaceQt* ui = &*p.ui;
  janela::JanelaPrincipal* jan = p.janela.get();
  x.estado = p.estado;
  x.tela = p.tela;
  x.atualizar = p.passo;
  x.notificador = p.notificador;
  x.sistema = p.sistema;
  x.janela = &*p.operacoes;
  x.reiniciar_widget = ui->reiniciar_;
  x.abrir_modo_view = [&v = p.modo_view] { abrir_modo_view(v); };
  x.volume_pela_roda = [&r = p.roda](int32_t i, float d) { volume_pela_roda(r, i, d); };
  x.definir_ajuste = &ajustes::definir_ajuste;
  x.posicionar_popup = [jan](double px, double py, double largura, double altura) {
    jan->globais().posicao_popup->definir(px, py, largura, altura);
  };
  x.parar_medidores = [ui] { ui->timer_medidores_.stop(); };
  x.reiniciar_aparar_memoria = [ui] { ui->timer_aparar_.start(5000); };
  x.esconder_janela = [ui] { ui->esconder_janela(); };
  x.tem_bandeja = [&b = p.bandeja] { return b != nullptr; };
  // Without a tray, closing the window ends the program: the controller's
  // shutdown runs first, so held keys, the program's mutes and a pending
  // equalizer write are not lost.
  x.encerrar_processo = [estado = p.estado, contexto = p.contexto](int codigo) {
    {
      auto c = estado->emprestar_mut();
      if (contexto->entradas.encerrar) contexto->entradas.encerrar(*c);
    }
    std::fflush(nullptr);
    std::_Exit(codigo);
  };
  x.ajustes.modo_view_aberto = [] { return ::modo_view::view_rodando(); };
  x.ajustes.recarregar_modo_view = [&v = p.modo_view] { modo_view::ajuste_alterado(*v.instancia); };
  x.ajustes.previa_mostrador = [](Controlador& c, vinculo::EstadoTela& t, const std::string& alvo, int32_t valor,
                                  double escala) {
    const auto resolvido = controlador::resolver_alvo(c, canais::ler_alvo(alvo));
    const auto& cfg = controlador::configuracao(c);
    const auto e = mostrador::estado(controlador::sistema(c), controlador::mapas_apps(c), controlador::motor(c), alvo,
                                     resolvido, true, valor, false, static_cast<float>(escala));
    mostrador::mostrar(t.contexto_mostrador, e, mostrador::estilo_config(cfg));
  };
  x.ajustes.preencher_seletor = [](vinculo::EstadoTela& t, const config::Configuracao& config,
                                   const audio::MotorAudio& motor, std::vector<vinculo::EntradaSeletor> entradas,
                                   const std::string& atual, bool icones) {
    std::vector<vinculo::EntradaEscolha> e;
    e.reserve(entradas.size());
    for (auto& item : entradas) e.push_back({std::move(item.valor), std::move(item.texto)});
    vinculo::preencher_seletor(t, config, motor, std::move(e), atual, icones);
  };
  x.ajustes.caminho_programa = [] { return caminho_programa(); };
}

// The callbacks of the window frame.
void ligar_moldura(Programa& p) {
  janela::Raiz& raiz = *p.raiz;
  OperacoesQt* operacoes = &*p.operacoes;
  InterfaceQt* ui = &*p.ui;
  raiz.ao_pressionar_titulo([operacoes] { operacoes->iniciar_movimento(); });
  raiz.ao_arrastar_borda([operacoes](int codigo) { operacoes->iniciar_redimensionamento(codigo); });
  raiz.ao_minimizar([operacoes] { operacoes->minimizar(); });
  raiz.ao_maximizar([operacoes] { operacoes->alternar_maximizar(); });
  raiz.ao_fechar_janela([ui] { ui->esconder_janela(); });
  raiz.ao_sair([n = p.notificador] { controlador::notificar(n, controlador::evento::Sair{}); });
  raiz.ao_navegar([&p](int pagina) {
    p.raiz->definir_pagina(pagina);
    controlador::marcar_alterado(*p.estado->emprestar_mut());
    p.rodar_passo();
  });
}

// What the window state's pictures and lists draw with.
void ligar_desenhos(Programa& p) {
  auto t = p.tela->emprestar_mut();
  t->armazem = p.janela->globais().armazem;
  t->icone_alvo = [fontes = mostrador::fontes_icone_qt(p.sistema)](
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
    const auto paleta = graficos::paleta_grafico(tema);
    return std::array<inicio::Rgb, 2>{paleta.cores[11], paleta.cores[12]};
  };
  d.indice_tema = [](std::string_view nome) { return graficos::indice_tema(nome); };
}

// The window's callbacks. The binding's handlers replace the frame callbacks
// where they connect the same ones; the refresh side goes first, since the
// other handlers copy the context it fills.
void conectar_tratadores(Programa& p) {
  graficos::conectar_chamadas(*p.janela->globais().chamadas);
  vinculo::conectar_chamadas_atualizar(*p.raiz, p.contexto_ui);
  vinculo::conectar_chamadas(*p.raiz, p.contexto_ui);
  vinculo::conectar_chamadas_ajustes(*p.raiz, p.contexto_ui);
}

// The system's close request: hidden with a tray; without one the program
// ends, after the controller's shutdown has run.
void ligar_pedido_fechar(Programa& p) {
  p.janela->ao_pedido_fechar([&x = p.contexto_ui] { return vinculo::pedido_fechar(x); });
}

// The equalizer's first write, notices, hot keys, first tasks, sample
// notifications.
void primeiras_tarefas(Programa& p) {
  auto c = p.estado->emprestar_mut();
  controlador::gravar_equalizador_inicial(*c);
  controlador::avisos_iniciais(*c);
  controlador::registrar_atalhos_iniciais(*c);
  controlador::tarefas_iniciais(*c);
  if (p.teste) {
    if (auto n = texto_env(p.ambiente, "PRAVEX_NOTIF"))
      if (auto a = alertas_de_teste(*n, controlador::agora_relogio(*controlador::sistema(*c).relogio)))
        controlador::substituir_alertas(*c, std::move(*a));
  }
}

// The taskbar buttons, every 500 ms while the window is shown: they belong
// to the shown window's taskbar entry.
void ligar_barra_tarefas(Programa& p) {
  p.barra.emplace(p.notificador, p.sistema.registro.get());
  const bool imprimir = p.teste && p.ambiente.obter("PRAVEX_BARRA").has_value();
  QObject::connect(&p.timer_barra, &QTimer::timeout, [&p, imprimir] {
    GuardaTempo g(p.sistema, "botões da barra de tarefas e microfone");
    const EstadoBarra e = p.contexto->entradas.estado_barra(*p.estado->emprestar());
    const bool adicionados =
        p.sistema.barra_tarefas && p.barra->atualizar(*p.sistema.barra_tarefas, e.tem_midia, e.tocando, e.microfone);
    if (imprimir) {
      std::fprintf(stdout, "barra de tarefas: botões pendurados = %s\n", adicionados ? "true" : "false");
      std::fflush(stdout);
    }
  });
  p.ui->enquanto_mostrada(p.timer_barra, 500);
}

// The microphone's level and mute, every 700 ms; it reads only for a shown
// window.
void ligar_microfone(Programa& p) {
  janela::JanelaPrincipal* jan = p.janela.get();
  janela::Raiz* raiz = p.raiz;
  p.microfone.estado = p.estado;
  p.microfone.janela_mostrada = [jan] { return jan->mostrada(); };
  p.microfone.pagina = [raiz] { return raiz->pagina(); };
  p.microfone.atualizar = [passo = p.passo] { (*passo)(); };
  QObject::connect(&p.timer_microfone, &QTimer::timeout, [&m = p.microfone] { ler_microfone(m); });
  p.ui->enquanto_mostrada(p.timer_microfone, 700);
}

void abrir_primeira_pagina(Programa& p) {
  if (auto pagina = pagina_do_argumento(p.args)) {
    p.raiz->definir_pagina(*pagina);
    controlador::marcar_alterado(*p.estado->emprestar_mut());
  }
}

// Shown unless it starts in the tray.
void mostrar_ou_esconder(Programa& p) {
  if (!(sistema::tem_argumento(p.args, "--minimizado") && p.bandeja))
    p.ui->mostrar_janela();
  else
    p.ui->timer_aparar_.start(5000);  // hidden from the start: what start-up left behind goes back too
}

// The stall watch: a gap between two runs is time the UI thread was busy.
void ligar_travamento(Programa& p) {
  p.anterior = p.sistema.relogio->monotonico();
  QObject::connect(&p.travamento, &QTimer::timeout, [&p] {
    const plataforma::Instante agora = p.sistema.relogio->monotonico();
    const double lacuna = (static_cast<double>(agora.segundos) - static_cast<double>(p.anterior.segundos)) +
                          (static_cast<double>(agora.nanos) - static_cast<double>(p.anterior.nanos)) / 1e9;
    p.anterior = agora;
    janela::Raiz& raiz = *p.raiz;
    if (travou_previa(lacuna, raiz.pagina(), raiz.aba_ajustes(), raiz.subaba_letra())) previa_travada().exchange(true);
    if (auto linha = linha_travamento(lacuna, raiz.pagina(), raiz.aba_ajustes(), raiz.subaba_letra(),
                                      *p.contexto_ui.ultima_operacao))
      erros::anotar(p.sistema, *linha);
  });
  // A hidden window has no one to stall for; shown again, the gap is
  // measured from then, not across the time it was hidden.
  p.ui->enquanto_mostrada(p.travamento, 500, [&p] { p.anterior = p.sistema.relogio->monotonico(); });
}

// What the window shows, for a test to read from outside: the root's own
// true/false, number and text properties ("raiz.nome = valor") and the
// texts of every visible item ("texto: …"), one per line.
std::string relato_janela(QQuickWindow& w) {
  std::string r;
  const QMetaObject* meta = w.metaObject();
  for (int i = QQuickWindow::staticMetaObject.propertyCount(); i < meta->propertyCount(); ++i) {
    const QMetaProperty prop = meta->property(i);
    const QVariant v = prop.read(&w);
    const int tipo = v.metaType().id();
    if (tipo != QMetaType::Bool && tipo != QMetaType::Int && tipo != QMetaType::QString) continue;
    r += std::string("raiz.") + prop.name() + " = " + v.toString().toStdString() + "\n";
  }
  std::vector<QQuickItem*> pilha{w.contentItem()};
  while (!pilha.empty()) {
    QQuickItem* item = pilha.back();
    pilha.pop_back();
    if (!item || !item->isVisible()) continue;
    const QVariant texto = item->property("text");
    if (texto.metaType().id() == QMetaType::QString && !texto.toString().isEmpty())
      r += "texto: " + texto.toString().toStdString() + "\n";
    const auto filhos = item->childItems();
    pilha.insert(pilha.end(), filhos.rbegin(), filhos.rend());
  }
  return r;
}

// The test hooks that act after start-up (test mode only): open a page,
// switch the theme, change settings, click, report the media lines and the
// window's texts, capture.
void armar_ganchos_teste(Programa& p) {
  janela::Raiz* raiz = p.raiz;
  janela::JanelaPrincipal* jan = p.janela.get();
  if (auto abrir = texto_env(p.ambiente, "PRAVEX_ABRIR")) {
    const auto n = numeros_abrir(*abrir);
    raiz->definir_pagina(n[0]);
    raiz->definir_aba_ajustes(n[1]);
    raiz->definir_subaba_letra(n[2]);
    p.ui->mostrar_janela();
  }
  if (auto tema = texto_env(p.ambiente, "PRAVEX_TROCAR_TEMA")) {
    p.armar(1200, [raiz, t = *tema] { t == "botao" ? raiz->trocar_tema() : raiz->alterar_ajuste("c:tema", t); });
  }
  if (auto acao = texto_env(p.ambiente, "PRAVEX_ACAO")) {
    p.armar(1500, [raiz, t = *acao] {
      for (const auto& [chave, valor] : acoes_teste(t)) raiz->alterar_ajuste(chave, valor);
    });
  }
  if (auto clique = texto_env(p.ambiente, "PRAVEX_CLIQUE")) {
    p.armar(1200, [jan, t = *clique] {
      using T = EventoPonteiro::Tipo;
      for (const auto& e : eventos_clique(t)) {
        if (e.tipo == T::mover)
          jan->ponteiro_moveu(e.x, e.y);
        else if (e.tipo == T::pressionar)
          jan->ponteiro_pressionado(e.x, e.y);
        else
          jan->ponteiro_solto(e.x, e.y);
      }
    });
  }
  // What the widget and the View were last handed of the media session, one
  // line each time it changes.
  if (p.ambiente.obter("PRAVEX_RELATO_MIDIA")) {
    auto relato = std::make_unique<QTimer>();
    QObject::connect(relato.get(), &QTimer::timeout, [&p, anteriores = std::array<std::string, 2>{}]() mutable {
      const std::array<std::optional<std::string>, 2> linhas{linha_widget(*p.host),
                                                             linha_modo_view(*p.modo_view.instancia)};
      for (std::size_t i = 0; i < linhas.size(); ++i) {
        if (!linhas[i] || *linhas[i] == anteriores[i]) continue;
        anteriores[i] = *linhas[i];
        std::fprintf(stdout, "%s\n", linhas[i]->c_str());
        std::fflush(stdout);
      }
    });
    relato->start(200);
    p.timers_teste.push_back(std::move(relato));
  }
  // The window's report, written again every half second.
  if (auto destino = texto_env(p.ambiente, "PRAVEX_TEXTOS")) {
    auto relato = std::make_unique<QTimer>();
    QObject::connect(relato.get(), &QTimer::timeout, [jan, &sistema = p.sistema, d = *destino] {
      (void)sistema.arquivos->substituir(d, relato_janela(jan->janela()));
    });
    relato->start(500);
    p.timers_teste.push_back(std::move(relato));
  }
  if (auto destino = texto_env(p.ambiente, "PRAVEX_CAPTURA")) {
    p.armar(3000, [jan, &sistema = p.sistema, d = *destino] {
      if (auto foto = jan->instantaneo()) {
        if (auto png = apps::codificar_png(*foto))
          (void)sistema.arquivos->substituir(d, std::string(png->begin(), png->end()));
      }
      QCoreApplication::quit();
    });
  }
}

// After the event loop: the controller's shutdown, then every timer stops
// before the objects they reach go.
void encerrar(Programa& p) {
  {
    auto c = p.estado->emprestar_mut();
    if (p.contexto->entradas.encerrar) p.contexto->entradas.encerrar(*c);
  }
  p.timers_teste.clear();
  p.travamento.stop();
  p.timer_microfone.stop();
  p.timer_barra.stop();
  p.vigia.stop();
  p.ui->timer_medidores_.stop();
  p.timer_alimentador.parar();
  p.timer_roda.parar();
  instalar_passo(nullptr);
  p.bandeja.reset();
}

}  // namespace

int principal(int argc, char** argv) {
  Servicos servicos = criar_servicos(argc, argv);
  instalar_gancho_panico(servicos.sistema);
  if (auto codigo = sem_janela_principal(servicos, argc, argv)) return *codigo;

  const bool sem_mitshm = desligar_mitshm_do_qt();
  QApplication aplicacao(argc, argv);
  soltar_mitshm_do_qt(sem_mitshm);
  soltar_plataforma(servicos.plataforma_propria);
  aplicacao.setApplicationName(QStringLiteral("PRAVEX"));
  aplicacao.setQuitOnLastWindowClosed(false);

  auto copia = copia_unica(servicos);
  if (!copia) return 0;
  janela::antecipar_fontes();  // only the copy that goes on: nothing may outlive a second start's exit
  conectar_servicos(servicos);
  sistema_do_panico = servicos.sistema;
  Programa p(std::move(servicos), std::move(*copia));

  criar_janela(p);
  montar_controlador(p);
  aplicar_tema(p);
  p.bandeja = Bandeja::criar(p.notificador);  // when the desktop has a tray
  criar_mostrador_e_host(p);
  ligar_passo(p);
  ligar_vigia(p);
  ligar_medidores(p);
  preparar_modo_view(p);
  preparar_roda(p);
  montar_contexto_ui(p);
  ligar_moldura(p);
  ligar_desenhos(p);
  conectar_tratadores(p);
  // The View-mode test hook.
  if (p.teste && p.ambiente.obter("PRAVEX_VIEW_ESTADO")) p.armar(500, p.contexto_ui.abrir_modo_view);
  ligar_pedido_fechar(p);
  if (!p.teste) controlador::verificar_autostart(*p.estado->emprestar_mut(), caminho_programa());
  primeiras_tarefas(p);
  p.alimentador->reiniciar();  // the desktop widget, when widget.json has it on
  ligar_barra_tarefas(p);
  ligar_microfone(p);
  abrir_primeira_pagina(p);
  mostrar_ou_esconder(p);
  ligar_travamento(p);
  p.rodar_passo();  // the first tick
  if (p.teste) armar_ganchos_teste(p);

  aplicacao.exec();  // returns only for the capture hook
  encerrar(p);
  return 0;
}

}  // namespace app::main
