#include "app/main/montagem.h"

#include <algorithm>

#include "nucleo/comum/caminho.h"
#include "nucleo/config/configuracao.h"
#include "nucleo/config/pasta.h"
#include "nucleo/controlador/macros.h"
#include "nucleo/controlador/mudos.h"
#include "nucleo/equalizador/apo.h"
#include "nucleo/equalizador/sistema.h"
#include "nucleo/erros/registro.h"
#include "nucleo/json/valores.h"
#include "nucleo/macros/documento.h"
#include "nucleo/midia/sessoes.h"
#include "nucleo/vu/captura.h"
#include "nucleo/vu/medidor.h"

namespace app::main {

namespace {

constexpr double largura_medidor_mic = 220, altura_medidor_mic = 50;

}  // namespace

controlador::Motores motores_com_midia(const plataforma::Sistema& sistema, std::function<void()> acordar) {
  controlador::Motores m = controlador::motores_padrao(sistema);
  auto iniciada = midia::iniciar(sistema, std::move(acordar));
  if (iniciada.thread.joinable()) iniciada.thread.detach();
  m.midia = std::move(iniciada.acesso);
  return m;
}

void carregar_macros(controlador::Controlador& c) {
  const std::string caminho = caminho::juntar(config::pasta_dados(*c.sistema.ambiente), "macros.json");
  auto lidas = macros::carregar(*c.sistema.arquivos, *c.sistema.relogio, caminho, c.sistema.shell.get());
  for (const auto& p : lidas.problemas) erros::anotar(c.sistema, "[macro] " + p);
  c.macros_atalhos.macros = json::Valor::array();
  for (auto& m : lidas.macros) c.macros_atalhos.macros.push_back(std::move(m));
}

void identificar_programa(controlador::Controlador& c, const std::optional<std::string>& programa) {
  if (!programa || programa->empty()) {
    c.nome_exe.clear();
    return;
  }
  std::string nome = caminho::nome(*programa);
  std::transform(nome.begin(), nome.end(), nome.begin(),
                 [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
  c.nome_exe = std::move(nome);
  const std::string pasta = caminho::pasta(*programa);
  c.acoes.pasta_executavel = [pasta](controlador::Controlador&) -> std::optional<std::string> {
    if (pasta.empty()) return std::nullopt;
    return pasta;
  };
}

void restaurar_equalizador(controlador::Controlador& c) {
  if (config::eq_ligado_inicio(c.config) || config::eq_ligado(c.config))
    c.estado_apo = equalizador::verificar_eq(c.sistema, c.apo);
}

void gravar_equalizador_inicial(controlador::Controlador& c) {
  if (config::eq_ligado(c.config) && c.estado_apo == equalizador::apo_ok) {
    const auto ganhos = config::ganhos_eq(c.config);
    (void)equalizador::gravar_eq(c.sistema, c.apo, true, ganhos, controlador::perfil_eq_atual(ganhos));
  }
}

void registrar_atalhos_iniciais(controlador::Controlador& c) {
  controlador::registrar_atalhos(c);
  controlador::registrar_atalhos_macros(c);
}

void preparar_tela(vinculo::EstadoTela& t, janela::Raiz* raiz, janela::Aparencia* aparencia,
                   const plataforma::Sistema& s) {
  t.raiz = raiz;
  t.aparencia = aparencia;
  t.tipo_tema = 255;  // none yet: the first application always runs
  t.medidor_microfone = vu::novo_medidor(*s.relogio, largura_medidor_mic, altura_medidor_mic, true);
  t.captura = vu::nova_captura(s);
}

}  // namespace app::main
