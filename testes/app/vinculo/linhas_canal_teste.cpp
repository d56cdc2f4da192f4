/*
 * Checks the rows that describe the channels, fixed ones first and extras after them, on the
 * application and home pages. Some tests build the rows directly with montar_linhas_canal; others
 * refresh the page and watch the model, because the main rule is about what is announced: a
 * refresh remakes the rows but reports only roles that read differently. Meter pictures go another
 * way, being replaced behind a fixed URL without notice. The last tests cover the icon cache that
 * the rows draw from. Configuration and pots are set before a build, since rows are copies of that
 * moment.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "app/janela/conversao.h"
#include "app/janela/globais.h"
#include "app/janela/modelo_linhas.h"
#include "app/vinculo/linhas_canal.h"
#include "nucleo/controlador/canais.h"
#include "nucleo/controlador/vista.h"
#include "nucleo/graficos/tema.h"
#include "nucleo/graficos/volume.h"
#include "plataforma/simulada/recursos_simulados.h"
#include "testes/app/vinculo/apoio_tela.h"

namespace {

using app::vinculo::LinhaCanal;

// linhas() builds the rows without touching the model, for rings of 140 px; its flag chooses the
// application page or the home page, which differ in icon size. extras() replaces the whole list
// of extra channels, each one unmuted.
class LinhasCanal : public apoio::TelaTeste {
 protected:
  std::vector<LinhaCanal> linhas(bool aplicativos = true) {
    std::vector<LinhaCanal> r;
    com_controlador([&](controlador::Controlador& c) {
      com_tela([&](app::vinculo::EstadoTela& t) { r = app::vinculo::montar_linhas_canal(t, c, 140, aplicativos); });
    });
    return r;
  }
  void extras(const std::vector<std::string>& alvos) {
    com_controlador([&](controlador::Controlador& c) {
      json::Valor lista = json::Valor::array();
      for (const auto& a : alvos) lista.push_back({{"alvo", a}, {"mudo", false}});
      c.config["extras"] = lista;
    });
  }
};

TEST_F(LinhasCanal, TitulosEContagemComOsExtras) {
  raiz.definir_pagina(1);
  atualizar();
  auto* m = dynamic_cast<app::janela::ModeloLinhas<LinhaCanal>*>(raiz.canais().get());
  ASSERT_NE(m, nullptr);
  // The four fixed channels are present even without any extra.
  ASSERT_EQ(m->linhas().size(), 4u);
  EXPECT_EQ(m->linhas()[0].titulo_canal, "PRAVEX 1");
  EXPECT_EQ(m->linhas()[3].titulo_canal, "PRAVEX 4");
  EXPECT_TRUE(raiz.pode_adicionar_canal());

  // Four extras are the most the page accepts, so the permission to add must turn off.
  extras({"nenhum", "master", "mic", "app:spotify.exe"});
  int resets = 0, mudadas = 0;
  // Connected after the first refresh, so building the model is not counted. A change in the
  // number of rows is announced as one reset, and a change within the same number as dataChanged.
  QObject::connect(m, &QAbstractItemModel::modelReset, [&] { ++resets; });
  QObject::connect(m, &QAbstractItemModel::dataChanged, [&] { ++mudadas; });
  atualizar();
  EXPECT_EQ(raiz.canais().get(), static_cast<app::janela::ModeloLista*>(m));  // the same model
  ASSERT_EQ(m->linhas().size(), 8u);
  EXPECT_EQ(resets, 1);
  EXPECT_EQ(m->linhas()[7].titulo_canal, "EXTRA 4");
  EXPECT_TRUE(m->linhas()[7].canal_extra);
  // Indexes run on from the fixed channels: 4 + 3 = 7 for the fourth extra, whose title counts
  // from 1.
  EXPECT_EQ(m->linhas()[7].indice, 7);
  EXPECT_FALSE(raiz.pode_adicionar_canal());

  // The same count and nothing changed: no row written again, no reset,
  // although the refresh remade every row and its pictures; one changed row
  // alone is written.
  atualizar();
  EXPECT_EQ(resets, 1);
  EXPECT_EQ(mudadas, 0);
  // Extra 1 is row 4 + 1 = 5.
  com_controlador([](controlador::Controlador& c) { c.config["extras"][1]["mudo"] = true; });
  atualizar();
  EXPECT_EQ(resets, 1);
  EXPECT_EQ(mudadas, 1);
  EXPECT_TRUE(m->linhas()[5].esta_mudo);
}

// A row is written again exactly when something it shows or was drawn from
// changed (never because a picture was remade alike), only the roles that
// read differently are announced, and its pictures are then those a fresh
// drawing of its inputs makes.
TEST_F(LinhasCanal, LinhaReescritaSoQuandoUmaEntradaMuda) {
  using app::vinculo::EstadoTela;
  using controlador::Controlador;
  conectar_midi(true);
  // Pictures reach the markup as the store's URLs, as in the window.
  app::janela::ArmazemImagens armazem(QStringLiteral("pravex"));
  com_tela([&](EstadoTela& t) { t.armazem = &armazem; });
  com_controlador([](Controlador& c) {
    // The targets, the value and the engaged state are fixed here so that each case below changes
    // one known thing.
    c.config["canais"] = json::Valor{"master", "mic", "app:spotify.exe", "nenhum"};
    c.pots[0].valor = 64;
    c.pots[0].engatado = true;
  });
  raiz.definir_pagina(1);
  atualizar();
  // The pointer stays good for the whole test because refreshes keep the same model object.
  auto* m = dynamic_cast<app::janela::ModeloLinhas<LinhaCanal>*>(raiz.canais().get());
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(m->linhas().size(), 4u);
  // Each notice as "row: role role…", roles sorted by name.
  std::vector<std::string> escritas;
  QObject::connect(m, &QAbstractItemModel::dataChanged,
                   [&](const QModelIndex& de, const QModelIndex&, const QList<int>& papeis) {
                     std::vector<std::string> nomes;
                     for (int p : papeis) nomes.push_back(m->roleNames().value(p).toStdString());
                     // Role numbers and their order are details of the model, so the notice is
                     // turned into sorted names before it is compared.
                     std::sort(nomes.begin(), nomes.end());
                     std::string e = std::to_string(de.row()) + ":";
                     for (const auto& n : nomes) e += " " + n;
                     escritas.push_back(e);
                   });
  // Sets every bar of the meter in row 1 to one level and draws it again. The meters exist only
  // after a refresh, and at() throws if the row has none.
  const auto mexer_medidor = [](EstadoTela& t, double nivel) {
    auto& medidor = t.medidores_vu.medidores.at(1);
    medidor.nivel.assign(medidor.barras, nivel);
    vu::desenhar_medidor(medidor);
  };
  struct Caso {
    const char* nome;
    std::function<void(Controlador&, EstadoTela&)> mudar;
    std::vector<std::string> avisos;
  };
  // The notices expected when a setting touches all four rows: one per row, in row order, naming
  // the same role.
  const auto todas = [](const std::string& papel) {
    std::vector<std::string> r;
    for (int i = 0; i < 4; ++i) r.push_back(std::to_string(i) + ": " + papel);
    return r;
  };
  // The cases build on each other: each starts from the state the previous one left. That is why
  // the same value set again gives no notice, and why row 0 is muted and its pot loose from the
  // middle of the table on. A new case should go where that state suits it, and the expected
  // notices after it may change.
  const Caso casos[] = {
      {"nada", [](Controlador&, EstadoTela&) {}, {}},
      {"o valor do canal", [](Controlador& c, EstadoTela&) { c.pots[0].valor = 100; }, {"0: imagem_volume percentual"}},
      {"o mesmo valor de novo", [](Controlador& c, EstadoTela&) { c.pots[0].valor = 100; }, {}},
      {"o mudo",
       [](Controlador& c, EstadoTela&) { c.pots[0].mudo = true; },
       {"0: alvo_presente esta_mudo estado_som imagem_volume status_linha1 status_linha2"}},
      {"o marcador do pot solto",
       [](Controlador& c, EstadoTela&) {
         c.pots[0].engatado = false;
         c.pots[0].posicao = 30;
       },
       {"0: imagem_volume"}},
      // The row takes the new meter picture (checked below) under its
      // unchanged URL: nothing for the markup to read again.
      {"o medidor de uma linha", [&](Controlador&, EstadoTela& t) { mexer_medidor(t, 0.5); }, {}},
      {"o medidor desenhado igual", [&](Controlador&, EstadoTela& t) { mexer_medidor(t, 0.5); }, {}},
      // The ring cache emptied: the pictures are drawn anew, alike.
      {"o cache dos anéis vazio", [](Controlador&, EstadoTela& t) { t.cache_aneis = {}; }, {}},
      {"o estilo", [](Controlador& c, EstadoTela&) { c.config["estilo_volume"] = "deslizante"; },
       todas("imagem_volume")},
      {"o tema", [](Controlador& c, EstadoTela&) { c.config["tema"] = "claro"; }, todas("imagem_volume")},
      {"o medidor desligado", [](Controlador& c, EstadoTela&) { c.config["vu"] = false; }, todas("imagem_vu")},
  };
  for (const auto& caso : casos) {
    // Names the case in a failure message, as the checks below are shared by all of them.
    SCOPED_TRACE(caso.nome);
    // Emptied before the change, so the list holds only the notices of this case's refresh.
    escritas.clear();
    com_controlador([&](Controlador& c) { com_tela([&](EstadoTela& t) { caso.mudar(c, t); }); });
    atualizar();
    EXPECT_EQ(escritas, caso.avisos);
    com_controlador([&](Controlador& c) {
      com_tela([&](EstadoTela& t) {
        // Row 0 on the output: its picture as drawn from nothing.
        const auto& l = m->linhas()[0];
        const bool mudo = c.pots[0].mudo;
        // The request repeats what the row was drawn from. 30 is the position set by the loose-pot
        // case, and the marker is absent while the pot is engaged.
        const graficos::PedidoVolume pedido{140, *c.pots[0].valor, !mudo, t.estilo_aplicado && mudo,
                                            c.pots[0].engatado ? std::nullopt : std::optional<int32_t>(30)};
        // A theme number above tema_claro has no drawing of its own here and is drawn as
        // tema_pravex.
        const uint8_t tema = t.tipo_tema <= graficos::tema_claro ? t.tipo_tema : graficos::tema_pravex;
        ASSERT_TRUE(l.imagem_volume);
        // The pictures are compared by content, not by pointer, so a picture from the cache and a
        // fresh one count as equal.
        EXPECT_EQ(*l.imagem_volume, t.estilo_aplicado ? graficos::desenhar_deslizante(tema, pedido)
                                                      : graficos::desenhar_anel(tema, pedido));
        for (std::size_t i = 0; i < m->linhas().size(); ++i) {
          const auto& vu_linha = m->linhas()[i].imagem_vu;
          // With the meter switched off the row holds no picture, so there is nothing to compare.
          if (vu_linha) {
            // The row must hold the meter's latest picture even in the cases where no notice was
            // sent.
            EXPECT_EQ(*vu_linha, t.medidores_vu.medidores.at(i).imagem) << i;
          }
        }
      });
    });
  }
}

TEST_F(LinhasCanal, AlvosEGlifos) {
  // The extras become rows 4 to 7, so one build covers applications, system sounds, no target, the
  // master volume, the microphone and the active window.
  extras({"nenhum", "master", "mic", "foco"});
  com_controlador([](controlador::Controlador& c) {
    c.config["canais"] = json::Valor{"app:spotify.exe", "app:#sistema", "app:steam.exe", "app:discord.exe"};
  });
  const auto l = linhas();
  struct Caso {
    std::size_t i;
    const char* glifo;
    bool tem_alvo, tem_icone, app_midia;
  };
  const std::vector<Caso> casos{
      {0, "\uE8D6", true, true, true},    // a known media player with an icon
      {1, "\uE8D6", true, false, false},  // system sounds: never an icon
      {3, "\uE8D6", true, true, false},  {4, "\uE711", false, false, false}, {5, "\uE767", true, false, false},
      {6, "\uE720", true, false, false}, {7, "\uE71D", true, false, false},
  };
  for (const auto& caso : casos) {
    EXPECT_EQ(l[caso.i].glifo, caso.glifo) << caso.i;
    EXPECT_EQ(l[caso.i].tem_alvo, caso.tem_alvo) << caso.i;
    EXPECT_EQ(l[caso.i].tem_icone, caso.tem_icone) << caso.i;
    // The flag and the picture must agree, as the glyph is the substitute when there is no icon.
    EXPECT_EQ(static_cast<bool>(l[caso.i].icone), caso.tem_icone) << caso.i;
    EXPECT_EQ(l[caso.i].app_midia, caso.app_midia) << caso.i;
  }
  // A channel without a target does not count as present.
  EXPECT_FALSE(l[4].alvo_presente);
  EXPECT_EQ(l[0].icone->largura, 22u);  // Aplicativos; 24 on Início
  EXPECT_EQ(linhas(false)[0].icone->largura, 24u);
}

TEST_F(LinhasCanal, IconeDoOverlayQuandoOExecutavelNaoTemIcone) {
  std::vector<std::string> pedidos;
  com_tela([&](app::vinculo::EstadoTela& t) {
    // Stands in for the overlay's icon source and records each request with its pixel size. It
    // succeeds for any target, so the row gets an icon although the executable gave none.
    t.icone_alvo = [&](mostrador::CacheIconesAlvo&, const std::string& alvo, const std::optional<std::string>&,
                       uint32_t px) -> std::optional<ImagemRgba> {
      pedidos.push_back(alvo + "@" + std::to_string(px));
      ImagemRgba im;
      im.largura = im.altura = px;
      im.pixels.assign(static_cast<size_t>(px) * px * 4, 255);
      return im;
    };
  });
  janela.fator = 1.5f;
  com_controlador([](controlador::Controlador& c) { c.config["canais"][0] = "app:desconhecido.exe"; });
  const auto l = linhas();
  EXPECT_TRUE(l[0].tem_icone);
  // One request in the whole build, made in physical pixels so that the icon stays sharp on a
  // scaled window.
  EXPECT_EQ(pedidos, std::vector<std::string>{"app:desconhecido.exe@33"});  // round(22 x 1.5)
}

TEST_F(LinhasCanal, MarcasDoStatusEPercentual) {
  com_controlador([](controlador::Controlador& c) {
    c.config["canais"] = json::Valor{"app:spotify.exe", "app:steam.exe", "foco", "nenhum"};
    c.pots[0].valor = 127;
    c.pots[1].valor = 64;
    // These two pots have not reported a value yet, which must stay distinct from a value of 0.
    c.pots[2].valor = c.pots[3].valor = std::nullopt;
  });
  const auto l = linhas();
  // The dot has three states: 1 while sound plays, 2 while the application is silent, and 3 where
  // neither applies, as for the active window or an empty channel.
  EXPECT_EQ(l[0].estado_som, 1);
  EXPECT_EQ(l[0].status_linha1, "Tocando som agora");
  EXPECT_EQ(l[1].estado_som, 2);
  EXPECT_EQ(l[1].status_linha1, "Sem som agora");
  EXPECT_EQ(l[2].estado_som, 3);
  EXPECT_EQ(l[2].status_linha1, "Segue a janela ativa");
  EXPECT_EQ(l[3].estado_som, 3);
  EXPECT_EQ(l[0].percentual, 100);
  // 64 of 127 is 50.4 %, shown as 50. A pot without a value gives -1.
  EXPECT_EQ(l[1].percentual, 50);
  EXPECT_EQ(l[2].percentual, -1);
}

TEST_F(LinhasCanal, MudoEDicaDeAssumirEmDuasLinhas) {
  com_controlador([](controlador::Controlador& c) {
    c.config["canais"] = json::Valor{"master", "master", "nenhum", "nenhum"};
    // Channel 0 is muted, and channel 1 has its knob at 20 while the volume is at 100, so the user
    // must turn it up to take over.
    c.pots[0].mudo = true;
    c.pots[1].valor = 100;
    c.pots[1].posicao = 20;
  });
  conectar_midi(true);
  const auto l = linhas();
  EXPECT_EQ(l[0].status_linha1, "Mudo — aperte para");
  // The last word of the hint goes to the second line, so both lines must be read together.
  EXPECT_EQ(l[0].status_linha2, "reativar");
  EXPECT_TRUE(l[0].esta_mudo);
  EXPECT_EQ(l[1].status_linha2, "assumir");
  // Only the end is checked here; the arrow and the percentage before it are checked through the
  // model in the next test.
  EXPECT_TRUE(l[1].status_linha1.ends_with(" para"));
}

// What a card binds, read through the model's roles: the dot and the lines
// come from the channel's status facts, for fixed and extra channels alike.
TEST_F(LinhasCanal, PapeisDoStatusNoModelo) {
  extras({"app:steam.exe", "master", "nenhum"});
  com_controlador([](controlador::Controlador& c) {
    c.config["canais"] = json::Valor{"app:spotify.exe", "master", "foco", "master"};
    c.config["extras"][1]["mudo"] = true;
    // The knob stands at 10 and the volume at 127 of 127, which yields an upward arrow and 100 %.
    c.pots[3].valor = 127;
    c.pots[3].posicao = 10;
  });
  conectar_midi(true);
  raiz.definir_pagina(1);
  atualizar();
  auto* m = dynamic_cast<QAbstractItemModel*>(raiz.canais().get());
  ASSERT_NE(m, nullptr);
  // Roles are looked up by the name the markup uses. A missing name gives -1, so it is not
  // mistaken for a real role.
  const auto papel = [&](const char* nome) { return m->roleNames().key(nome, -1); };
  struct Caso {
    int linha, estado_som;
    const char *l1, *l2;
    bool mudo;
  };
  // Rows 0 to 3 are the fixed channels and 4 to 6 the extras. Master volume counts as active
  // without sound from an application, and row 5 takes its mute from the extras' configuration,
  // where row 3 takes its hint from a pot.
  const Caso casos[] = {
      {0, 1, "Tocando som agora", "", false},
      {1, 1, "Ativo", "", false},
      {2, 3, "Segue a janela ativa", "", false},
      {3, 3, "▲ Gire até 100% para", "assumir", false},
      {4, 2, "Sem som agora", "", false},
      {5, 3, "Mudo — aperte para", "reativar", true},
      {6, 3, "Sem aplicativo escolhido", "", false},
  };
  // Four fixed channels and three extras.
  ASSERT_EQ(m->rowCount(), 7);
  for (const auto& caso : casos) {
    const auto i = m->index(caso.linha, 0);
    EXPECT_EQ(m->data(i, papel("estado_som")).toInt(), caso.estado_som) << caso.linha;
    EXPECT_EQ(m->data(i, papel("status_linha1")).toString().toStdString(), caso.l1) << caso.linha;
    EXPECT_EQ(m->data(i, papel("status_linha2")).toString().toStdString(), caso.l2) << caso.linha;
    EXPECT_EQ(m->data(i, papel("esta_mudo")).toBool(), caso.mudo) << caso.linha;
  }
}

TEST_F(LinhasCanal, NomeCurtoAntesDoPrimeiroLayoutENoLimite) {
  com_controlador([](controlador::Controlador& c) { c.config["canais"][0] = "master"; });
  // Before the home layout runs the limit is 0, which has to mean no limit.
  EXPECT_EQ(linhas()[0].nome_curto, "Volume geral");  // not "…" before the home layout
  com_tela([](app::vinculo::EstadoTela& t) { t.edicao_inicio.limite_nome = 6; });
  EXPECT_EQ(linhas()[0].nome_alvo, "Volume geral");
  // The ellipsis counts towards the limit: five letters and one sign make six characters. The full
  // name stays available in nome_alvo.
  EXPECT_EQ(linhas()[0].nome_curto, "Volum…");
}

TEST_F(LinhasCanal, MedidorDesligadoDaImagemVazia) {
  EXPECT_NE(linhas()[0].imagem_vu, nullptr);
  // The number 0 switches the meter off just as false does.
  com_controlador([](controlador::Controlador& c) { c.config["vu"] = 0; });
  EXPECT_EQ(linhas()[0].imagem_vu, nullptr);
}

TEST_F(LinhasCanal, MedidorDeUmaLinhaEntreAtualizacoes) {
  app::janela::ArmazemImagens armazem(QStringLiteral("pravex"));
  com_tela([&](app::vinculo::EstadoTela& t) { t.armazem = &armazem; });
  com_tela([](app::vinculo::EstadoTela& t) {
    // A meter may tick before the page was ever refreshed, so both calls must cope with a screen
    // that has no model yet.
    EXPECT_EQ(app::vinculo::numero_linhas_canal(t), 0u);  // no model before the first refresh
    app::vinculo::definir_vu_linha(t, 0, nullptr);        // harmless
  });
  raiz.definir_pagina(1);
  atualizar();
  auto* m = dynamic_cast<app::janela::ModeloLinhas<LinhaCanal>*>(raiz.canais().get());
  ASSERT_NE(m, nullptr);
  std::vector<std::pair<int, QList<int>>> avisos;
  QObject::connect(m, &QAbstractItemModel::dataChanged,
                   [&](const QModelIndex& de, const QModelIndex&, const QList<int>& papeis) {
                     avisos.emplace_back(de.row(), papeis);
                   });
  // The row's meter picture changes in place behind one URL, which the
  // markup read once: no notice to the model's readers, no new URL per frame.
  const int papel = m->roleNames().key("imagem_vu");
  const QString url = m->data(m->index(2), papel).toString();
  ASSERT_TRUE(url.startsWith(QStringLiteral("image://pravex/")));
  // Four pixels of four bytes make 16. The second picture has another size and other bytes, so an
  // answer left over from the first would be noticed.
  auto quadro = std::make_shared<const ImagemRgba>(ImagemRgba{std::vector<uint8_t>(16, 255), 2, 2});
  auto outro = std::make_shared<const ImagemRgba>(ImagemRgba{{1, 2, 3, 255, 4, 5, 6, 255}, 2, 1});
  // Asks the store as the markup would, with the URL read once before the loop.
  const auto servida = [&] {
    QSize tamanho;
    return armazem.requestImage(url.mid(QStringLiteral("image://pravex/").size()), &tamanho, QSize());
  };
  for (const auto& imagem : {quadro, outro}) {
    com_tela([&](app::vinculo::EstadoTela& t) {
      EXPECT_EQ(app::vinculo::numero_linhas_canal(t), 4u);
      app::vinculo::definir_vu_linha(t, 2, imagem);
      // Four rows end at index 3, so index 4 must be ignored and not create a row.
      app::vinculo::definir_vu_linha(t, 4, imagem);  // past the last row: nothing
    });
    EXPECT_EQ(m->linhas()[2].imagem_vu, imagem);
    EXPECT_NE(m->linhas()[1].imagem_vu, imagem);
    // The old URL must already serve the new picture, since no notice tells the markup to read
    // again.
    EXPECT_EQ(servida(), app::janela::para_qimage(*imagem));
    EXPECT_EQ(m->data(m->index(2), papel).toString(), url);
  }
  // Checked after both pictures: a notice per frame would make the views read the row again many
  // times a second.
  EXPECT_TRUE(avisos.empty());
}

TEST_F(LinhasCanal, CacheDeIcones) {
  auto& recursos = maquina.maquina().recursos();
  // Goes through the cache as the rows do. The path is optional, because a channel need not have
  // an executable.
  const auto pedir = [&](std::optional<std::string> caminho, double tamanho) {
    app::janela::Imagem r;
    com_controlador([&](controlador::Controlador& c) {
      com_tela([&](app::vinculo::EstadoTela& t) {
        r = app::vinculo::icone_app_cache(t, controlador::sistema(c), caminho, tamanho);
      });
    });
    return r;
  };
  EXPECT_EQ(pedir(std::nullopt, 24), nullptr);

  // Two sizes, two entries; asked again, no new extraction.
  const auto n0 = recursos.extracoes().size();
  ASSERT_NE(pedir(apoio::spotify, 24), nullptr);
  ASSERT_NE(pedir(apoio::spotify, 22), nullptr);
  EXPECT_NE(pedir(apoio::spotify, 24), nullptr);
  // Three requests but two extractions: the third one finds the entry for size 24. The size is
  // part of the key, so one path can hold several entries.
  EXPECT_EQ(recursos.extracoes().size(), n0 + 2);
  com_tela([](app::vinculo::EstadoTela& t) { EXPECT_EQ(t.cache_icones_app.size(), 2u); });

  // No icon: not tried again within 15 s, tried again after.
  const std::string sem = "C:\\sem\\icone.exe";
  // The file exists and only lacks an icon, so the failure comes from the extraction and not from
  // a missing path.
  maquina.escrever(sem, "MZ");
  recursos.definir(sem, {});
  EXPECT_EQ(pedir(sem, 24), nullptr);
  const auto n1 = recursos.extracoes().size();
  // 14 s lies inside the waiting time, so the failure is answered from the cache. The next 2 s
  // make 16 s in all, past the 15 s limit, and exactly one new extraction follows.
  avancar_ms(14'000);
  EXPECT_EQ(pedir(sem, 24), nullptr);
  EXPECT_EQ(recursos.extracoes().size(), n1);
  avancar_ms(2'000);
  EXPECT_EQ(pedir(sem, 24), nullptr);
  EXPECT_EQ(recursos.extracoes().size(), n1 + 1);
}

TEST_F(LinhasCanal, CacheDeIconesEsvaziadoAcimaDeDuzentas) {
  com_tela([](app::vinculo::EstadoTela& t) {
    // The keys have the cache's own form, size and path, with empty pictures as values. 201
    // entries are one more than the limit.
    for (int i = 0; i < 201; ++i) t.cache_icones_app["24|C:\\x" + std::to_string(i)] = {};
  });
  com_controlador([&](controlador::Controlador& c) {
    com_tela([&](app::vinculo::EstadoTela& t) {
      (void)app::vinculo::icone_app_cache(t, controlador::sistema(c), std::string(apoio::spotify), 24);
    });
  });
  // The cache is emptied as a whole rather than trimmed, and the new icon is stored after that, so
  // it is the one entry left.
  com_tela([](app::vinculo::EstadoTela& t) { EXPECT_EQ(t.cache_icones_app.size(), 1u); });
}

}  // namespace
