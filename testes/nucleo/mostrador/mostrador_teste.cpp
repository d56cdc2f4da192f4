// When the overlay shows, for which target, in which style and where.
#include <gtest/gtest.h>

#include "nucleo/canais/alvo.h"
#include "nucleo/config/campos.h"
#include "nucleo/controlador/alvos.h"
#include "nucleo/controlador/canais.h"
#include "nucleo/controlador/estado.h"
#include "nucleo/controlador/tempo.h"
#include "nucleo/mostrador/mostrador.h"
#include "testes/apoio/maquina_temporaria.h"

namespace {

using json::Valor;

// The overlay's settings as the window reads them from a configuration.
mostrador::EstiloMostrador estilo_de(const Valor& config) {
  // Goes through the same settings reader as a real configuration, so the cases below cover
  // reading and style choice together, including values of the wrong type.
  const auto a = config::ler_ajustes(config);
  return mostrador::estilo({a.mostrador_cor, a.mostrador_canto, a.mostrador_estilo, a.tema});
}

bool ligado(const Valor& config) { return config::ler_ajustes(config).mostrador; }

TEST(Estilo, PadroesEValores) {
  // An empty object stands for a configuration with none of the keys, so these are the values a
  // missing key gives.
  const mostrador::EstiloMostrador padrao = estilo_de(Valor::object());
  EXPECT_EQ(padrao.cor, "roxo");
  EXPECT_EQ(padrao.canto, "sup_dir");
  EXPECT_FALSE(padrao.barra);
  EXPECT_FALSE(padrao.tema_claro);
  EXPECT_EQ(padrao.cinza_inicio, (mostrador::Rgb{0x4f, 0x51, 0x80}));  // palette 11 of "pravex"
  EXPECT_EQ(padrao.cinza_fim, (mostrador::Rgb{0x60, 0x58, 0x84}));

  const mostrador::EstiloMostrador e = estilo_de(Valor{
      {"mostrador_cor", "azul"}, {"mostrador_canto", "inf_esq"}, {"mostrador_estilo", "reto"}, {"tema", "claro"}});
  EXPECT_EQ(e.cor, "azul");
  EXPECT_EQ(e.canto, "inf_esq");
  EXPECT_TRUE(e.barra);
  EXPECT_TRUE(e.tema_claro);
  EXPECT_EQ(e.cinza_inicio, (mostrador::Rgb{0x96, 0x9a, 0xbe}));

  // Not a text: the default; only the exact "reto" gives the bar.
  for (const Valor& estilo : {Valor(3), Valor("Reto"), Valor(nullptr), Valor("redondo")}) {
    // The colour is a number in every round, so its fallback to roxo is checked beside each style
    // value.
    const auto x = estilo_de(Valor{{"mostrador_estilo", estilo}, {"mostrador_cor", 5}});
    EXPECT_FALSE(x.barra) << json::compacto(estilo);
    EXPECT_EQ(x.cor, "roxo");
  }
}

TEST(Posicao, CantosDaAreaDeTrabalho) {
  // The last two numbers are the right and bottom edges, not a width and height: the right corners
  // are measured back from x = 1900 and the lower ones from y = 1030.
  const mostrador::Retangulo area{100, 50, 1900, 1030};
  struct Caso {
    const char* canto;
    float escala;
    int32_t x, y;
  };
  const Caso casos[] = {
      {"sup_dir", 1, 1900 - 12 - 164, 62},
      {"sup_esq", 1, 112, 62},
      {"inf_dir", 1, 1900 - 12 - 164, 1030 - 12 - 164},
      {"inf_esq", 1, 112, 1030 - 12 - 164},
      {"ab", 1, 1900 - 12 - 164, 62},  // two characters or fewer: top right
      {"inf", 1, 1900 - 12 - 164, 1030 - 12 - 164},
      {"meio_esq", 1, 112, 62},  // ends in "esq" without "inf": top left
      {"sup_dir", 1.5f, 1900 - 18 - 164, 68},
  };
  for (const Caso& c : casos) {
    // The scale stretches only the 12 pixel margin, since the 164 x 164 size is already in screen
    // pixels. At 1.5 the margin is 18, giving x = 1900 - 18 - 164 = 1718 and y = 50 + 18 = 68.
    const auto [x, y] = mostrador::posicao(area, 164, 164, c.canto, c.escala);
    EXPECT_EQ(x, c.x) << c.canto;
    EXPECT_EQ(y, c.y) << c.canto;
  }
}

class Disparo : public testing::Test {
 protected:
  // The controller is built from the simulated machine's system, so m must stay declared before c:
  // members are constructed in declaration order and destroyed in reverse.
  Disparo() : c(std::move(controlador::montar(m.sistema(), Valor::object(), [] {}).controlador)) {}
  apoio::MaquinaTemporaria m;
  controlador::Controlador c;
};

// The trigger needs every condition at once: the setting on, a target other than "nenhum", the
// quiet time over and another program in front. Each step breaks one condition while the others
// hold, then restores it, so a false result points to that condition alone.
TEST_F(Disparo, CondicoesDoGatilho) {
  EXPECT_TRUE(mostrador::deve_disparar(c.sistema, ligado(c.config), c.enlace_midi.silencio_mostrador_ate, "master"))
      << "a missing `mostrador` means on";
  EXPECT_FALSE(mostrador::deve_disparar(c.sistema, ligado(c.config), c.enlace_midi.silencio_mostrador_ate, "nenhum"));
  // A key that is present but false, zero, empty or null turns the overlay off, unlike the missing
  // key above.
  for (const Valor& v : {Valor(false), Valor(0), Valor(""), Valor(nullptr)}) {
    c.config["mostrador"] = v;
    EXPECT_FALSE(mostrador::deve_disparar(c.sistema, ligado(c.config), c.enlace_midi.silencio_mostrador_ate, "master"))
        << json::compacto(v);
  }
  c.config["mostrador"] = true;
  EXPECT_TRUE(mostrador::deve_disparar(c.sistema, ligado(c.config), c.enlace_midi.silencio_mostrador_ate, "master"));

  // Quiet for 2 s after the MIDI controller connected.
  c.enlace_midi.silencio_mostrador_ate = controlador::agora_relogio(*c.sistema.relogio) + 2;
  EXPECT_FALSE(mostrador::deve_disparar(c.sistema, ligado(c.config), c.enlace_midi.silencio_mostrador_ate, "master"));
  // One millisecond past the quiet time, which is stored as a clock reading and not as a duration.
  // The result therefore doesn't depend on how the exact end instant is treated.
  m.maquina().relogio().avancar(std::chrono::milliseconds(2001));
  EXPECT_TRUE(mostrador::deve_disparar(c.sistema, ligado(c.config), c.enlace_midi.silencio_mostrador_ate, "master"));

  // This program's own window in front.
  m.maquina().processos().definir_frente(m.maquina().processos().processo_atual());
  EXPECT_FALSE(mostrador::deve_disparar(c.sistema, ligado(c.config), c.enlace_midi.silencio_mostrador_ate, "master"));
  // No process 77 is added in this test; an id different from this program's own is enough.
  m.maquina().processos().definir_frente(77);
  EXPECT_TRUE(mostrador::deve_disparar(c.sistema, ligado(c.config), c.enlace_midi.silencio_mostrador_ate, "master"));
}

TEST_F(Disparo, FocoViraOAppDaFrente) {
  m.maquina().processos().adicionar(77, "C:\\Jogos\\jogo.exe");
  m.maquina().processos().definir_frente(77);
  // The target as the controller resolves it when the overlay fires.
  const auto estado = [&](const std::string& alvo, bool tem_valor, int32_t valor, bool mudo, float escala) {
    // The target is resolved again on each call, so a change of the front window between two calls
    // shows in the next state.
    const auto resolvido = controlador::resolver_alvo(c, canais::ler_alvo(alvo));
    return mostrador::estado(c.sistema, controlador::mapas_apps(c), c.motor, alvo, resolvido, tem_valor, valor, mudo,
                             escala);
  };
  const mostrador::EstadoMostrador e = estado("foco", true, 90, false, 1.25f);
  // "foco" is replaced by the front program, named after its file without the folder:
  // C:\Jogos\jogo.exe gives app:jogo.exe.
  EXPECT_EQ(e.nome, "app:jogo.exe");
  EXPECT_TRUE(e.tem_valor);
  EXPECT_EQ(e.valor, 90);
  EXPECT_FLOAT_EQ(e.escala, 1.25f);
  m.maquina().processos().definir_frente(std::nullopt);
  // With nothing in front there is no program to name, so the target keeps its own text.
  EXPECT_EQ(estado("foco", false, 0, true, 1).nome, "foco");
  EXPECT_EQ(estado("mic", false, 0, true, 1).caminho, std::nullopt);
}

}  // namespace
