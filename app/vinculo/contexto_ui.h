#pragma once
// What the window's callback handlers hold: the controller's cell, the
// window state's cell, the main tick and the shell's services.
#include <functional>
#include <memory>
#include <string>

#include "app/main/passo.h"
#include "app/vinculo/estado_tela.h"
#include "app/vinculo/operacoes_janela.h"
#include "controlador/estado.h"
#include "controlador/mensagens.h"
#include "json/valores.h"
#include "plataforma/sistema.h"

namespace app::main {

struct ContextoUi {
  std::shared_ptr<EstadoApp> estado;
  std::shared_ptr<CelulaTela> tela;
  // Runs the main tick (the handlers call it after releasing both cells).
  std::shared_ptr<const std::function<void()>> atualizar;
  controlador::Notificador notificador;
  plataforma::Sistema sistema;
  OperacoesJanela* janela = nullptr;
  std::function<void()> reiniciar_widget;
  std::function<void()> abrir_modo_view;
  // The UI thread's last operation, which the stall watch logs.
  std::shared_ptr<std::string> ultima_operacao = std::make_shared<std::string>();

  // ---- atualizar (choice list)
  // Stores a JSON value under a setting key with its document prefix ("l:"
  // letra.json, ...) and sets the changed flag: the settings documents'
  // writer. Unset, the lyric font pick changes nothing.
  std::function<void(controlador::Controlador&, const std::string& chave, const json::Valor& valor)> definir_ajuste;
};

}  // namespace app::main
