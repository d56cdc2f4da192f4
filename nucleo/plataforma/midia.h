#pragma once
// The system's media sessions: the session manager that lists the sessions
// players publish, and each session's application id, properties, cover
// picture, timeline, playback state and controls. Every read can fail, and
// each failure is reported as such (nothing), so the caller picks the default.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace plataforma {

// The session's cover picture, opened for reading.
class MiniaturaMidia {
 public:
  virtual ~MiniaturaMidia() = default;
  // Opens the picture's stream and reads its size in bytes.
  virtual std::optional<uint64_t> abrir() = 0;
  // Reads up to `quantos` bytes from the start of the opened stream; the
  // bytes the read reports as filled (possibly fewer).
  virtual std::optional<std::vector<uint8_t>> ler(uint32_t quantos) = 0;
};

struct PropriedadesMidia {
  std::optional<std::string> titulo;  // nothing: could not be read
  std::optional<std::string> artista;
  std::shared_ptr<MiniaturaMidia> miniatura;  // null: the player gives none
};

// Each flag is nothing when its call fails.
struct ControlesMidia {
  std::optional<bool> proxima;
  std::optional<bool> anterior;
  std::optional<bool> posicao;
};

inline constexpr int32_t status_tocando = 4;

struct InfoReproducao {
  std::optional<int32_t> status;            // nothing: cannot be read
  std::optional<double> taxa;               // absent or unreadable
  std::optional<ControlesMidia> controles;  // absent
};

// Time spans in 100-ns units; `atualizado_em` is a wall-clock time in 100-ns
// ticks since 1601 (0 when the player gives none).
struct LinhaTempoMidia {
  std::optional<int64_t> inicio;
  std::optional<int64_t> fim;
  std::optional<int64_t> posicao;
  int64_t atualizado_em = 0;
};

enum class ComandoSessao { alternar, proxima, anterior, tocar, pausar, parar };

class SessaoMidia {
 public:
  virtual ~SessaoMidia() = default;
  // The player's application user model id as the system gives it.
  virtual std::optional<std::string> id_app() = 0;
  // The player's own name for people to read, when the system gives one
  // (the caller otherwise names it from the id).
  virtual std::optional<std::string> nome_exibicao() { return std::nullopt; }
  // The file name of the player's executable when the system tells the
  // player's process: nothing when it does not say (the caller maps the id),
  // an empty text when it says but the process cannot be read.
  virtual std::optional<std::string> executavel() { return std::nullopt; }
  virtual std::optional<InfoReproducao> reproducao() = 0;
  virtual std::optional<PropriedadesMidia> propriedades() = 0;
  virtual std::optional<LinhaTempoMidia> linha_tempo() = 0;
  // Whether the player accepted; false also when the call failed.
  virtual bool comandar(ComandoSessao comando) = 0;
  virtual bool mudar_posicao(int64_t alvo_100ns) = 0;
};

class GerenciadorMidia {
 public:
  virtual ~GerenciadorMidia() = default;
  // In the manager's order; empty when the call fails.
  virtual std::vector<std::shared_ptr<SessaoMidia>> sessoes() = 0;
  // Null when there is no current session or the call fails.
  virtual std::shared_ptr<SessaoMidia> sessao_atual() = 0;
  // Whether anyone shows or sends the playing position. A manager that must
  // ask its players for it asks only while it is wanted; told it is wanted
  // again, it has asked anew by the time this returns (or stopped waiting).
  virtual void querer_posicoes(bool sim) { (void)sim; }
};

class Midia {
 public:
  virtual ~Midia() = default;
  // The session manager, obtained once by the media thread; null on failure.
  virtual std::shared_ptr<GerenciadorMidia> obter_gerenciador() = 0;
};

}  // namespace plataforma
