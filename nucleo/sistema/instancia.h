#pragma once
// One copy of the program per logon session: the instance mutex, the quit
// and show events, and the check a start runs before anything else.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/plataforma/sistema.h"

namespace sistema {

inline constexpr std::string_view nome_mutex = "Local\\PRAVEX_instancia_unica";
inline constexpr std::string_view nome_evento_sair = "Local\\PRAVEX_sair";
inline constexpr std::string_view nome_evento_mostrar = "Local\\PRAVEX_mostrar";

// PRAVEX_TESTE is set (any value, also empty).
bool modo_teste(const plataforma::Ambiente& ambiente);
// Test mode without PRAVEX_INSTANCIA: no instance check, no named events,
// message boxes print instead of showing.
bool teste_sem_instancia(const plataforma::Ambiente& ambiente);
// The base name, followed by "_" and PRAVEX_INSTANCIA for a test instance.
std::string nome_objeto(const plataforma::Ambiente& ambiente, std::string_view base);

// A switch is a whole argument equal to it, anywhere on the line.
bool tem_argumento(const std::vector<std::string>& argumentos, std::string_view chave);

plataforma::ResultadoMutex criar_mutex_unico(const plataforma::Sistema& s);
std::shared_ptr<plataforma::EventoNomeado> criar_evento(const plataforma::Sistema& s, std::string_view base);
// Signals the running copy's quit event; nothing when no copy runs.
void pedir_saida(const plataforma::Sistema& s);

// Kind 0/1: Yes-No (1 with No as default), 2 information, 3 error; true
// only for Yes.
using CaixaMensagem = std::function<bool(int tipo, const std::string& texto)>;

inline constexpr std::string_view texto_ja_aberto =
    "O PRAVEX já está aberto. Procure o ícone perto do relógio.\n\nSe ele não aparece (travou ao fechar), clique em "
    "Sim para fechar a cópia antiga e abrir de novo.";
inline constexpr std::string_view texto_nao_fechou =
    "Não consegui fechar o PRAVEX que está aberto.\nReinicie o computador e abra de novo.";

struct Instancia {
  bool seguir = false;                      // false: end with exit code 0
  std::unique_ptr<plataforma::Alca> mutex;  // kept for the life of the process
};
Instancia verificar_instancia(const plataforma::Sistema& s, const std::vector<std::string>& argumentos,
                              const CaixaMensagem& caixa);

struct EventosInstancia {
  std::shared_ptr<plataforma::EventoNomeado> sair, mostrar;
};
// Creates both events, resetting one left signalled by an earlier run, so a
// new copy neither quits nor pops up on its first tick.
EventosInstancia criar_eventos(const plataforma::Sistema& s);

}  // namespace sistema
