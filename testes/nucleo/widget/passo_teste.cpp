// The host step over a process record whose queues the test holds: what
// the widget says goes straight into the host queue, what the host writes
// comes out of the writer queue.
#include <cmath>
#include <set>

#include "apoio_host.h"
#include "nucleo/letra/capa.h"
#include "testes/apoio/imagens.h"

namespace {

using namespace apoio_host;
using namespace std::chrono_literals;

// Puts a hand-built ProcessoWidget into the host in place of a launched one. Each channel is split
// in two: the record keeps one end and the fixture the other, so a test can play both the widget
// and the asset server.
class PassoHost : public BaseHost {
 protected:
  // The base fixture runs first, because the file, the machine and the host used below belong to
  // it. The record also takes the machine's own clock, so it counts time with the rest of the
  // host.
  void SetUp() override {
    BaseHost::SetUp();
    escrever(arquivo_widget, {{"ligado", true}});
    auto [para_host, entrada] = comum::canal<Valor>();
    auto [escritor, do_host] = comum::canal<std::string>();
    auto [assets, fila_assets] = comum::canal<widget::PedidoAsset>();
    widget::ProcessoWidget p;
    p.escritor = escritor;
    p.entrada = std::move(entrada);
    p.assets = assets;
    p.sistema.relogio = maq_.sistema().relogio;
    host_.processo = std::move(p);
    para_host_ = para_host;
    do_host_ = std::move(do_host);
    assets_ = std::move(fila_assets);
  }

  void dizer(const std::vector<Valor>& mensagens) {
    for (const auto& m : mensagens) para_host_.enviar(m);
  }
  // Frames the host wrote since the last call.
  std::vector<Valor> escritas() {
    // The chunks are joined before being cut into frames, so a frame need not match one queue
    // entry. Draining consumes them, and a copy goes into vistas_ for tests that have to look
    // back.
    std::string bytes;
    while (auto q = do_host_.tentar_receber()) bytes += *q;
    auto novas = quadros(bytes);
    vistas_.insert(vistas_.end(), novas.begin(), novas.end());
    return novas;
  }
  // Every frame written since the start of the test.
  std::vector<Valor> vistas_do_tipo(const std::string& t) {
    // Drains the queue first, otherwise frames written since the last call would be missing from
    // vistas_.
    escritas();
    std::vector<Valor> r;
    for (const auto& m : vistas_)
      if (m["t"] == t) r.push_back(m);
    return r;
  }
  // Consumes frames of the other types as well: a second call for another type in the same step
  // finds nothing. Use vistas_do_tipo when several types, or several polls, matter.
  std::vector<Valor> escritas_do_tipo(const std::string& t) {
    std::vector<Valor> r;
    for (auto& m : escritas())
      if (m["t"] == t) r.push_back(std::move(m));
    return r;
  }
  void sessao(const std::string& titulo, double duracao, double posicao = 0, bool tocando = false,
              std::vector<uint8_t> capa = {}, uint64_t capa_id = 0) {
    auto& m = *c_->midia.midia;
    // The media record has its own lock, and all fields change under it so that no reader sees
    // half a session. An empty cover is stored as a null pointer, not as an empty vector.
    std::lock_guard g(m.trava);
    m.app = "spotify.exe";
    m.titulo = titulo;
    m.artista = "Artista";
    m.duracao = duracao;
    m.posicao = posicao;
    m.tocando = tocando;
    // No update time from an earlier session may stay beside the new position.
    m.atualizado.reset();
    m.capa = capa.empty() ? nullptr : std::make_shared<const std::vector<uint8_t>>(std::move(capa));
    m.capa_id = capa_id;
  }

  comum::Emissor<Valor> para_host_;
  comum::Receptor<std::string> do_host_;
  comum::Receptor<widget::PedidoAsset> assets_;
  std::vector<Valor> vistas_;
};

// Whole numbers from 0 up are held between 4 and 2000, so 2 gives 4 and 5000 gives 2000. A
// fraction, a negative number, text or null falls back to 33 instead of being clamped.
TEST_F(PassoHost, RitmoPedidoPeloWidget) {
  struct Caso {
    Valor ms;
    uint64_t intervalo;
  };
  const Caso casos[] = {{16, 16}, {2, 4}, {5000, 2000}, {16.7, 33}, {-1, 33}, {"16", 33}, {nullptr, 33}, {0, 4}};
  for (const auto& c : casos) {
    // 999 is no expected answer, so a step that leaves the interval alone fails the case.
    host_.intervalo_ms = 999;
    dizer({{{"t", "ritmo"}, {"ms", c.ms}}});
    EXPECT_EQ(passo(), 0);
    EXPECT_EQ(host_.intervalo_ms, c.intervalo) << json::compacto(c.ms);
  }
  host_.intervalo_ms = 999;
  dizer({{{"t", "ritmo"}}});
  passo();
  EXPECT_EQ(host_.intervalo_ms, 33u) << "missing ms";
}

// The keys of `kw` are laid over the file, which is itself laid over the defaults: tam goes from
// 90 to 120, the unknown novo is kept and estilo appears although nobody wrote it.
TEST_F(PassoHost, MudarGravaWidgetJsonEReenviaCfg) {
  escrever(arquivo_widget, {{"ligado", true}, {"tam", 90}});
  dizer({{{"t", "mudar"}, {"kw", {{"tam", 120}, {"novo", "x"}}}}});
  EXPECT_EQ(passo(), 1);
  const Valor doc = ler(arquivo_widget);
  EXPECT_EQ(doc["tam"], 120);
  EXPECT_EQ(doc["novo"], "x");
  EXPECT_EQ(doc["estilo"], "barras") << "written over the defaults";
  const auto cfg = escritas_do_tipo("cfg");
  ASSERT_EQ(cfg.size(), 1u);
  EXPECT_EQ(cfg[0]["op"]["tam"], 120);
  EXPECT_FALSE(cfg[0]["op"].contains("atalho"));
  EXPECT_EQ(cfg[0]["texto"]["fonte"], "Inter");
  EXPECT_EQ(cfg[0]["fontes"],
            (Valor{"Inter", "Bahnschrift", "Georgia", "Candara", "Manuscrita", "Impact", "Segoe Black"}));

  // A `kw` that is not an object is ignored.
  const std::string antes = maq_.ler(arquivo_widget);
  // Both message types that take a `kw` are tried, one with an array and one with text. The step
  // gives 0, the file keeps its exact text and no cfg goes out.
  dizer({{{"t", "mudar"}, {"kw", Valor::array({1})}}, {{"t", "letra_ajustar"}, {"kw", "x"}}});
  EXPECT_EQ(passo(), 0);
  EXPECT_EQ(maq_.ler(arquivo_widget), antes);
  EXPECT_TRUE(escritas_do_tipo("cfg").empty());
}

// Every accepted change moves `v` on by one, negative values included: 7 gives 8 and -3 gives -2.
// A missing, fractional or text `v` counts as 0, so the next is 1.
TEST_F(PassoHost, LetraAjustarAvancaOContador) {
  struct Caso {
    Valor v;  // null: no `v` in the file
    int64_t proximo;
  };
  const Caso casos[] = {{7, 8}, {-3, -2}, {nullptr, 1}, {2.5, 1}, {"7", 1}};
  for (const auto& c : casos) {
    Valor doc = {{"tam", 100}};
    if (!c.v.is_null()) doc["v"] = c.v;
    escrever(arquivo_letra, doc);
    dizer({{{"t", "letra_ajustar"}, {"kw", {{"tam", 110}}}}});
    EXPECT_EQ(passo(), 1);
    const Valor lido = ler(arquivo_letra);
    EXPECT_EQ(lido["tam"], 110);
    EXPECT_EQ(lido["v"], c.proximo) << json::compacto(c.v);
    EXPECT_EQ(lido["anim"], "palavra");
  }
  // The next cfg carries the new style.
  EXPECT_EQ(escritas_do_tipo("cfg").back()["texto"]["tam"], 110);
}

// Unlike mudar, a saved position brings no cfg back.
TEST_F(PassoHost, PosicaoGravadaSemResposta) {
  dizer({{{"t", "pos"}, {"x", 812}, {"canto", "ie"}, {"movido", true}}});
  EXPECT_EQ(passo(), 1);
  const Valor doc = ler(arquivo_widget);
  EXPECT_EQ(doc["x"], 812);
  EXPECT_TRUE(doc["y"].is_null()) << "a key the message lacks is written as null";
  EXPECT_EQ(doc["canto"], "ie");
  EXPECT_EQ(doc["movido"], true);
  EXPECT_TRUE(escritas_do_tipo("cfg").empty());
}

TEST_F(PassoHost, OResultadoEODaUltimaMensagem) {
  dizer({{{"t", "config"}}, {{"t", "pos"}, {"x", 1}, {"y", 2}}});
  EXPECT_EQ(passo(), 1) << "the settings page does not open";
  // The same two messages in the other order: pos alone gives 1 and config gives 2, so the step's
  // result shows which one came last.
  dizer({{{"t", "pos"}, {"x", 1}, {"y", 2}}, {{"t", "config"}}});
  EXPECT_EQ(passo(), 2);
  // Ignored: non-objects, no text `t`, and every other name.
  dizer({Valor(3), {{"t", 5}}, {{"t", "pronto"}}, {{"t", "teste_menu"}, {"aberto", true}}, {{"x", 1}}});
  EXPECT_EQ(passo(), 0);
}

// The message is logged as JSON text, so its quotes come out escaped on one line, and an error
// without `msg` is logged as null.
TEST_F(PassoHost, ErroDoWidgetVaiAoLog) {
  dizer({{{"t", "erro"}, {"msg", "asset titulo: \"sem fonte\""}}, {{"t", "erro"}}});
  EXPECT_EQ(passo(), 0);
  const std::string l = log();
  EXPECT_NE(l.find(R"( widget: "asset titulo: \"sem fonte\"")"), std::string::npos) << l;
  EXPECT_NE(l.find(" widget: null\n"), std::string::npos) << l;
}

// The pos before the death is still handled, which gives the 1. Had the config after it been
// handled too, the result would be 2.
TEST_F(PassoHost, MorreuNoMeioDoLoteDescartaORestoEReinicia) {
  dizer({{{"t", "pos"}, {"x", 5}, {"y", 6}}, {{"t", "morreu"}}, {{"t", "config"}}});
  EXPECT_EQ(passo(), 1);
  EXPECT_FALSE(host_.processo);
  EXPECT_TRUE(host_.lancamento) << "still on: a new process is being started";
  ASSERT_EQ(host_.quedas.size(), 1u);
  EXPECT_NE(log().find("widget fechou sozinho (queda 1 no último minuto)"), std::string::npos);
  // The old process is told to leave, and this step sends it no est.
  EXPECT_EQ(tipos(escritas()), (std::vector<std::string>{"sair"}));
}

// Here too the 1 proves that the config behind the switch-off was dropped, since it would have
// given 2.
TEST_F(PassoHost, DesligarGravaEParaNaHora) {
  dizer({{{"t", "desligar"}}, {{"t", "config"}}});
  EXPECT_EQ(passo(), 1);
  EXPECT_EQ(ler(arquivo_widget)["ligado"], false);
  EXPECT_FALSE(host_.ativo());
  EXPECT_EQ(tipos(escritas()), (std::vector<std::string>{"sair"}));
}

// The comparison is on the text, which tells number types apart: without a session grave is the
// integer 0, while with one it is written 0.0.
TEST_F(PassoHost, SemSessaoSoBarrasEGrave) {
  EXPECT_EQ(passo(), 0);
  const auto e = escritas();
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(json::compacto(e[0]), R"({"est":{"barras":[],"grave":0},"t":"est"})");
}

TEST_F(PassoHost, EstadoDaSessao) {
  sessao("Música", 200.44, 12.345, false);
  passo();
  auto est = escritas_do_tipo("est");
  ASSERT_EQ(est.size(), 1u);
  EXPECT_EQ(
      json::compacto(est[0]["est"]),
      R"({"artista":"Artista","barras":[],"capa_id":0,"dur":200.4,"grave":0.0,"pos":12.35,"titulo":"Música","tocando":false})");
  sessao("Música", NAN, INFINITY);
  passo();
  est = escritas_do_tipo("est");
  EXPECT_TRUE(est[0]["est"]["pos"].is_null());
  EXPECT_TRUE(est[0]["est"]["dur"].is_null());
}

// A track is its title, artist and duration rounded to the second: 200.4 gives 200 and 200.6 gives
// 201. Three steps therefore announce two tracks, since the repeated one is not sent again.
TEST_F(PassoHost, FaixaPorSegundoInteiroELetraUmaVezPorFaixa) {
  escrever(arquivo_widget, {{"ligado", true}, {"letra", true}});
  sessao("Canção", 200.4);
  passo();
  passo();
  sessao("Canção", 200.6);  // another whole second: another track
  passo();
  const auto f = escritas_do_tipo("faixa");
  ASSERT_EQ(f.size(), 2u);
  EXPECT_EQ(f[0]["faixa"], (Valor{"Canção", "Artista", 200}));
  EXPECT_EQ(f[1]["faixa"], (Valor{"Canção", "Artista", 201}));
  // The searches run on other threads, so their list is read under its lock and waited for.
  ASSERT_TRUE(apoio::ate([&] {
    std::lock_guard g(buscas_->trava);
    return buscas_->feitas.size() == 2;
  }));
  std::vector<Valor> letras;
  ASSERT_TRUE(apoio::ate([&] {
    // Looks at every frame since the start, because the drain for faixa above may already have
    // taken a letra and the two answers may fall into different polls.
    letras = vistas_do_tipo("letra");
    return letras.size() == 2;
  }));
  // Each track's worker answers on its own, in whatever order they end.
  std::set<std::string> textos;
  for (const auto& l : letras) textos.insert(json::compacto(l));
  EXPECT_TRUE(
      textos.contains(R"({"faixa":["Canção","Artista",200],"linhas":[[1.5,"primeira"],[4.0,"segunda"]],"t":"letra"})"));
  EXPECT_TRUE(
      textos.contains(R"({"faixa":["Canção","Artista",201],"linhas":[[1.5,"primeira"],[4.0,"segunda"]],"t":"letra"})"));
}

TEST_F(PassoHost, LetraDesligadaOuTituloVazio) {
  sessao("Canção", 100);
  passo();
  EXPECT_FALSE(host_.ultima_letra) << "lyrics off: nothing asked";
  // Switched on in the middle of the track: asked at the next step.
  escrever(arquivo_widget, {{"ligado", true}, {"letra", true}});
  passo();
  EXPECT_EQ(host_.ultima_letra, (widget::FaixaWidget{"Canção", "Artista", 100}));
  sessao("", 100);
  passo();
  // Two and not three: switching the lyrics on asked for them without announcing the track again,
  // while the empty title did count as a new track.
  EXPECT_EQ(escritas_do_tipo("faixa").size(), 2u);
  EXPECT_EQ(host_.ultima_letra->titulo, "Canção") << "an empty title asks for no lyrics";
}

// The cover takes two ways: its bytes go to the asset server and only its id and colour go to the
// widget. The colour is packed with the first channel in the lowest byte.
TEST_F(PassoHost, CapaNovaVaiAoServidorEAoWidget) {
  const auto png = apoio::png(apoio::lisa(20, 10, 200, 40, 10));
  sessao("Música", 100, 0, false, png, (uint64_t{1} << 63) | 77);
  passo();
  passo();
  const auto capa = escritas_do_tipo("capa");
  ASSERT_EQ(capa.size(), 1u) << "sent only when the id changes";
  const uint32_t cor = letra::cor_da_capa(letra::capa_quadrada(png));
  EXPECT_EQ(capa[0]["id"], 77u) << "top bit cleared";
  EXPECT_EQ(capa[0]["cor"], (Valor{cor & 0xff, (cor >> 8) & 0xff, (cor >> 16) & 0xff}));
  auto pedido = assets_.tentar_receber();
  ASSERT_TRUE(pedido);
  EXPECT_EQ(*std::get<widget::NovaCapa>(*pedido).bytes, png);

  // The cover goes away: id 0 and the default colour.
  sessao("Música", 100);
  passo();
  EXPECT_EQ(json::compacto(escritas_do_tipo("capa")[0]), R"({"cor":[255,154,107],"id":0,"t":"capa"})");
  pedido = assets_.tentar_receber();
  ASSERT_TRUE(pedido);
  // A request without bytes still reaches the server, as the notice that the cover is gone.
  EXPECT_FALSE(std::get<widget::NovaCapa>(*pedido).bytes);
}

// Having no cover counts as a change only after there was one, so neither the widget nor the asset
// server hears of it here.
TEST_F(PassoHost, SemCapaDesdeOInicioNadaDeCapa) {
  sessao("Música", 100);
  passo();
  EXPECT_TRUE(escritas_do_tipo("capa").empty());
  EXPECT_FALSE(assets_.tentar_receber());
}

// More than 60 pending messages hold est back and start the watch. The restart needs strictly more
// than 10 s, hence the last step of one nanosecond.
TEST_F(PassoHost, VigiaReiniciaDepoisDeDezSegundosDeAtraso) {
  host_.processo->pendentes->store(60);
  passo();
  EXPECT_EQ(escritas_do_tipo("est").size(), 1u) << "60 pending still lets est through";
  EXPECT_FALSE(host_.processo->atraso_desde);

  host_.processo->pendentes->store(61);
  passo();
  EXPECT_TRUE(escritas_do_tipo("est").empty());
  ASSERT_TRUE(host_.processo->atraso_desde);
  relogio().avancar(10s);
  passo();
  EXPECT_TRUE(host_.processo) << "10 s exactly is not enough";
  relogio().avancar(1ns);
  passo();
  EXPECT_FALSE(host_.processo);
  EXPECT_TRUE(host_.lancamento);
  EXPECT_EQ(host_.quedas.size(), 1u);
  EXPECT_NE(log().find("widget parou de responder: fechado para abrir de novo"), std::string::npos);
}

// The entry at 50 s is pruned, those at 95 and 99 s stay and this fall makes three, which is too
// many for another start.
TEST_F(PassoHost, TravamentoDepoisDeDuasQuedasNaoReabre) {
  relogio().avancar(100s);
  host_.quedas = {{50, 0}, {95, 0}, {99, 0}};  // the first is over a minute old
  host_.processo->pendentes->store(61);
  passo();
  relogio().avancar(11s);
  passo();
  EXPECT_FALSE(host_.ativo()) << "two restarts within a minute already";
  EXPECT_EQ(host_.quedas.size(), 3u);
}

// The two waits add up to 16 s, over the limit, but the step with 10 pending cleared the mark, so
// the process survives.
TEST_F(PassoHost, BacklogQueAndaLimpaOVigia) {
  host_.processo->pendentes->store(70);
  passo();
  relogio().avancar(8s);
  host_.processo->pendentes->store(10);
  passo();
  EXPECT_FALSE(host_.processo->atraso_desde);
  relogio().avancar(8s);
  passo();
  EXPECT_TRUE(host_.processo);
}

TEST_F(PassoHost, QuedasAntigasNaoContam) {
  // Instants are seconds and nanoseconds. At 130 s the cut falls on 70 s: {70, 0} is exactly 60 s
  // old and goes, {70, 1} is a nanosecond younger and stays.
  std::vector<plataforma::Instante> q{{10, 0}, {70, 0}, {70, 1}, {100, 0}};
  widget::podar_quedas(q, {130, 0});
  EXPECT_EQ(q, (std::vector<plataforma::Instante>{{70, 1}, {100, 0}})) << "60 s old or older goes";
}

}  // namespace
