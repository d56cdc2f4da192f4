/*
 * Joins the two sides of an in-memory child process through one shared FilhoSimulado record.
 * iniciar() gives the program an input, an output and a process handle that all hold the same
 * shared_ptr, and tests reach that record through filhos(). The record's buffers and flags are
 * guarded by its own trava_; changes that a blocked call may be waiting for are followed by a
 * notify on sinal_. Since filhos_ also holds the record, a test can still inspect a child after
 * the program has dropped its handles.
 */
#include "plataforma/simulada/filhos_simulados.h"

#include <algorithm>

namespace plataforma::simulada {

// Names of their own: the simulated MIDI ports already have a class
// EntradaSimulada in this namespace, and two classes under one name share
// one vtable and destructor in the linked program.
class EntradaFilhoSimulada final : public EntradaFilho {
 public:
  explicit EntradaFilhoSimulada(std::shared_ptr<FilhoSimulado> f) : f_(std::move(f)) {}
  ~EntradaFilhoSimulada() override {
    {
      // The inner scope ends before the notify, so a woken thread does not run straight into a
      // mutex still held here.
      std::lock_guard g(f_->trava_);
      f_->entrada_fechada_ = true;
    }
    f_->sinal_.notify_all();
  }
  bool escrever(const char* dados, std::size_t n) override {
    std::unique_lock g(f_->trava_);
    // Blocks while travar_entrada(true) is in force. terminado_ belongs to the condition because a
    // writer stuck on a full input would otherwise never return once the child ends.
    f_->sinal_.wait(g, [&] { return !f_->travada_ || f_->terminado_; });
    // A zero-length write also returns false, after the same wait.
    if (f_->terminado_ || n == 0) return false;
    f_->recebido_.append(dados, n);
    f_->sinal_.notify_all();
    return true;
  }

 private:
  std::shared_ptr<FilhoSimulado> f_;
};

class SaidaFilhoSimulada final : public SaidaFilho {
 public:
  explicit SaidaFilhoSimulada(std::shared_ptr<FilhoSimulado> f) : f_(std::move(f)) {}
  ~SaidaFilhoSimulada() override {
    std::lock_guard g(f_->trava_);
    // No wait condition reads this flag, so no notify is needed.
    f_->saida_largada_ = true;
  }
  std::size_t ler(char* destino, std::size_t n) override {
    std::unique_lock g(f_->trava_);
    // Bytes still queued when the output closes are delivered first; 0 tells the reader of the
    // end. With 10 bytes queued, the output closed and n = 4, successive calls return 4, 4, 2 and
    // 0. While the output stays open and empty, the call blocks.
    f_->sinal_.wait(g, [&] { return !f_->saida_.empty() || f_->saida_fim_; });
    const std::size_t k = std::min(n, f_->saida_.size());
    std::copy_n(f_->saida_.begin(), k, destino);
    f_->saida_.erase(f_->saida_.begin(), f_->saida_.begin() + static_cast<std::ptrdiff_t>(k));
    return k;
  }

 private:
  std::shared_ptr<FilhoSimulado> f_;
};

class ProcessoFilhoSimulado final : public Filho {
 public:
  explicit ProcessoFilhoSimulado(std::shared_ptr<FilhoSimulado> f) : f_(std::move(f)) {}
  bool terminou() override {
    std::lock_guard g(f_->trava_);
    return f_->terminado_;
  }
  void terminar(uint32_t codigo) override {
    {
      std::lock_guard g(f_->trava_);
      // The first ending wins: a second code is ignored, and a child that ended through encerrar()
      // keeps codigo_ empty.
      if (f_->terminado_) return;
      f_->codigo_ = codigo;
      f_->terminado_ = true;
      // Closing the output as well wakes a reader blocked in ler(), which would otherwise wait for
      // bytes that can no longer come.
      f_->saida_fim_ = true;
    }
    f_->sinal_.notify_all();
  }

 private:
  std::shared_ptr<FilhoSimulado> f_;
};

std::string FilhoSimulado::recebido() const {
  std::lock_guard g(trava_);
  return recebido_;
}

bool FilhoSimulado::esperar_recebido(std::size_t n, std::chrono::milliseconds prazo) const {
  std::unique_lock g(trava_);
  // recebido_ only grows, so `n` counts from the child's start, not from this call: with 5 bytes
  // already received, waiting for 3 returns true at once. False means the time ran out.
  return sinal_.wait_for(g, prazo, [&] { return recebido_.size() >= n; });
}

void FilhoSimulado::dizer(const std::string& bytes) {
  {
    std::lock_guard g(trava_);
    // Bytes said after the output closed are dropped, so a reader that has seen the end gets
    // nothing more.
    if (saida_fim_) return;
    saida_.insert(saida_.end(), bytes.begin(), bytes.end());
  }
  sinal_.notify_all();
}

void FilhoSimulado::fechar_saida() {
  {
    std::lock_guard g(trava_);
    saida_fim_ = true;
  }
  sinal_.notify_all();
}

void FilhoSimulado::encerrar() {
  {
    std::lock_guard g(trava_);
    // codigo_ stays empty here, which lets a test tell a child that exited by itself from one
    // ended by terminar().
    terminado_ = true;
    saida_fim_ = true;
  }
  sinal_.notify_all();
}

void FilhoSimulado::travar_entrada(bool travada) {
  {
    std::lock_guard g(trava_);
    travada_ = travada;
  }
  sinal_.notify_all();
}

bool FilhoSimulado::terminado() const {
  std::lock_guard g(trava_);
  return terminado_;
}
std::optional<uint32_t> FilhoSimulado::codigo_termino() const {
  std::lock_guard g(trava_);
  return codigo_;
}
bool FilhoSimulado::entrada_fechada() const {
  std::lock_guard g(trava_);
  return entrada_fechada_;
}
bool FilhoSimulado::saida_fechada_pelo_programa() const {
  std::lock_guard g(trava_);
  return saida_largada_;
}

std::optional<std::string> ProcessosFilhosSimulados::executavel_proprio() {
  std::lock_guard g(trava_);
  return executavel_;
}

std::optional<FilhoIniciado> ProcessosFilhosSimulados::iniciar(const std::string& programa,
                                                               const std::vector<std::string>& argumentos,
                                                               const std::string& log_erros) {
  std::lock_guard g(trava_);
  // A refused start adds nothing to filhos_, so tests count only children that really started.
  if (inicio_falha_) return std::nullopt;
  auto f = std::make_shared<FilhoSimulado>();
  // These public fields are not covered by the record's mutex; they are filled in before the
  // record is shared with anyone.
  f->programa = programa;
  f->argumentos = argumentos;
  f->log_erros = log_erros;
  filhos_.push_back(f);
  FilhoIniciado r;
  r.processo = std::make_unique<ProcessoFilhoSimulado>(f);
  r.entrada = std::make_unique<EntradaFilhoSimulada>(f);
  r.saida = std::make_unique<SaidaFilhoSimulada>(f);
  return r;
}

void ProcessosFilhosSimulados::definir_executavel(std::optional<std::string> caminho) {
  std::lock_guard g(trava_);
  executavel_ = std::move(caminho);
}
void ProcessosFilhosSimulados::definir_inicio_falha(bool falha) {
  std::lock_guard g(trava_);
  inicio_falha_ = falha;
}
std::vector<std::shared_ptr<FilhoSimulado>> ProcessosFilhosSimulados::filhos() const {
  std::lock_guard g(trava_);
  return filhos_;
}

}  // namespace plataforma::simulada
