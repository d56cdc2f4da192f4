// The host against real widget processes: this test program started again
// with "--widget" (see main.cpp), on real pipes, with the host's timing
// rules on the virtual clock.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "nucleo/controlador/estado.h"
#include "nucleo/widget/host.h"
#include "plataforma/linux/filhos_linux.h"
#include "plataforma/linux/nativo.h"
#include "testes/apoio/esperar.h"
#include "testes/apoio/maquina_temporaria.h"

namespace {

using json::Valor;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

class ProcessoReal : public ::testing::Test {
 protected:
  void SetUp() override {
    pasta_ = maq_.raiz() / "appdata";
    fs::create_directories(pasta_);
    relogio().definir_dormir_avanca(false);
    auto ambiente = std::make_shared<plataforma::simulada::AmbienteSimulado>();
    ambiente->definir("APPDATA", pasta_.string());
    sistema_ = maq_.sistema();
    sistema_.ambiente = ambiente;
    sistema_.arquivos = std::make_shared<plataforma::nativo::ArquivosNativos>();
    sistema_.filhos = std::make_shared<plataforma::nativo::ProcessosFilhosLinux>();
    auto montagem = controlador::montar(sistema_, Valor::object(), [] {});
    c_ = std::make_unique<controlador::Controlador>(std::move(montagem.controlador));
    host_ = widget::criar_host(nullptr);
  }
  void TearDown() override {
    host_ = {};
    ::unsetenv("PRAVEX_TESTE_FILHO");
  }

  fs::path dados() const { return pasta_ / "PRAVEX"; }
  std::string ler(const fs::path& p) {
    std::ifstream f(p);
    return std::string((std::istreambuf_iterator<char>(f)), {});
  }
  Valor widget_json() { return json::ler(ler(dados() / "widget.json")).value_or(Valor()); }
  void escrever_widget(const Valor& doc) {
    fs::create_directories(dados());
    std::ofstream(dados() / "widget.json") << json::compacto(doc);
  }
  void ligar(const char* modo) {
    ::setenv("PRAVEX_TESTE_FILHO", modo, 1);
    escrever_widget({{"ligado", true}});
    widget::aplicar_config(host_, *c_);
  }
  // Steps the host (on real time: the child is real) until `pronto` holds.
  bool passos_ate(const std::function<bool()>& pronto) {
    return apoio::ate(
        [&] {
          widget::passo_host(host_, *c_);
          if (pronto()) return true;
          std::this_thread::sleep_for(2ms);
          return false;
        },
        60s);
  }
  plataforma::simulada::RelogioVirtual& relogio() { return maq_.maquina().relogio(); }

  apoio::MaquinaTemporaria maq_;
  fs::path pasta_;
  plataforma::Sistema sistema_;
  std::unique_ptr<controlador::Controlador> c_;
  widget::HostWidget host_;
};

TEST_F(ProcessoReal, ArrancaConversaEPara) {
  ligar("eco");
  ASSERT_TRUE(host_.lancamento);
  // The child answers cfg with ritmo and a title request; the asset's
  // answer makes it send pos, which the host writes into widget.json.
  ASSERT_TRUE(passos_ate([&] { return widget_json().value("x", Valor()) == 7; })) << ler(dados() / "widget.log");
  EXPECT_EQ(host_.intervalo_ms, 16u);
  EXPECT_EQ(widget_json()["canto"], "sd");
  const fs::path log = dados() / widget::nome_log_widget;
  EXPECT_TRUE(apoio::ate([&] { return ler(log).find("recebido est\n") != std::string::npos; }, 60s));
  const std::string texto = ler(log);
  EXPECT_NE(texto.find("recebido cfg\n"), std::string::npos) << texto;
  EXPECT_NE(texto.find("asset titulo:a 240\n"), std::string::npos) << "10 x 6 RGBA";

  escrever_widget({{"ligado", false}});
  widget::aplicar_config(host_, *c_);
  EXPECT_FALSE(host_.ativo());
  EXPECT_TRUE(apoio::ate([&] { return ler(log).find("recebido sair\n") != std::string::npos; }, 60s));
}

TEST_F(ProcessoReal, TresQuedasNumMinutoDeixamParado) {
  ligar("morre");
  ASSERT_TRUE(passos_ate([&] { return host_.quedas.size() == 3; }));
  EXPECT_FALSE(host_.ativo()) << "the third crash is not restarted";
  const std::string erros = ler(dados() / "erros.log");
  for (int n = 1; n <= 3; ++n)
    EXPECT_NE(erros.find("widget fechou sozinho (queda " + std::to_string(n) + " no último minuto)"), std::string::npos)
        << erros;
  // Settings applied again start it whatever the count.
  widget::aplicar_config(host_, *c_);
  EXPECT_TRUE(host_.ativo());
}

TEST_F(ProcessoReal, FilhoQueNaoLeEMortoEReaberto) {
  ligar("surdo");
  ASSERT_TRUE(passos_ate([&] { return host_.processo.has_value(); }));
  // Its pipe fills up, the writer blocks and the backlog grows past 60.
  const Valor grande{{"t", "est"}, {"est", {{"titulo", std::string(8000, 'a')}}}};
  for (int i = 0; i < 80; ++i) widget::enviar(*host_.processo, grande);
  ASSERT_TRUE(apoio::ate([&] { return host_.processo->pendentes->load() > 60; }));
  widget::passo_host(host_, *c_);
  ASSERT_TRUE(host_.processo->atraso_desde);

  ::setenv("PRAVEX_TESTE_FILHO", "eco", 1);  // the next start answers
  relogio().avancar(10s);
  widget::passo_host(host_, *c_);
  ASSERT_TRUE(host_.processo);
  relogio().avancar(1ms);
  widget::passo_host(host_, *c_);
  EXPECT_FALSE(host_.processo);
  EXPECT_EQ(host_.quedas.size(), 1u);
  EXPECT_NE(ler(dados() / "erros.log").find("widget parou de responder: fechado para abrir de novo"),
            std::string::npos);
  host_.intervalo_ms = 0;
  EXPECT_TRUE(passos_ate([&] { return host_.intervalo_ms == 16; })) << "the new process is fed";
}

}  // namespace

namespace {

TEST_F(ProcessoReal, ReiniciosComOEscritorOcupado) {
  // Each restart drops a process whose writer is still busy on its pipe.
  // Under the sanitizers a pipe object freed under its thread, or a thread
  // outliving what it was handed, fails this run.
  const Valor grande{{"t", "est"}, {"est", {{"titulo", std::string(8000, 'a')}}}};
  // "surdo" never reads, so its writer sits in a full pipe; "eco" reads.
  for (const char* modo : {"surdo", "eco"}) {
    ligar(modo);
    for (int i = 0; i < 20; ++i) {
      SCOPED_TRACE(std::string(modo) + " " + std::to_string(i));
      ASSERT_TRUE(passos_ate([&] { return host_.processo.has_value(); }));
      for (int k = 0; k < 40; ++k) widget::enviar(*host_.processo, grande);
      escrever_widget({{"ligado", false}});
      widget::aplicar_config(host_, *c_);
      ASSERT_FALSE(host_.ativo());
      escrever_widget({{"ligado", true}});
      widget::aplicar_config(host_, *c_);
    }
    ASSERT_TRUE(passos_ate([&] { return host_.processo.has_value(); }));
    escrever_widget({{"ligado", false}});
    widget::aplicar_config(host_, *c_);
    // The waiters' 1.5 s pass, so they end the children that ignore "sair".
    for (int i = 0; i < 40; ++i) {
      relogio().avancar(100ms);
      std::this_thread::sleep_for(5ms);
    }
  }
}

}  // namespace
