#include <gtest/gtest.h>

#include <QQmlProperty>
#include <chrono>
#include <filesystem>

#include "nucleo/config/configuracao.h"
#include "nucleo/equalizador/apo.h"
#include "nucleo/plataforma/equalizador_sistema.h"
#include "paginas_apoio.h"

namespace {

using json::Valor;

// The system's equalizer, answering or not.
class PipewireFalso final : public plataforma::EqualizadorSistema {
 public:
  bool responde = false;
  bool disponivel() override { return responde; }
  bool aplicar(const plataforma::EstadoEqSistema&) override { return responde; }
};

constexpr const char* arquivo_eq = "C:\\Program Files\\EqualizerAPO\\config\\pravex_eq.txt";

// The page at 1040 x 684: the panel stands at window (252, 154), 756 wide,
// so a band column is 98.86 px wide from x 284 and its touch area spans
// y 418 .. 564 (the track 428 .. 554, 0 dB at 491).
class Equalizador : public teste::Paginas {
 protected:
  void com_apo(Valor config = Valor::object()) {
    const Valor descricao{{"equalizer_apo", {{"config", ""}}}};
    montar(std::move(config), &descricao);
    abrir(3);
  }
  static QPointF banda(int i, double y) { return {284 + 98.857 * i + 49.4, y}; }
  // The equalizer is written 120 ms after a change.
  void aplicar() { vencer_tarefas(200); }
  std::string texto(const char* id) { return achar(id)->property("text").toString().toStdString(); }
  std::vector<std::string> valores() {
    std::vector<std::string> r;
    for (QQuickItem* i : todos("valor_banda")) r.push_back(i->property("text").toString().toStdString());
    return r;
  }
};

TEST_F(Equalizador, ChaveLigaEOArquivoMuda) {
  com_apo(Valor{{"eq", {{"graves", 3}}}});
  EXPECT_EQ(texto("rotulo_chave"), "Desligado");
  EXPECT_EQ(texto("texto_status"), "Equalizador desligado");
  EXPECT_EQ(QQmlProperty::read(achar("ponto_estado"), "variante").toInt(), 0);
  QQuickItem* chave = achar("chave");
  ASSERT_NE(chave, nullptr);
  EXPECT_EQ(chave->mapToScene(QPointF(0, 0)), QPointF(220 + 756 - 8, 44 + 41));
  teste::clicar(w(), centro(chave));
  aplicar();
  EXPECT_TRUE(config::eq_ligado(c().config));
  EXPECT_EQ(ler(arquivo_eq), equalizador::texto_arquivo_eq(true, config::ganhos_eq(c().config)));
  EXPECT_NE(ler(arquivo_eq).find("Gain 3.0 dB"), std::string::npos);
  EXPECT_EQ(texto("rotulo_chave"), "Ligado");
  EXPECT_EQ(texto("texto_status"), "Equalizador ativo no Windows");
  EXPECT_EQ(QQmlProperty::read(achar("ponto_estado"), "variante").toInt(), 1);
  EXPECT_EQ(valores()[1], "3,0 dB");

  teste::clicar(w(), centro(chave));
  aplicar();
  EXPECT_FALSE(config::eq_ligado(c().config));
  EXPECT_EQ(ler(arquivo_eq), equalizador::texto_arquivo_eq(false, {}));
}

TEST_F(Equalizador, PuxadorArrastadoAteOTopoDa12dB) {
  com_apo(Valor{{"eq", {{"ligado", true}}}});
  EXPECT_EQ(valores(), std::vector<std::string>(7, "0,0 dB"));
  teste::mouse(w(), QEvent::MouseButtonPress, banda(0, 491));
  for (double y : {480.0, 460.0, 440.0, 420.0, 380.0}) teste::mouse(w(), QEvent::MouseMove, banda(0, y));
  teste::mouse(w(), QEvent::MouseButtonRelease, banda(0, 380));
  aplicar();
  EXPECT_EQ(config::ganhos_eq(c().config)["subgraves"], 12);
  EXPECT_NE(ler(arquivo_eq).find("Fc 60 Hz Gain 12.0 dB"), std::string::npos) << ler(arquivo_eq);
  EXPECT_EQ(valores()[0], "12,0 dB");
  // The handle and the bar follow the stored gain: top of the track.
  QQuickItem* puxador = todos("puxador_banda")[0];
  EXPECT_EQ(puxador->mapToScene(QPointF(13, 13)).y(), 154 + 274);
  EXPECT_EQ(todos("barra_banda")[0]->height(), 63);

  // A press low on another band's track.
  teste::clicar(w(), banda(3, 554));
  aplicar();
  EXPECT_EQ(config::ganhos_eq(c().config)["medios"], -12);
  EXPECT_EQ(valores()[3], "-12,0 dB");
}

// A double click resets the band to 0 dB when its second press comes up,
// wherever the pointer went in between.
TEST_F(Equalizador, DuploCliqueZeraAoSoltarMesmoComMovimento) {
  for (const double movimento : {0.0, 1.0, 20.0}) {
    com_apo(Valor{{"eq", {{"ligado", true}, {"subgraves", 6}}}});
    const QPointF p = banda(0, 470);
    teste::clicar(w(), p);
    teste::pressionar_duplo(w(), p);
    teste::mouse(w(), QEvent::MouseMove, p + QPointF(0, -movimento));
    teste::mouse(w(), QEvent::MouseButtonRelease, p + QPointF(0, -movimento));
    aplicar();
    EXPECT_EQ(config::ganhos_eq(c().config)["subgraves"], 0) << movimento;
    EXPECT_EQ(valores()[0], "0,0 dB") << movimento;
  }
}

TEST_F(Equalizador, SemEqualizerApoMostraAAcaoEOStatus) {
  montar(Valor::object(), nullptr, [](apoio::MaquinaTemporaria& m) {
    m.maquina().registro().apagar_chave(plataforma::RaizRegistro::maquina_local, "SOFTWARE\\EqualizerAPO");
    std::filesystem::remove_all(m.raiz() / "C" / "Program Files" / "EqualizerAPO");
  });
  abrir(3);
  EXPECT_EQ(texto("texto_status"),
            "Equalizer APO não encontrado. Ele é gratuito e é o que aplica o equalizador no som do Windows. "
            "Depois de instalar, reinicie o computador.");
  EXPECT_EQ(QQmlProperty::read(achar("ponto_estado"), "variante").toInt(), 3);
  EXPECT_TRUE(achar("botao_acao_eq")->property("active").toBool());
  EXPECT_FALSE(achar("rotulo_perfis")->property("active").toBool());
  EXPECT_FALSE(achar("lista_perfis")->property("active").toBool());
  EXPECT_EQ(achar("botao_acao_eq")->x(), 756 - 212);
  // The button's click starts the step Equalizer APO needs: its download page.
  teste::clicar(w(), centro(achar("botao_acao_eq")));
  esperar(0);
  const auto chamadas = maquina().shell().chamadas();
  ASSERT_EQ(chamadas.size(), 1u);
  EXPECT_EQ(chamadas[0].verbo, "open");
  EXPECT_TRUE(chamadas[0].arquivo.starts_with("https://")) << chamadas[0].arquivo;
}

// Linux's form: while PipeWire does not answer the page is in its missing
// state, with no button to offer and no presets to choose; they come back
// once it answers.
TEST_F(Equalizador, SemPipewireNemBotaoNemPerfis) {
  montar(Valor{{"eq", {{"ligado", true}}}});
  auto pipewire = std::make_shared<PipewireFalso>();
  c().sistema.equalizador = pipewire;
  c().estado_apo = equalizador::apo_pendente;
  abrir(3);
  EXPECT_EQ(texto("texto_status"),
            "PipeWire não encontrado. No Linux, o equalizador é aplicado pelo PipeWire; sem ele, os ajustes não "
            "mudam o som.");
  EXPECT_EQ(QQmlProperty::read(achar("ponto_estado"), "variante").toInt(), 3);
  EXPECT_FALSE(achar("botao_acao_eq")->property("active").toBool());
  EXPECT_FALSE(achar("rotulo_perfis")->property("active").toBool());
  EXPECT_FALSE(achar("lista_perfis")->property("active").toBool());
  EXPECT_TRUE(todos("botao_perfil").empty());
  salvar("pravex_equalizador_sem_pipewire.png");

  pipewire->responde = true;
  tique();
  esperar(0);
  EXPECT_EQ(texto("texto_status"), "Equalizador ativo no PipeWire");
  EXPECT_EQ(todos("botao_perfil").size(), 6u);
}

TEST_F(Equalizador, PerfilAplicaSeusGanhosEFicaEmDestaque) {
  com_apo(Valor{{"eq", {{"ligado", true}}}});
  const auto botoes = todos("botao_perfil");
  ASSERT_EQ(botoes.size(), 6u);
  // Right-aligned in model order, the last ending 32 px inside the panel.
  EXPECT_EQ(botoes[5]->x() + 96, 756 - 32);
  EXPECT_EQ(botoes[0]->x(), 756 - 22 - 6 * 106);
  EXPECT_EQ(botoes[0]->property("estilo").toString(), QStringLiteral("destaque"));  // "Plano": every gain 0
  QQuickItem* musica = nullptr;
  for (QQuickItem* b : botoes)
    if (b->property("texto").toString() == QStringLiteral("Música")) musica = b;
  ASSERT_NE(musica, nullptr);
  teste::clicar(w(), centro(musica));
  esperar(300);
  aplicar();
  auto ganhos = config::ganhos_eq(c().config);
  EXPECT_EQ(ganhos["subgraves"], 4);
  EXPECT_EQ(ganhos["graves"], 3);
  EXPECT_EQ(ganhos["medios"], -1);
  EXPECT_EQ(ganhos["agudos"], 3);
  EXPECT_EQ(ler(arquivo_eq), equalizador::texto_arquivo_eq(true, ganhos));
  EXPECT_EQ(valores()[0], "4,0 dB");
  EXPECT_EQ(musica->property("estilo").toString(), QStringLiteral("destaque"));
  EXPECT_EQ(botoes[0]->property("estilo").toString(), QStringLiteral("normal"));
}

TEST_F(Equalizador, EixosEColunasSeguemALarguraDoConteudo) {
  com_apo();
  // The three frequency labels start 4 px right of their grid lines.
  const auto rotulos = todos("rotulo_frequencia");
  ASSERT_EQ(rotulos.size(), 3u);
  const double posicoes[] = {0.233, 0.567, 0.9};
  const char* textos[] = {"100 Hz", "1 kHz", "10 kHz"};
  int achados = 0;
  for (std::size_t k = 0; k < 3; ++k) {
    EXPECT_EQ(rotulos[k]->property("text").toString(), QString::fromUtf8(textos[k]));
    EXPECT_NEAR(rotulos[k]->x(), posicoes[k] * (756 - 64) + 36, 1e-6) << textos[k];
    EXPECT_EQ(rotulos[k]->y(), 193);
    ++achados;
  }
  EXPECT_EQ(achados, 3);
  w().resize(640, 600);
  esperar(0);
  // P = 356: columns of 41.7 px, the touch area still inside its column.
  const auto colunas = todos("toque_banda");
  ASSERT_EQ(colunas.size(), 7u);
  EXPECT_NEAR(colunas[6]->parentItem()->x(), 32 + 6 * (356 - 64) / 7.0, 1e-9);
  EXPECT_NEAR(colunas[0]->x(), ((356 - 64) / 7.0 - 40) / 2, 1e-9);
  EXPECT_EQ(achar("chave")->mapToScene(QPointF(0, 0)).x(), 220 + 356 - 8);
}

TEST_F(Equalizador, Capturas) {
  com_apo(Valor{{"eq", {{"ligado", true}, {"graves", 4.5}, {"medios", -3}, {"agudos", 7}}}});
  esperar(0);
  salvar("pravex_equalizador.png");
}

}  // namespace
