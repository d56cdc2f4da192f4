// The overlay's showing, coalescing, hold and fade, over recording timers,
// a recording window and the virtual clock.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/mostrador/sobreposicao.h"
#include "testes/apoio/maquina_temporaria.h"

namespace {

using namespace std::chrono_literals;

struct TemporizadorGravador final : mostrador::Temporizador {
  // Each start is counted, even on a running timer, which lets a test tell a restart from a timer
  // left alone.
  void iniciar(std::chrono::milliseconds i, bool r) override { intervalo = i, repetir = r, rodando = true, ++inicios; }
  void parar() override { rodando = false; }
  bool ativo() const override { return rodando; }
  void ao_disparar(std::function<void()> f) override { funcao = std::move(f); }
  // Runs the callback even when the timer is stopped, so one must have been set. A single-shot
  // timer is marked stopped first, so a callback that starts it again leaves it running.
  void disparar() {
    if (!repetir) rodando = false;
    funcao();
  }
  std::chrono::milliseconds intervalo{};
  bool repetir = false, rodando = false;
  int inicios = 0;
  std::function<void()> funcao;
};

struct Registro {
  int mostradas = 0, escondidas = 0;
  // Alphas from showing and from fading share one list, in the order the window received them.
  std::vector<uint8_t> alfas;
  int32_t x = 0, y = 0;
  uint32_t largura = 0;
  bool visivel = false;
};

struct JanelaGravadora final : mostrador::JanelaSobreposta {
  explicit JanelaGravadora(std::shared_ptr<Registro> r) : r(std::move(r)) {}
  bool visivel() const override { return r->visivel; }
  void mostrar(const ImagemRgba& img, int32_t x, int32_t y, uint8_t alfa) override {
    ++r->mostradas, r->x = x, r->y = y, r->largura = img.largura, r->visivel = true;
    r->alfas.push_back(alfa);
  }
  void definir_alfa(uint8_t a) override { r->alfas.push_back(a); }
  void esconder() override { ++r->escondidas, r->visivel = false; }
  std::shared_ptr<Registro> r;
};

class Sobreposicao : public testing::Test {
 protected:
  Sobreposicao() {
    mostrador::ServicosMostrador s;
    // Counts attempts, failed ones included.
    s.criar_janela = [this]() -> std::unique_ptr<mostrador::JanelaSobreposta> {
      ++criacoes;
      if (falhar_criacao) return nullptr;
      return std::make_unique<JanelaGravadora>(registro);
    };
    s.area_de_trabalho = [] { return mostrador::Retangulo{0, 0, 1920, 1080}; };
    s.icones.sistema = m.sistema();
    // Notes the requested text and returns an empty mask, so no font is needed. The text is copied
    // because the view need not outlive the call.
    s.icones.rasterizar = [this](std::string_view t, std::string_view, int, int) {
      textos.emplace_back(t);
      return mostrador::MascaraTexto{};
    };
    ctx = mostrador::criar_contexto(std::move(s), espera, esmaecer, agrupar);
  }
  void mostrar(int32_t valor) { mostrador::mostrar(ctx, {true, valor, "master", {}, 1, false}, {}); }
  void avancar(std::chrono::milliseconds d) { m.maquina().relogio().avancar(d); }

  apoio::MaquinaTemporaria m;
  std::shared_ptr<TemporizadorGravador> espera = std::make_shared<TemporizadorGravador>(),
                                        esmaecer = std::make_shared<TemporizadorGravador>(),
                                        agrupar = std::make_shared<TemporizadorGravador>();
  std::shared_ptr<Registro> registro = std::make_shared<Registro>();
  std::vector<std::string> textos;  // value texts drawn, glyph tiles aside
  int criacoes = 0;
  bool falhar_criacao = false;
  // Declared after the timers, the record and the text list, so it is destroyed before them; its
  // callbacks refer to the fixture.
  mostrador::ContextoMostrador ctx;
  std::vector<std::string> valores() {
    std::vector<std::string> v;
    for (const auto& t : textos)
      if (t.ends_with("%")) v.push_back(t);
    return v;
  }
};

TEST_F(Sobreposicao, MostraNoCantoEAgendaOEsconder) {
  mostrar(64);
  EXPECT_EQ(registro->mostradas, 1);
  EXPECT_EQ(registro->alfas, std::vector<uint8_t>{245});
  // 1920 less the 12 margin and the picture's width of 164 gives 1744: the default place is the
  // top right corner.
  EXPECT_EQ(registro->x, 1920 - 12 - 164);
  EXPECT_EQ(registro->y, 12);
  EXPECT_TRUE(espera->rodando);
  EXPECT_EQ(espera->intervalo, 1500ms);
  EXPECT_FALSE(espera->repetir);
}

TEST_F(Sobreposicao, MudancasProximasSeJuntam) {
  mostrar(10);
  avancar(5ms);
  mostrar(20);  // within 33 ms: kept for the coalescing timer
  EXPECT_EQ(registro->mostradas, 1);
  EXPECT_TRUE(agrupar->rodando);
  EXPECT_EQ(agrupar->intervalo, 35ms);
  avancar(10ms);
  mostrar(30);  // replaces the pending one, the timer is not restarted
  EXPECT_EQ(agrupar->inicios, 1);
  // The clock now stands at 40 ms: the second request came at 5 and the timer's interval is 35.
  avancar(25ms);
  agrupar->disparar();
  EXPECT_EQ(registro->mostradas, 2);
  // The texts are four fifths of the values, 10 giving 8% and 30 giving 24%. The replaced 20 would
  // have read 16% and was never drawn.
  EXPECT_EQ(valores(), (std::vector<std::string>{"8%", "24%"}));
  agrupar->disparar();
  EXPECT_EQ(registro->mostradas, 2) << "nothing pending";
  // Exactly 33 ms after the last drawing is already enough; the limit is inclusive.
  avancar(33ms);
  mostrar(40);
  EXPECT_EQ(registro->mostradas, 3) << "33 ms later: drawn at once";
}

TEST_F(Sobreposicao, EsmaeceEEscondeEm225ms) {
  mostrar(64);
  ASSERT_FALSE(ctx.janela->icones.entradas.empty());
  espera->disparar();
  EXPECT_TRUE(esmaecer->rodando);
  EXPECT_EQ(esmaecer->intervalo, 25ms);
  EXPECT_TRUE(esmaecer->repetir);
  // Each step takes 30 off the alpha, so eight steps go from 245 down to 5. The ninth would pass
  // below zero and hides the window instead, adding no alpha; nine steps of 25 ms make the 225.
  for (int i = 0; i < 9; ++i) esmaecer->disparar();
  EXPECT_EQ(registro->alfas, (std::vector<uint8_t>{245, 215, 185, 155, 125, 95, 65, 35, 5}));
  EXPECT_EQ(registro->escondidas, 1);
  EXPECT_FALSE(esmaecer->rodando);
  EXPECT_TRUE(ctx.janela->icones.entradas.empty()) << "icons are read again at the next showing";
}

TEST_F(Sobreposicao, MostrarDuranteOEsmaecimento) {
  mostrar(64);
  espera->disparar();
  esmaecer->disparar();
  // Well past the 33 ms, so the next request is drawn at once and not left to the coalescing
  // timer.
  avancar(2000ms);
  mostrar(70);
  EXPECT_FALSE(esmaecer->rodando);
  EXPECT_TRUE(espera->rodando);
  EXPECT_EQ(registro->alfas.back(), 245);
  // The context keeps its own alpha besides the one sent to the window, and both must be back at
  // full.
  EXPECT_EQ(ctx.janela->alfa, 245);
}

TEST_F(Sobreposicao, CriacaoFalhaETentaDeNovo) {
  falhar_criacao = true;
  mostrar(64);
  EXPECT_EQ(registro->mostradas, 0);
  EXPECT_FALSE(espera->rodando);
  falhar_criacao = false;
  // The clock has not moved since the failure, so a failed attempt does not count as a recent
  // drawing that would delay this one.
  mostrar(64);
  EXPECT_EQ(criacoes, 2);
  EXPECT_EQ(registro->mostradas, 1);
  avancar(100ms);
  mostrar(64);
  EXPECT_EQ(criacoes, 2) << "made once, then kept";
}

TEST_F(Sobreposicao, DispararRespeitaAsCondicoes) {
  auto c = std::move(controlador::montar(m.sistema(), json::Valor{{"mostrador", false}}, [] {}).controlador);
  mostrador::disparar(ctx, c, "master", true, 64, false, 1);
  c.config["mostrador"] = true;
  mostrador::disparar(ctx, c, "nenhum", true, 64, false, 1);
  // Covers both calls above: the overlay switched off, then switched on but with a target that
  // does not exist.
  EXPECT_EQ(criacoes, 0);
  c.config["mostrador_estilo"] = "reto";
  c.config["mostrador_canto"] = "inf_esq";
  mostrador::disparar(ctx, c, "master", true, 64, false, 1);
  EXPECT_EQ(registro->mostradas, 1);
  EXPECT_EQ(registro->largura, 100u);
  EXPECT_EQ(registro->x, 12);
  // This style's picture is 100 by 262, so the bottom left corner puts its top at 1080 - 12 - 262
  // = 806.
  EXPECT_EQ(registro->y, 1080 - 12 - 262);
  mostrador::ContextoMostrador vazio;
  mostrador::disparar(vazio, c, "master", true, 64, false, 1);  // no overlay made: nothing
}

}  // namespace
