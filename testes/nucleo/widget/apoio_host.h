/*
 * Runs a widget host against a controller with no real process, network or waiting, one `passo` at
 * a time. Settings go in as JSON files on the simulated disk, and `ligar` brings the host to the
 * point where it owns a launched process. Lyric searches are answered by a stub that records each
 * request in `Buscas`. `quadros` and `tipos` turn the bytes sent to a process into messages that a
 * test can compare.
 */
#pragma once
// What the host tests share: a controller on the simulated machine, the two
// settings documents on its disk, and the frames a process received.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "nucleo/controlador/estado.h"
#include "nucleo/widget/host.h"
#include "nucleo/widget/pipe.h"
#include "testes/apoio/esperar.h"
#include "testes/apoio/maquina_temporaria.h"

namespace apoio_host {

using json::Valor;

inline const std::string arquivo_widget = std::string(apoio::pasta_dados) + "\\widget.json";
inline const std::string arquivo_letra = std::string(apoio::pasta_dados) + "\\letra.json";

// Every whole frame of a byte stream, parsed.
inline std::vector<Valor> quadros(const std::string& bytes) {
  std::vector<Valor> r;
  std::size_t pos = 0;
  // Delivers exactly `n` bytes or refuses without consuming any, so a frame cut off at the end
  // stops the loop below instead of being returned in part.
  const widget::LerBytes ler = [&](char* d, std::size_t n) {
    if (bytes.size() - pos < n) return false;
    std::memcpy(d, bytes.data() + pos, n);
    pos += n;
    return true;
  };
  while (auto m = widget::ler_quadro(ler)) r.push_back(std::move(m->json));
  return r;
}

inline std::vector<std::string> tipos(const std::vector<Valor>& mensagens) {
  std::vector<std::string> r;
  for (const auto& m : mensagens) r.push_back(m.value("t", std::string()));
  return r;
}

class BaseHost : public ::testing::Test {
 protected:
  void SetUp() override {
    maq_.maquina().relogio().definir_dormir_avanca(false);
    auto montagem = controlador::montar(maq_.sistema(), Valor::object(), [] {});
    c_ = std::make_unique<controlador::Controlador>(std::move(montagem.controlador));
    widget::OpcoesHost opcoes;
    // The lambda holds its own share of the record, so a search still running elsewhere can write
    // to it after the fixture is gone. The lock covers searches made from another thread.
    opcoes.buscar_letra = [buscas = buscas_](const std::string& titulo, const std::string& artista, double dur) {
      std::lock_guard g(buscas->trava);
      buscas->feitas.push_back({titulo, artista, static_cast<int64_t>(dur)});
      return std::vector<letra::LinhaLetra>{{1.5, "primeira"}, {4, "segunda"}};
    };
    host_ = widget::criar_host(nullptr, std::move(opcoes));
  }
  // Drops the host while the controller and the machine still exist.
  void TearDown() override { host_ = {}; }

  void escrever(const std::string& arquivo, const Valor& doc) { maq_.escrever(arquivo, json::compacto(doc)); }
  // A text that does not parse gives a null value, not a failure.
  Valor ler(const std::string& arquivo) { return json::ler(maq_.ler(arquivo)).value_or(Valor()); }
  std::string log() { return maq_.ler(apoio::arquivo_log); }
  uint8_t passo() { return widget::passo_host(host_, *c_); }
  plataforma::simulada::RelogioVirtual& relogio() { return maq_.maquina().relogio(); }
  plataforma::simulada::ProcessosFilhosSimulados& filhos() { return maq_.maquina().filhos(); }

  // Turns the widget on and runs steps until the launched process is taken over.
  void ligar() {
    // The file must be written first, since applying the settings is what makes the host act on
    // it.
    escrever(arquivo_widget, {{"ligado", true}});
    widget::aplicar_config(host_, *c_);
    ASSERT_TRUE(apoio::ate([&] {
      passo();
      return host_.processo.has_value();
    }));
  }

  struct Buscas {
    std::mutex trava;
    std::vector<widget::FaixaWidget> feitas;
  };
  apoio::MaquinaTemporaria maq_;
  std::unique_ptr<controlador::Controlador> c_;
  std::shared_ptr<Buscas> buscas_ = std::make_shared<Buscas>();
  widget::HostWidget host_;
};

}  // namespace apoio_host
