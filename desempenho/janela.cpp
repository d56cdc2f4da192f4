// The main window's pictures, over the real window (offscreen, software scene
// graph) and the default simulated machine: a refresh with nothing changed on
// the Aplicativos page and on the home page; one 33 ms frame of the
// Aplicativos page's meters with its eight channel rows (four fixed, four
// extra), each a new picture handed to the markup, with 8, 50 and 200
// application sessions playing; and the channel rows' part of a refresh
// alone (rows made, compared with those shown), at the same counts.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QQmlEngine>
#include <chrono>
#include <memory>

#include "app/janela/janela_principal.h"
#include "app/janela/supressoes_lsan.h"
#include "app/main/medidores.h"
#include "app/main/montagem.h"
#include "app/vinculo/atualizar.h"
#include "app/vinculo/contexto_ui.h"
#include "app/vinculo/linhas_canal.h"
#include "nucleo/config/configuracao.h"
#include "nucleo/controlador/estado.h"
#include "testes/apoio/maquina_temporaria.h"

// Qt's own allocations that live to the end, as the window tests allow them.
extern "C" const char* __lsan_default_suppressions() { return app::janela::supressoes_lsan(); }

namespace {

struct Cena {
  apoio::MaquinaTemporaria maquina;
  QQmlEngine motor;
  std::unique_ptr<app::janela::JanelaPrincipal> janela;
  app::vinculo::ContextoUi ctx;
  app::main::ContextoMedidores medidores;

  // `sessoes` sessions of twenty applications added on the default output,
  // each with a peak of its own, so the meters read them all.
  explicit Cena(int pagina, int sessoes = 0) {
    for (const char* exe : {"C:\\Users\\usuario\\AppData\\Roaming\\Spotify\\Spotify.exe",
                            "C:\\Users\\usuario\\AppData\\Local\\Discord\\app-1.0.9\\Discord.exe"})
      maquina.escrever(exe, "MZ");
    auto& audio = maquina.maquina().audio();
    if (const auto saida = audio.padrao(plataforma::Fluxo::saida, plataforma::Papel::console))
      for (int i = 0; i < sessoes; ++i) {
        const uint32_t pid = 5000 + static_cast<uint32_t>(i);
        const std::string nome = i % 20 == 0 ? "chrome" : i % 20 == 1 ? "steam" : "app" + std::to_string(i % 20);
        audio.adicionar_sessao(*saida, pid).pico = 0.2f + 0.6f * static_cast<float>(i % 7) / 7;
        maquina.maquina().processos().adicionar(pid, "C:\\Apps\\" + nome + "\\" + nome + ".exe");
      }
    auto j = app::janela::JanelaPrincipal::criar(motor);
    if (!j) throw std::runtime_error(j.error());
    janela = std::move(*j);
    auto config = config::carregar(maquina.maquina().arquivos(), "C:\\x\\c.json");
    config["canais"] = {"master", "mic", "app:spotify.exe", "app:discord.exe"};
    for (const char* alvo : {"app:chrome.exe", "app:steam.exe", "master", "mic"})
      config["extras"].push_back({{"alvo", alvo}, {"mudo", false}});
    auto m = controlador::montar(maquina.sistema(), std::move(config), [] {});
    ctx.estado = std::make_shared<app::main::EstadoApp>(std::move(m.controlador));
    ctx.tela = std::make_shared<app::vinculo::CelulaTela>();
    {
      auto t = ctx.tela->emprestar_mut();
      app::main::preparar_tela(*t, &janela->raiz(), &janela->global_aparencia(), maquina.sistema());
      t->armazem = janela->globais().armazem;
    }
    app::vinculo::conectar_chamadas_atualizar(janela->raiz(), ctx);
    janela->raiz().definir_pagina(pagina);
    medidores.estado = ctx.estado;
    medidores.tela = ctx.tela;
    medidores.janela_mostrada = [] { return true; };
    medidores.parar = [] {};
    medidores.linhas_canais = &app::vinculo::numero_linhas_canal;
    medidores.imagem_linha = &app::vinculo::definir_vu_linha;
    // Two refreshes: the first makes the rows and their pictures.
    atualizar();
    atualizar();
  }
  void atualizar() {
    {
      auto c = ctx.estado->emprestar_mut();
      auto t = ctx.tela->emprestar_mut();
      app::vinculo::atualizar_tela(*t, *c);
    }
    QCoreApplication::processEvents();
  }
};

void BM_AtualizarSemMudanca(benchmark::State& estado) {
  Cena cena(static_cast<int>(estado.range(0)));
  for (auto _ : estado) cena.atualizar();
}
// 1: Aplicativos; 0: the home page.
BENCHMARK(BM_AtualizarSemMudanca)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

void BM_MedidoresOitoLinhas(benchmark::State& estado) {
  Cena cena(1, static_cast<int>(estado.range(0)));
  if (app::vinculo::numero_linhas_canal(*cena.ctx.tela->emprestar()) != 8) {
    estado.SkipWithError("a página não tem oito linhas");
    return;
  }
  auto& relogio = cena.maquina.maquina().relogio();
  for (auto _ : estado) {
    relogio.avancar(std::chrono::milliseconds(33));
    app::main::atualizar_medidores(cena.medidores);
    QCoreApplication::processEvents();
  }
}
BENCHMARK(BM_MedidoresOitoLinhas)->Arg(8)->Arg(50)->Arg(200)->Unit(benchmark::kMicrosecond);

// The eight rows made and compared with those shown, while the meters move
// between refreshes as they do on the page.
void BM_LinhasCanal(benchmark::State& estado) {
  Cena cena(1, static_cast<int>(estado.range(0)));
  auto& relogio = cena.maquina.maquina().relogio();
  for (auto _ : estado) {
    estado.PauseTiming();
    relogio.avancar(std::chrono::milliseconds(33));
    app::main::atualizar_medidores(cena.medidores);
    QCoreApplication::processEvents();
    estado.ResumeTiming();
    auto c = cena.ctx.estado->emprestar_mut();
    auto t = cena.ctx.tela->emprestar_mut();
    app::vinculo::atualizar_linhas_canal(*t, *c, 140, true);  // the Aplicativos ring
  }
}
BENCHMARK(BM_LinhasCanal)->Arg(8)->Arg(50)->Arg(200)->Unit(benchmark::kMicrosecond);

}  // namespace

// The window needs its application for the whole run, and gone before exit.
int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("QT_QUICK_BACKEND", "software");
  QApplication aplicacao(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
