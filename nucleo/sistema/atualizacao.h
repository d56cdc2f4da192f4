#pragma once
// The two update workers: the check fetches the version manifest, the
// download saves the installer, verifies its SHA-256 and gives it its final
// name. Both only report through the callback they are given (the controller
// turns the reports into its events); neither touches the controller.
#include <cstdint>
#include <expected>
#include <functional>
#include <string>
#include <variant>

#include "nucleo/http/http.h"
#include "nucleo/json/escrita.h"
#include "nucleo/plataforma/sistema.h"

namespace sistema {

// The controller's update state: the state object the window and the phone
// show, the automatic retries after failed checks, and whether this run
// already showed the tray balloon for an available update.
struct Atualizador {
  json::Valor atualizacao = json::Valor{{"estado", nullptr}};
  uint32_t tentativas_atualizacao = 0;
  bool aviso_atualizacao_mostrado = false;
};

// Where the updates come from and what the workers run on.
struct ContextoAtualizacao {
  plataforma::Sistema sistema;     // clock, environment, files
  std::string versao;              // the program's version text
  std::string endereco_manifesto;  // an https address
  http::Opcoes http;
};

// The manifest address the program is built with.
std::string endereco_manifesto_padrao();

// The manifest's text as strict JSON (blanks may follow the value, nothing
// else), or the failure text.
std::expected<json::Valor, std::string> ler_manifesto(const std::string& texto);

// The check's outcome: the manifest, or the failure text for the user.
using ResultadoVerificacao = std::expected<json::Valor, std::string>;

struct ProgressoDownload {
  uint32_t porcento = 0;
};
struct DownloadPronto {
  std::string caminho;  // the verified installer
};
struct FalhaDownload {
  std::string erro;
};
using AvisoDownload = std::variant<ProgressoDownload, DownloadPronto, FalhaDownload>;

// Body of the thread "verificar-atualizacao": reports exactly once.
void verificar_atualizacao(const ContextoAtualizacao& contexto,
                           const std::function<void(ResultadoVerificacao)>& avisar);

// Body of the thread "baixar-atualizacao", given a copy of the update state
// (`url`, `sha256`, `versao`): reports progress, then exactly one
// DownloadPronto or FalhaDownload.
void baixar_atualizacao(const ContextoAtualizacao& contexto, const json::Valor& estado,
                        const std::function<void(AvisoDownload)>& avisar);

// The file name an update's address gives, safe to put in the download
// folder: the last part of its path, percent-decoded, without separators,
// control characters or leading dots, at most 200 bytes; "PRAVEX-atualizacao"
// when nothing is left.
std::string nome_do_endereco(std::string_view url);

// The folder "PRAVEX_atualizacao" inside the user's temporary folder.
std::string pasta_download(const plataforma::Ambiente& ambiente);

}  // namespace sistema
