/*
 * Drives the widget's window logic with a fake platform and a virtual clock. Messages enter
 * through the queue or straight through msg and leave their state in one JanelaWidget; quadro then
 * runs a frame from that state, and the fake keeps what was presented. Tests on Quadro start from
 * a window that has already had its cfg, which the frames build on. The remaining tests need no
 * window: they check the log line, the pixel conversion into the bitmap and the menu's items and
 * choices.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "nucleo/comum/numeros.h"
#include "nucleo/widget/capa.h"
#include "nucleo/widget/menu_widget.h"
#include "nucleo/widget/processo.h"
#include "plataforma/simulada/relogio_virtual.h"

namespace {

using namespace std::chrono_literals;

// The plain fields are the answers a test sets before a frame, and the counters and lists are what
// the window logic did with the platform.
struct PlataformaFalsa : widget::janela::PlataformaJanela {
  Ponteiro atual;
  bool propria = true;
  bool coberta = false;
  widget::janela::AreaTrabalho area{0, 0, 1920, 1040};
  int atualizacoes = 0;
  // Empty means that the whole window was presented, not that nothing was.
  std::optional<widget::perf::Regiao> ultimo_sujo;
  std::vector<uint8_t> bitmap;
  bool falhar = false;
  int menus = 0;
  std::vector<bool> donos;
  std::vector<bool> cliques;

  Ponteiro ponteiro() override { return atual; }
  bool propria_em(widget::janela::Ponto) override { return propria; }
  bool outra_janela_em(widget::janela::Ponto) override { return coberta; }
  widget::janela::AreaTrabalho area_trabalho(widget::janela::Ponto) override { return area; }
  double dpi() override { return 96; }
  widget::janela::Ponto tamanho_tela() override { return {1000, 800}; }
  // Everything is recorded before the result is given, so a presentation made to fail still
  // counts. The bytes are copied because the span only refers to the caller's buffer.
  bool atualizar(std::span<const uint8_t> b, int64_t, int64_t, int32_t, int32_t, uint8_t,
                 std::optional<widget::perf::Regiao> sujo) override {
    ++atualizacoes;
    ultimo_sujo = sujo;
    bitmap.assign(b.begin(), b.end());
    return !falhar;
  }
  void fixar_dono(bool em_cima) override { donos.push_back(em_cima); }
  void deixar_passar_cliques(bool t) override { cliques.push_back(t); }
  void menu_contexto(widget::janela::JanelaWidget&, widget::janela::Ponto) override { ++menus; }
};

// The window holds a pointer to plataforma and callbacks that capture this fixture. It is declared
// after plataforma, enviados and log, so it is destroyed before them.
struct Processo : ::testing::Test {
  std::shared_ptr<plataforma::simulada::RelogioVirtual> relogio =
      std::make_shared<plataforma::simulada::RelogioVirtual>();
  comum::Emissor<widget::janela::ItemFila> emissor;
  PlataformaFalsa plataforma;
  std::vector<json::Valor> enviados;
  std::string log;
  widget::janela::JanelaWidget j;
  bool teste = true;

  void SetUp() override {
    auto [e, r] = comum::canal<widget::janela::ItemFila>();
    emissor = std::move(e);
    // The window owns the receiving end of the queue and the fixture keeps the sending one.
    j = widget::janela::nova_janela(relogio, std::move(r));
    j.plataforma = &plataforma;
    j.enviar = [this](const json::Valor& v) { enviados.push_back(v); };
    j.escrever_erro = [this](std::string_view t) { log += t; };
    j.modo_teste = [this] { return teste; };
  }
  // Hands the message over at once, without passing through the queue that drenar_fila empties.
  void msg(json::Valor v, std::string payload = {}) { widget::janela::tratar_mensagem(j, v, payload); }
  // Copies without consuming: earlier messages stay until a test clears enviados.
  std::vector<json::Valor> enviados_de(std::string_view t) const {
    std::vector<json::Valor> r;
    for (const auto& v : enviados)
      if (v["t"] == t) r.push_back(v);
    return r;
  }
};

// An array and an object without `t` are skipped. The sair is reported only once the batch is
// done, so the est queued behind it still sets the title to A.
TEST_F(Processo, DrenoTrataOLoteTodoAntesDeSair) {
  emissor.enviar(widget::MensagemWidget{json::Valor::array({1, 2}), ""});
  emissor.enviar(widget::MensagemWidget{json::Valor{{"x", 1}}, ""});
  emissor.enviar(widget::MensagemWidget{json::Valor{{"t", "sair"}}, ""});
  emissor.enviar(widget::MensagemWidget{json::Valor{{"t", "est"}, {"est", {{"titulo", "A"}}}}, ""});
  EXPECT_TRUE(widget::janela::drenar_fila(j));
  EXPECT_EQ(j.est.titulo, "A");
  // The request to leave is not remembered: an empty queue gives false again.
  EXPECT_FALSE(widget::janela::drenar_fila(j));
  emissor.enviar(widget::janela::FimEntrada{});
  emissor.enviar(widget::MensagemWidget{json::Valor{{"t", "est"}, {"est", {{"titulo", "B"}}}}, ""});
  // The end of the input, unlike sair, stops the drain on the spot, so the est behind it is not
  // applied and the title stays A.
  EXPECT_TRUE(widget::janela::drenar_fila(j));
  EXPECT_EQ(j.est.titulo, "A");
}

// Even without `op` the message configures the window, places it, drops the drawn visual and
// passes the click and owner settings on to the platform.
TEST_F(Processo, CfgVazioAindaPosicionaEComeca) {
  j.motor.visual = widget::motor::compartilhar_imagem({});
  msg({{"t", "cfg"}});
  EXPECT_TRUE(j.configurado);
  EXPECT_EQ(j.config.x, 800);
  EXPECT_EQ(j.config.y, 280);
  EXPECT_FALSE(j.motor.visual);
  EXPECT_EQ(plataforma.cliques, (std::vector<bool>{false}));
  EXPECT_EQ(plataforma.donos, (std::vector<bool>{false}));
  // A value of the wrong type loses only itself: tam keeps its default of 100 while travado and
  // em_cima apply, and the 3 is left out of the font list.
  msg({{"t", "cfg"}, {"op", {{"travado", true}, {"tam", "x"}, {"em_cima", true}}}, {"fontes", {"Inter", 3, "Arial"}}});
  EXPECT_TRUE(j.config.travado);
  EXPECT_EQ(j.config.tam, 100);
  EXPECT_EQ(j.fontes, (std::vector<std::string>{"Inter", "Arial"}));
  EXPECT_EQ(plataforma.donos.back(), true);
  // While dragging the dragged position stays.
  j.arrastando = true;
  // A cfg sent before the drag ended carries the old place, and taking it would pull the widget
  // from under the pointer.
  j.config.x = 5;
  j.config.canto = "livre";
  j.config.movido = true;
  msg({{"t", "cfg"}, {"op", {{"x", 900}, {"y", 9}, {"canto", "ic"}, {"movido", false}}}});
  EXPECT_EQ(j.config.x, 5);
  EXPECT_EQ(j.config.canto, "livre");
  EXPECT_TRUE(j.config.movido);
}

TEST_F(Processo, EstSuavizaAPosicao) {
  struct Caso {
    bool primeiro_tocando;
    double segundo_pos;
    double esperado;
  };
  // The new position goes 0.4 of the way from the expected one to the received one. Playing from
  // 9.6 for 0.5 s expects 10.1, and 10.0 received gives 10.06. If it was paused, 9.6 is still
  // expected, and 10.0 gives 9.76. A far jump to 30 is taken as it is.
  for (const auto& caso : {Caso{true, 10.0, 10.06}, Caso{true, 30.0, 30.0}, Caso{false, 10.0, 9.76}}) {
    // Clears the previous case, or its position would be blended into the first message of this
    // one.
    j.est = {};
    msg({{"t", "est"}, {"est", {{"titulo", "T"}, {"dur", 200}, {"pos", 9.6}, {"tocando", caso.primeiro_tocando}}}});
    relogio->avancar(500ms);
    msg({{"t", "est"}, {"est", {{"titulo", "T"}, {"dur", 200}, {"pos", caso.segundo_pos}, {"tocando", true}}}});
    EXPECT_NEAR(j.est.pos, caso.esperado, 1e-9) << caso.segundo_pos;
  }
}

// An unknown key is harmless, but one bad field refuses the whole est: each bad value also carries
// the title B, which would show if part of it were applied.
TEST_F(Processo, EstEstritoIgnoraOTodo) {
  msg({{"t", "est"}, {"est", {{"titulo", "A"}, {"x", 1}}}});
  EXPECT_EQ(j.est.titulo, "A");
  for (const auto& ruim :
       {json::Valor{{"titulo", "B"}, {"capa_id", 3.0}}, json::Valor{{"titulo", "B"}, {"pos", nullptr}},
        json::Valor{{"titulo", "B"}, {"barras", {0.1, nullptr}}},
        json::Valor::array({"B", "", "", false, 0, 0, 0, json::Valor::array(), 0, 1}), json::Valor("B")}) {
    msg({{"t", "est"}, {"est", ruim}});
    EXPECT_EQ(j.est.titulo, "A") << json::compacto(ruim);
  }
  // The list form fills the fields in order, here title, artist, app and playing, and may stop
  // early.
  msg({{"t", "est"}, {"est", {"C", "D", "app", true}}});
  EXPECT_EQ(j.est.artista, "D");
  EXPECT_TRUE(j.est.tocando);
}

// The gap between two est messages is measured on the virtual clock. The search starts at the Z
// that closes the time of day, so the hour does not matter.
TEST_F(Processo, EstAtrasadoRegistra) {
  msg({{"t", "est"}, {"est", {{"tocando", true}}}});
  relogio->avancar(1500ms);
  msg({{"t", "est"}, {"est", {{"tocando", true}}}});
  EXPECT_NE(log.find("Z PRAVEX ficou 1.5s sem mandar a música\n"), std::string::npos) << log;
}

TEST_F(Processo, CapaFaixaELetra) {
  // An id written as 5.0 is not an integer and gives 0. In the colour 300 keeps its low byte, 300
  // - 256 = 44, while the negative second channel and the missing third take the default's 154 and
  // 107.
  msg({{"t", "capa"}, {"id", 5.0}, {"cor", {300, -1}}});
  EXPECT_EQ(j.motor.capa_id, 0u);
  EXPECT_EQ(j.motor.cor_destaque, (widget::motor::Cor{44, 154, 107}));
  msg({{"t", "capa"}, {"id", 9}, {"cor", "x"}});
  EXPECT_EQ(j.motor.capa_id, 9u);
  EXPECT_EQ(j.motor.cor_destaque, widget::motor::cor_destaque_padrao);

  msg({{"t", "letra"}, {"faixa", {"T", "A", 200}}, {"linhas", {{1.0, "um"}}}});
  EXPECT_TRUE(j.motor.linhas.empty());  // no track yet
  msg({{"t", "faixa"}, {"faixa", {"T", "A", 200}}});
  // Lyrics are accepted only for exactly the current track: the same title and artist with 201 s
  // instead of 200 are refused.
  msg({{"t", "letra"}, {"faixa", {"T", "A", 201}}, {"linhas", {{1.0, "um"}}}});
  EXPECT_TRUE(j.motor.linhas.empty());
  // Lines stay in the order received, not sorted by time, and an entry that is not a pair still
  // takes a place, with time 0.
  msg({{"t", "letra"}, {"faixa", {"T", "A", 200}}, {"linhas", {{2.0, "dois"}, {1.0, "um"}, 7}}});
  ASSERT_EQ(j.motor.linhas.size(), 3u);
  EXPECT_EQ(j.motor.linhas[0].texto, "dois");
  EXPECT_EQ(j.motor.linhas[2].tempo, 0);
  // A new track drops the old lyrics at once, before its own arrive.
  msg({{"t", "faixa"}, {"faixa", {"U", "A", 100}}});
  EXPECT_TRUE(j.motor.linhas.empty());
}

// The mere presence of `erro` in the header makes the answer a failure, even when it is null. The
// last answer is a title of 1 x 1 pixel, whose four payload bytes are exactly one RGBA pixel.
TEST_F(Processo, AssetResponde) {
  msg({{"t", "asset"}, {"chave", "k"}, {"tipo", "titulo"}, {"h", {{"erro", "sem fonte"}}}});
  msg({{"t", "asset"}, {"chave", "k"}, {"tipo", "titulo"}, {"h", {{"erro", nullptr}}}});
  msg({{"t", "asset"}, {"chave", "k"}, {"tipo", "fonte"}, {"h", json::Valor::object()}});
  msg({{"t", "asset"}, {"chave", "k"}, {"tipo", "titulo"}, {"h", {{"w", 1}, {"h", 1}}}}, "abcd");
  const auto erros = enviados_de("erro");
  ASSERT_EQ(erros.size(), 3u);
  EXPECT_EQ(erros[0]["msg"], "asset titulo: \"sem fonte\"");
  EXPECT_EQ(erros[1]["msg"], "asset titulo: null");
  EXPECT_EQ(erros[2]["msg"], "asset desconhecido: fonte");
  EXPECT_EQ(j.motor.titulos.size(), 1u);
}

// In teste_esq 2 means that no test mouse is in force, while 0 and 1 are a button up and down.
// Outside test mode the message changes nothing.
TEST_F(Processo, MouseTesteSoComAVariavel) {
  teste = false;
  msg({{"t", "mouse_teste"}, {"x", 5}, {"y", 6}, {"esq", true}});
  EXPECT_EQ(j.teste_esq, 2);
  teste = true;
  // Coordinates are cut to 32 bits: 4294967301 is 2^32 + 5 and becomes 5. A `dir` of 1 is not a
  // boolean, so the right button stays up.
  msg({{"t", "mouse_teste"}, {"x", 4294967301}, {"y", -6}, {"esq", true}, {"dir", 1}});
  EXPECT_EQ(j.teste_esq, 1);
  EXPECT_EQ(j.teste_ponto, (widget::janela::Ponto{5, -6}));
  EXPECT_FALSE(j.teste_dir);
  msg({{"t", "mouse_teste"}, {"fim", true}});
  EXPECT_EQ(j.teste_esq, 2);
}

// The time counts steps of 100 ns, ten million to the second. 3723 s is 3600 + 120 + 3, and the
// whole day in front of it leaves the hour alone.
TEST(LinhaRegistro, HoraUtcDoDia) {
  // 1601-01-01 plus one day, 1 h 2 min 3 s.
  EXPECT_EQ(widget::janela::linha_registro((86400 + 3723) * 10'000'000LL, "oi"), "01:02:03Z oi\n");
}

// Starts with the cover off and a fixed position. The base SetUp has to come first, as msg needs
// the window it builds.
struct Quadro : Processo {
  void SetUp() override {
    Processo::SetUp();
    msg({{"t", "cfg"}, {"op", {{"capa", false}, {"x", 500}, {"y", 400}}}});
  }
  // Time passes before the frame, so each call sees at least the given step since the one before.
  uint32_t passo(std::chrono::milliseconds d = 30ms) {
    relogio->avancar(d);
    return widget::janela::quadro(j);
  }
};

TEST_F(Quadro, RitmoEPrimeiroQuadro) {
  const auto atraso = passo();
  ASSERT_EQ(enviados_de("ritmo").size(), 1u);
  EXPECT_EQ(enviados_de("ritmo")[0]["ms"], 80);  // nothing animates
  EXPECT_EQ(atraso, 80u);
  EXPECT_EQ(plataforma.atualizacoes, 1);
  // With no earlier frame to build on, the whole window is presented.
  EXPECT_FALSE(plataforma.ultimo_sujo);
  // Nothing changed: nothing presented.
  passo();
  EXPECT_EQ(plataforma.atualizacoes, 1);
  // Playing at 45 fps: period 22 ms.
  msg({{"t", "est"}, {"est", {{"tocando", true}, {"barras", {0.5, 0.5}}}}});
  // 1000 / 45 is 22.2, sent as 22.
  passo();
  EXPECT_EQ(enviados_de("ritmo").back()["ms"], 22);
  EXPECT_GE(plataforma.atualizacoes, 2);
  // A rate of 0 must still give a finite period, here 100 ms.
  j.config.fps = 0;
  passo();
  EXPECT_EQ(enviados_de("ritmo").back()["ms"], 100);
}

TEST_F(Quadro, SoOQueMudouEApresentado) {
  passo();
  ASSERT_TRUE(j.quadro_apresentado);
  // Dropping the drawn visual forces it to be made again while the configuration and the layout
  // stay the same, so only its square around the anchor is presented.
  j.motor.visual.reset();  // a new visual of the same size
  passo();
  ASSERT_TRUE(plataforma.ultimo_sujo);
  const auto& l = *j.layout;
  EXPECT_EQ(plataforma.ultimo_sujo->x0, l.ancora_x - l.metade_sem_ondas);
  EXPECT_EQ(plataforma.ultimo_sujo->x1, l.ancora_x + l.metade_sem_ondas);
  // A new cover id presents the whole window.
  msg({{"t", "capa"}, {"id", 3}});
  passo();
  EXPECT_FALSE(plataforma.ultimo_sujo);
  // A failed presentation forces a full one next time.
  plataforma.falhar = true;
  j.motor.visual.reset();
  passo();
  // The bitmap the window shows can no longer be taken as known, so the frame is marked as not
  // presented.
  EXPECT_FALSE(j.quadro_apresentado);
}

// Whatever part of it each frame redraws, the bitmap the window is handed
// is the frame's layers composed whole and premultiplied: a visual that
// moves alone (drawn straight into the bitmap), under a title, growing with
// the waves and shrinking after them (the region it leaves is cleared), a
// title that goes away and one that comes back over a visual drawn
// straight.
TEST_F(Quadro, BitmapEOQuadroComposto) {
  j.config.capa = true;
  j.config.titulo = true;
  // The two options were set directly and not through a cfg, so the layout made without them is
  // dropped by hand.
  j.layout.reset();
  std::vector<double> barras;
  for (int i = 0; i < 60; ++i) barras.push_back(0.5 + 0.45 * std::sin(i * 0.37));
  auto tocar = [&](const char* titulo, double grave) {
    msg({{"t", "est"}, {"est", {{"titulo", titulo}, {"tocando", true}, {"barras", barras}, {"grave", grave}}}});
  };
  // Every asset asked for, answered as the host would: a cover with its
  // shadow, a title half transparent.
  size_t respondidos = 0;
  // respondidos lives outside the function, so each request is answered once however often this
  // runs.
  auto responder = [&] {
    for (; respondidos < enviados.size(); ++respondidos) {
      const auto& m = enviados[respondidos];
      if (m["t"] != "pede") continue;
      const auto& d = m["dados"];
      // Copied, and the sizes below are read out as well, before msg is called: handling an answer
      // may send more, and a growing enviados would move what m and d refer to.
      const auto chave = m["chave"].get<std::string>();
      if (m["tipo"] == "capa") {
        ImagemRgba foto{std::vector<uint8_t>(32 * 32 * 4, 200), 32, 32};
        const auto p = widget::preparar_capa(foto, d["forma"].get<std::string>(), d["sombra"].get<double>(),
                                             d["gira"].get<bool>(), d["r"].get<double>(), d["m"].get<uint64_t>());
        msg({{"t", "asset"}, {"chave", chave}, {"tipo", "capa"}, {"h", p.cabecalho}},
            std::string(p.carga.begin(), p.carga.end()));
      } else if (m["tipo"] == "titulo") {
        const auto w = d["larg"].get<int64_t>(), h = d["alt"].get<int64_t>();
        std::string carga;
        // Four bytes a pixel, with an alpha that runs through 0 to 255 so that blending under
        // every degree of transparency is compared.
        for (int64_t i = 0; i < w * h; ++i)
          carga += {'\x30', '\x90', static_cast<char>(i % 251), static_cast<char>(i % 256)};
        msg({{"t", "asset"}, {"chave", chave}, {"tipo", "titulo"}, {"h", {{"w", w}, {"h", h}}}}, carga);
      }
    }
  };
  int parciais = 0, com_sobra = 0, com_titulo = 0;
  // Builds the reference from nothing: all layers are rendered and composed whole and copied into
  // a fresh bitmap, which must equal byte for byte what the platform was handed. A failed ASSERT
  // leaves only this function, so later frames are still checked.
  auto conferir = [&](const std::string& quando) {
    ASSERT_TRUE(j.layout);
    const auto& l = *j.layout;
    const auto camadas = widget::motor::renderizar(j.motor, j.config, j.estilo, l, j.est, false);
    std::vector<uint8_t> esperado(static_cast<size_t>(l.largura * l.altura * 4));
    widget::janela::copiar_para_dib(esperado, l.largura, widget::perf::compor_final(camadas, l), 0, 0);
    ASSERT_EQ(plataforma.bitmap, esperado) << quando;
    com_titulo += camadas.size() > 1;
    if (!plataforma.ultimo_sujo) return;
    ++parciais;
    const auto& s = *plataforma.ultimo_sujo;
    // A region wider than the current visual includes what a larger, earlier one left behind and
    // had to be cleared.
    com_sobra += (s.x1 - s.x0) > static_cast<int64_t>(camadas[0].imagem->largura);
  };
  tocar("Faixa", 0);
  // The first frames ask for the assets and get them, and are not compared.
  for (int i = 0; i < 3; ++i) {
    passo();
    responder();
  }
  for (int i = 0; i < 80; ++i) {
    // One bar changes on each frame, so the visual has a reason to be drawn again.
    barras[static_cast<size_t>(i % 60)] = 0.1 + (i % 7) * 0.12;
    // The bass at frame 5 starts a wave. It lasts about 1 / 0.7 s, some 48 frames of 30 ms, so it
    // is over before the title goes away at frame 60. The title is back at 74, which leaves 66
    // titled frames.
    tocar(i < 60 || i >= 74 ? "Faixa" : "", i == 5 ? 0.9 : 0);
    passo();
    responder();
    conferir("quadro " + std::to_string(i));
  }
  // These counts make sure that the partial paths really ran. Without them a window presented
  // whole on every frame would pass as well.
  EXPECT_GT(parciais, 60);
  EXPECT_GT(com_titulo, 50);
  EXPECT_GE(com_sobra, 1);  // the visual shrank once the waves were over
}

TEST_F(Quadro, CobertoParaEVolta) {
  passo();
  plataforma.coberta = true;
  // A covered window answers with a wait of 500 ms.
  EXPECT_EQ(passo(600ms), 500u);
  EXPECT_EQ(passo(600ms), 500u);
  const auto n = plataforma.atualizacoes;
  EXPECT_EQ(passo(600ms), 500u);
  EXPECT_EQ(plataforma.atualizacoes, n);
  plataforma.coberta = false;
  passo(600ms);
  EXPECT_NE(log.find("widget coberto por outra janela: parado\n"), std::string::npos);
  EXPECT_NE(log.find("widget visível de novo\n"), std::string::npos);
  // Three covered frames and one visible again give two lines: a change is logged, not each frame.
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 2);
  // Never covered while on top.
  j.config.em_cima = true;
  plataforma.coberta = true;
  EXPECT_NE(passo(600ms), 500u);
}

TEST_F(Quadro, ArrastoECliques) {
  // Without a position the first frame has to supply one, so x0 and y0 are read only after it.
  j.config.x.reset();
  j.config.y.reset();
  j.teste_esq = 0;
  j.teste_ponto = {100, 100};
  passo();
  const auto x0 = *j.config.x, y0 = *j.config.y;  // clamped into the work area
  // Forgets any position sent while the widget was being placed, so that a pos found later comes
  // from the drag.
  enviados.clear();
  j.teste_esq = 1;
  passo();
  EXPECT_TRUE(j.arrastando);
  // The widget moves by as much as the pointer, 30 and 10, whatever point it was grabbed at. The
  // corner becomes "livre" so that the new place holds.
  j.teste_ponto = {130, 110};
  passo();
  EXPECT_EQ(*j.config.x, x0 + 30);
  EXPECT_EQ(*j.config.y, y0 + 10);
  EXPECT_EQ(j.config.canto, "livre");
  EXPECT_TRUE(j.config.movido);
  EXPECT_TRUE(enviados_de("pos").empty());
  // The position is sent on release, not at each movement.
  j.teste_esq = 0;
  passo();
  EXPECT_FALSE(j.arrastando);
  ASSERT_FALSE(enviados_de("pos").empty());
  EXPECT_EQ(enviados_de("pos").back(),
            (json::Valor{{"t", "pos"}, {"x", x0 + 30}, {"y", y0 + 10}, {"canto", "livre"}, {"movido", true}}));
  // Right click opens the menu, but not while locked.
  j.teste_dir = true;
  passo();
  EXPECT_EQ(plataforma.menus, 1);
  // Let go for one frame, so that the next press is a new one. Otherwise the locked case would
  // pass merely because the button was still held.
  j.teste_dir = false;
  passo();
  j.config.travado = true;
  j.teste_dir = true;
  passo();
  EXPECT_EQ(plataforma.menus, 1);
}

// Half the widget is 153 and a named corner adds a margin of 16: "ic" gives y = 1040 - 153 - 16 =
// 871. "livre" and unknown names keep their position, only clamped without the margin, so -500
// becomes 153 and 5000 becomes 887. A missing position ends at 153, 153.
TEST_F(Quadro, PosicionarNosCantos) {
  struct Caso {
    const char* canto;
    std::optional<int64_t> x, y;
    int64_t ex, ey;
  };
  for (const auto& caso :
       {Caso{"ic", 0, 0, 960, 871}, Caso{"sd", 0, 0, 1920 - 153 - 16, 16 + 153}, Caso{"me", 0, 0, 16 + 153, 520},
        Caso{"livre", 700, 300, 700, 300}, Caso{"abc", 700, 300, 700, 300}, Caso{"livre", -500, 5000, 153, 1040 - 153},
        Caso{"livre", std::nullopt, std::nullopt, 153, 153}}) {
    j.config.canto = caso.canto;
    j.config.x = caso.x;
    j.config.y = caso.y;
    enviados.clear();
    widget::janela::posicionar(j);
    EXPECT_EQ(j.config.x, caso.ex) << caso.canto;
    EXPECT_EQ(j.config.y, caso.ey) << caso.canto;
    // The host is told only when the position changed. An empty optional never equals a number, so
    // a missing position counts as a change.
    EXPECT_EQ(enviados_de("pos").size(), caso.x == caso.ex && caso.y == caso.ey ? 0u : 1u) << caso.canto;
  }
}

// An enlarged widget with its title line, placed at each corner and dragged
// far off: the title block, centred on the anchor and wider than the
// rings, stays inside the work area too.
TEST_F(Quadro, TituloAmpliadoFicaDentroDaArea) {
  j.config.tam = 400;
  j.config.titulo = true;
  for (const char* canto : {"sd", "md", "id", "se", "me", "ie", "sc", "ic", "livre"}) {
    SCOPED_TRACE(canto);
    j.config.canto = canto;
    j.config.x = 100000;
    j.config.y = -100000;
    widget::janela::posicionar(j);
    const auto& l = *j.layout;
    ASSERT_TRUE(l.tem_titulo);
    // x and y place the anchor on the screen. Subtracting the anchor's place in the window gives
    // the window's corner, and adding titulo_x and titulo_y gives the title's.
    const int64_t esquerda = *j.config.x - l.ancora_x + l.titulo_x;
    const int64_t topo = *j.config.y - l.ancora_y + l.titulo_y;
    EXPECT_GE(esquerda, plataforma.area.esquerda);
    EXPECT_LE(esquerda + l.titulo_largura, plataforma.area.direita);
    EXPECT_GE(topo, plataforma.area.topo);
    EXPECT_LE(topo + l.titulo_altura, plataforma.area.base);
  }
}

// Each channel is multiplied by alpha / 255 and stored blue first: 200, 100, 50 at alpha 128
// become 100, 50, 25, written as 25, 50, 100. The picture goes to row 1, so row 0 keeps its nines,
// and alpha 0 clears the pixel.
TEST(CopiarParaDib, PremultiplicaEmBgra) {
  std::vector<uint8_t> bitmap(3 * 2 * 4, 9);
  const auto img = pil::imagem_de_bytes({200, 100, 50, 128, 1, 2, 3, 255, 7, 7, 7, 0}, 3, 1, 4);
  widget::janela::copiar_para_dib(bitmap, 3, img, 0, 1);
  EXPECT_EQ(std::vector<uint8_t>(bitmap.begin(), bitmap.begin() + 12), std::vector<uint8_t>(12, 9));
  EXPECT_EQ(std::vector<uint8_t>(bitmap.begin() + 12, bitmap.end()),
            (std::vector<uint8_t>{25, 50, 100, 128, 3, 2, 1, 255, 0, 0, 0, 0}));
}

// Every channel value under every alpha: the conversion works on two
// channels at a time, where a carry between them would show.
TEST(CopiarParaDib, TodoValorSobTodoAlfa) {
  // One row per alpha and one column per value, with the other channels running differently so
  // that neighbouring channels hold unlike values.
  std::vector<uint8_t> rgba;
  for (unsigned a = 0; a < 256; ++a)
    for (unsigned v = 0; v < 256; ++v)
      rgba.insert(rgba.end(), {static_cast<uint8_t>(v), static_cast<uint8_t>(255 - v), static_cast<uint8_t>(v * 7),
                               static_cast<uint8_t>(a)});
  const auto img = pil::imagem_de_bytes(rgba, 256, 256, 4);
  std::vector<uint8_t> bitmap(rgba.size());
  widget::janela::copiar_para_dib(bitmap, 256, img, 0, 0);
  // Wrong pixels are counted and checked once, instead of 65536 separate expectations.
  size_t erradas = 0;
  for (size_t i = 0; i < rgba.size(); i += 4) {
    const uint32_t a = rgba[i + 3];
    const std::array<uint8_t, 4> esperado{numeros::dividir_255(rgba[i + 2] * a), numeros::dividir_255(rgba[i + 1] * a),
                                          numeros::dividir_255(rgba[i] * a), static_cast<uint8_t>(a)};
    erradas += !std::equal(esperado.begin(), esperado.end(), bitmap.begin() + static_cast<std::ptrdiff_t>(i));
  }
  EXPECT_EQ(erradas, 0u);
  // Rows of a box that start between the eight-pixel steps and end in a
  // shorter run give the same pixels.
  constexpr size_t x0 = 3, x1 = 254;
  std::vector<uint8_t> parte((x1 - x0) * 256 * 4);
  // The box is 251 pixels wide and its left edge lands in column 0 of the smaller bitmap, so row r
  // is compared with the full result from pixel r * 256 + 3 on.
  widget::janela::copiar_para_dib(parte, x1 - x0, img, 0, 0, pil::Recorte{x0, 0, x1, 256});
  size_t linhas_erradas = 0;
  for (size_t r = 0; r < 256; ++r)
    linhas_erradas += !std::equal(parte.begin() + static_cast<std::ptrdiff_t>(r * (x1 - x0) * 4),
                                  parte.begin() + static_cast<std::ptrdiff_t>((r + 1) * (x1 - x0) * 4),
                                  bitmap.begin() + static_cast<std::ptrdiff_t>((r * 256 + x0) * 4));
  EXPECT_EQ(linhas_erradas, 0u);
}

// A picture reaching past the bitmap's end writes only what fits.
TEST(CopiarParaDib, ParaNoFimDoBitmap) {
  std::vector<uint8_t> bitmap(2 * 2 * 4, 9);
  const auto img = pil::imagem_de_bytes({1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 255, 10, 11, 12, 255}, 2, 2, 4);
  // Placed at 1, 1 in a bitmap of 2 x 2, only the picture's first pixel has room.
  widget::janela::copiar_para_dib(bitmap, 2, img, 1, 1);
  EXPECT_EQ(bitmap, (std::vector<uint8_t>{9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 3, 2, 1, 255}));
}

// A tick marks a switch that is on and a dot the one chosen among several, while unmarked items
// get five spaces to keep the texts in line. Fonts are numbered from 100 in list order, so the
// second is 101.
TEST(MenuWidget, MarcasDosItens) {
  auto c = widget::modelo::padrao_config_widget();
  auto e = widget::modelo::padrao_estilo_letra();
  c.letra = false;
  c.pos = "centro";
  e.fonte = "Impact";
  e.caixa = true;
  const auto itens = widget::janela::itens_menu(c, e, {"Inter", "Impact"});
  ASSERT_EQ(itens.size(), 16u);
  EXPECT_EQ(itens[0].texto, "     Letra da música");
  EXPECT_EQ(itens[1].texto, "     Letra à esquerda");
  EXPECT_EQ(itens[2].texto, "● Letra embaixo");
  EXPECT_EQ(itens[3].texto, "     Letra à direita");
  EXPECT_EQ(itens[5].texto, "     Fonte da letra");
  ASSERT_EQ(itens[5].filhos.size(), 2u);
  EXPECT_EQ(itens[5].filhos[1].texto, "● Impact");
  EXPECT_EQ(itens[5].filhos[1].id, 101u);
  EXPECT_EQ(itens[6].texto, "✓ MAIÚSCULAS");
  // An unknown position leaves all three choices without a dot.
  c.pos = "outro";
  for (size_t i = 1; i <= 3; ++i) EXPECT_TRUE(widget::janela::itens_menu(c, e, {})[i].texto.starts_with("     "));
  EXPECT_TRUE(widget::janela::itens_menu(c, e, {})[5].filhos.empty());
}

TEST(MenuWidget, MensagensDasEscolhas) {
  auto c = widget::modelo::padrao_config_widget();
  auto e = widget::modelo::padrao_estilo_letra();
  const std::vector<std::string> fontes{"A", "B", "C", "D"};
  // c and e are captured by reference, so changes between calls take effect. value() throws when
  // an id gives no message, so only ids that give one belong here.
  auto kw = [&](uint32_t id) { return widget::janela::mensagem_escolha(id, c, e, fontes).value()["kw"]; };
  c.tam = 395;
  // 395 goes up to 400 and 400 stays there, so the largest size sends the same value again.
  EXPECT_EQ(kw(8), (json::Valor{{"tam", 400.0}}));
  c.tam = 400;
  EXPECT_EQ(kw(8), (json::Valor{{"tam", 400.0}}));
  c.tam = 55;
  EXPECT_EQ(kw(9), (json::Valor{{"tam", 50.0}}));
  e.tam = 155;
  EXPECT_EQ(kw(6), (json::Valor{{"tam", 160.0}}));
  e.tam = 65;
  EXPECT_EQ(kw(7), (json::Valor{{"tam", 60.0}}));
  EXPECT_EQ(kw(1), (json::Valor{{"letra", true}}));
  EXPECT_EQ(kw(5), (json::Valor{{"caixa", true}}));
  EXPECT_EQ(kw(10), (json::Valor{{"travado", true}}));
  // 103 - 100 is index 3, the fourth font. 104 is one past the list and gives no message.
  EXPECT_EQ(widget::janela::mensagem_escolha(103, c, e, fontes).value(),
            (json::Valor{{"t", "letra_ajustar"}, {"kw", {{"fonte", "D"}}}}));
  EXPECT_EQ(widget::janela::mensagem_escolha(12, c, e, fontes).value(), (json::Valor{{"t", "desligar"}}));
  for (uint32_t nada : {0u, 13u, 99u, 104u}) EXPECT_FALSE(widget::janela::mensagem_escolha(nada, c, e, fontes)) << nada;

  struct Caso {
    std::optional<std::string_view> texto;
    uint32_t id;
  };
  // The whole text must be a number that fits: a plus sign is allowed, but a minus, a trailing
  // space or an overflow gives 0, which mensagem_escolha answers with no message.
  for (const auto& caso : {Caso{"12", 12}, Caso{"+3", 3}, Caso{"-3", 0}, Caso{"tres", 0}, Caso{std::nullopt, 0},
                           Caso{"", 0}, Caso{"+", 0}, Caso{"99999999999", 0}, Caso{"1 ", 0}})
    EXPECT_EQ(widget::janela::ler_escolha(caso.texto), caso.id) << caso.texto.value_or("(nada)");
}

}  // namespace
