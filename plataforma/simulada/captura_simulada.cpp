/*
 * Simulates loopback capture by working out from a clock how many frames a client is owed and
 * generating them on demand. Tests or a JSON description fill one Estado, which the objects made
 * by com_relogio and the clients share under a single mutex. ativar_saida or ativar_processo
 * yields a client that must be initialized, then started, then polled: ask for the packet size,
 * get the packet, release it. Getting a packet does not move the read position; releasing it does.
 * Signals are looked up at each call, so a change made by a test reaches clients already running.
 */
#include "plataforma/simulada/captura_simulada.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <numbers>
#include <set>

#include "nucleo/comum/numeros.h"

namespace plataforma::simulada {

// Held by shared_ptr from the capture objects and from each client, so a client stays usable after
// the object that made it is destroyed. The mutex guards the other fields and is not recursive.
struct CapturaSimulada::Estado {
  std::mutex trava;
  std::map<std::string, SaidaSimulada> saidas;
  std::optional<std::string> padrao;
  std::vector<ProcessoSimulado> processos;
  std::set<EtapaCaptura> falhas;
  bool truncar = false;
  uint64_t geracao = 0;  // clients made before the last invalidation are dead
  int abertos = 0;
  int rodando = 0;
  std::vector<std::string> ativacoes;

  bool falha(EtapaCaptura e) const { return falhas.contains(e); }
};

namespace {

using Estado = CapturaSimulada::Estado;

constexpr int64_t nanos_por_segundo = 1'000'000'000;

// Flattens an instant into one integer so that two can be subtracted: 2 s and 5 ns become
// 2,000,000,005.
int64_t em_nanos(Instante i) { return static_cast<int64_t>(i.segundos) * nanos_por_segundo + i.nanos; }

// One capture stream. pid_ is set for a process and empty for an output, in which case saida_
// names the device. Its own fields are also used under the shared mutex.
class ClienteSimulado final : public ClienteAudio {
 public:
  ClienteSimulado(std::shared_ptr<Estado> estado, std::shared_ptr<Relogio> relogio, std::optional<uint32_t> pid,
                  std::string saida)
      : estado_(std::move(estado)), relogio_(std::move(relogio)), pid_(pid), saida_(std::move(saida)) {
    std::lock_guard g(estado_->trava);
    // Remembers the generation it was born in; invalidar_clientes raises the shared one, and
    // verificar then sees the difference.
    geracao_ = estado_->geracao;
    ++estado_->abertos;
  }
  ~ClienteSimulado() override {
    // Must come before the guard below, because parar locks the same mutex itself.
    parar();
    std::lock_guard g(estado_->trava);
    --estado_->abertos;
  }

  ResultadoCaptura<FormatoAudio> formato_mix() override {
    std::lock_guard g(estado_->trava);
    if (auto e = verificar(EtapaCaptura::formato_mix)) return std::unexpected(*e);
    if (pid_) return std::unexpected(ErroCaptura::nao_suportado);  // process loopback has no mix format
    auto s = estado_->saidas.find(saida_);
    if (s == estado_->saidas.end()) return std::unexpected(ErroCaptura::dispositivo_invalidado);
    return s->second.formato;
  }

  ResultadoCaptura<void> inicializar(const FormatoAudio& formato, bool) override {
    std::lock_guard g(estado_->trava);
    if (auto e = verificar(EtapaCaptura::inicializar)) return std::unexpected(*e);
    // A client is initialized once. A zero rate is refused because escrever_seno divides by it,
    // and a zero block alignment because packets would have no bytes.
    if (inicializado_ || formato.amostras_por_segundo == 0 || formato.alinhamento_bloco == 0)
      return std::unexpected(ErroCaptura::nao_suportado);
    formato_ = formato;
    inicializado_ = true;
    return {};
  }

  ResultadoCaptura<void> iniciar() override {
    std::lock_guard g(estado_->trava);
    if (auto e = verificar(EtapaCaptura::iniciar)) return std::unexpected(*e);
    if (!inicializado_ || rodando_) return std::unexpected(ErroCaptura::outro);
    rodando_ = true;
    ++estado_->rodando;
    // Frames owed are counted from this moment, by the clock this client was given.
    inicio_ = em_nanos(relogio_->monotonico());
    return {};
  }

  // Converts the time since iniciar into frames owed and offers one 10 ms packet at a time. At
  // 48000 Hz a packet is 480 frames: after 25 ms 1200 are owed, so two packets can be read and
  // released, and the remaining 240 give 0 until more time passes. A clock that went backwards
  // counts as no time elapsed.
  ResultadoCaptura<uint32_t> tamanho_proximo_pacote() override {
    std::lock_guard g(estado_->trava);
    if (auto e = verificar(EtapaCaptura::pacote)) return std::unexpected(*e);
    if (!rodando_) return std::unexpected(ErroCaptura::outro);
    const uint64_t taxa = formato_.amostras_por_segundo;
    const uint64_t devidos = static_cast<uint64_t>(std::max<int64_t>(em_nanos(relogio_->monotonico()) - inicio_, 0)) *
                             taxa / nanos_por_segundo;
    const uint64_t buffer = taxa / 5, pacote = std::max<uint64_t>(taxa / 100, 1);
    // Skips the oldest frames so that at most 200 ms wait. At 48000 Hz, one second without reading
    // owes 48000 frames; the position jumps from 0 to 38400, leaving 9600.
    if (devidos > lidos_ + buffer) lidos_ = devidos - buffer;  // the 200 ms buffer overflowed
    if (sinal().tipo == SinalSimulado::Tipo::nenhum) {
      // Moving the position along with the clock keeps a signal that starts later from arriving
      // with a backlog for the quiet time.
      lidos_ = devidos;  // nothing is playing: nothing arrives
      return 0u;
    }
    return devidos - lidos_ >= pacote ? static_cast<uint32_t>(pacote) : 0u;
  }

  // Builds the packet at the current position without advancing it, so calling again before
  // liberar_pacote produces the same stretch of signal. It does not check that a packet is due;
  // tamanho_proximo_pacote tells that.
  ResultadoCaptura<PacoteAudio> obter_pacote() override {
    std::lock_guard g(estado_->trava);
    if (auto e = verificar(EtapaCaptura::pacote)) return std::unexpected(*e);
    if (!rodando_) return std::unexpected(ErroCaptura::outro);
    const uint32_t quadros = std::max<uint32_t>(formato_.amostras_por_segundo / 100, 1);
    const SinalSimulado s = sinal();
    // The zeros are what silence, and sample sizes the sine does not support, are left with. The
    // returned span points into this buffer, so it holds only until the next obter_pacote or the
    // end of the client.
    dados_.assign(static_cast<std::size_t>(quadros) * formato_.alinhamento_bloco, 0);
    if (s.tipo == SinalSimulado::Tipo::seno) escrever_seno(s, quadros);
    PacoteAudio p;
    p.quadros = quadros;
    p.silencioso = s.tipo == SinalSimulado::Tipo::silencio;
    p.dados = std::span<const uint8_t>(dados_);
    // One byte short is enough to make the data smaller than quadros times the block alignment,
    // while the frame count still claims a full packet.
    if (estado_->truncar && !dados_.empty()) p.dados = p.dados.first(dados_.size() - 1);
    return p;
  }

  ResultadoCaptura<void> liberar_pacote(uint32_t quadros) override {
    std::lock_guard g(estado_->trava);
    if (auto e = verificar(EtapaCaptura::pacote)) return std::unexpected(*e);
    // Advances by what the caller says it consumed; the number is not compared with the packet
    // handed out.
    lidos_ += quadros;
    return {};
  }

  // Works on an invalidated client too, since it skips verificar; otherwise the count of running
  // clients would never come down. A second call does nothing.
  void parar() override {
    std::lock_guard g(estado_->trava);
    if (!rodando_) return;
    rodando_ = false;
    --estado_->rodando;
  }

 private:
  // Call with the mutex held. Invalidation is tested first, so a dead client reports it even when
  // the same step is also set to fail.
  std::optional<ErroCaptura> verificar(EtapaCaptura etapa) const {
    if (geracao_ != estado_->geracao) return ErroCaptura::dispositivo_invalidado;
    if (estado_->falha(etapa)) return ErroCaptura::outro;
    return std::nullopt;
  }

  // Call with the mutex held. A process or output no longer listed yields the default signal,
  // nenhum, so its client goes quiet instead of failing.
  SinalSimulado sinal() const {
    if (pid_) {
      for (const auto& p : estado_->processos)
        if (p.pid == *pid_) return p.sinal;
      return {};
    }
    auto s = estado_->saidas.find(saida_);
    return s == estado_->saidas.end() ? SinalSimulado{} : s->second.sinal;
  }

  // Every channel carries the same sine; 32-bit floats or 16-bit integers,
  // other sample sizes stay zero.
  void escrever_seno(const SinalSimulado& s, uint32_t quadros) {
    const unsigned bytes = formato_.bits_por_amostra / 8u;
    if (bytes != 2 && bytes != 4) return;
    for (uint32_t q = 0; q < quadros; ++q) {
      // Time comes from the absolute frame position, not from the packet's start, so the wave
      // continues without a jump from one packet to the next.
      const double t = static_cast<double>(lidos_ + q) / formato_.amostras_por_segundo;
      const double v = s.amplitude * std::sin(2 * std::numbers::pi * s.frequencia * t);
      for (unsigned c = 0; c < formato_.canais; ++c) {
        const std::size_t pos = static_cast<std::size_t>(q) * formato_.alinhamento_bloco + c * bytes;
        // The format is taken as given, so the channels may need more bytes than the block
        // alignment provides; this keeps the last frames from writing past the buffer. In 16-bit
        // stereo with alignment 4, frame 10 puts channel 1 at byte 42.
        if (pos + bytes > dados_.size()) break;
        if (bytes == 4) {
          const float f = static_cast<float>(v);
          std::memcpy(&dados_[pos], &f, 4);
        } else {
          // The upper limit is one step below full scale because 1.0 times 32768 does not fit in
          // an int16_t. So 1.0 gives 32767, 0.5 gives 16384 and -1.0 gives -32768.
          const auto i = numeros::arredondar_para<int16_t>(std::clamp(v, -1.0, 32767.0 / 32768) * 32768);
          std::memcpy(&dados_[pos], &i, 2);
        }
      }
    }
  }

  std::shared_ptr<Estado> estado_;
  std::shared_ptr<Relogio> relogio_;
  std::optional<uint32_t> pid_;
  std::string saida_;
  uint64_t geracao_ = 0;
  FormatoAudio formato_;
  bool inicializado_ = false, rodando_ = false;
  int64_t inicio_ = 0;
  uint64_t lidos_ = 0;  // frames handed out since the start
  std::vector<uint8_t> dados_;
};

std::expected<SinalSimulado, std::string> ler_sinal(const nlohmann::json& j, const std::string& onde) {
  SinalSimulado s;
  const std::string erro = "\"" + onde +
                           ".sinal\" deve ser {\"tipo\": \"seno\", \"silencio\" ou \"nenhum\", "
                           "\"frequencia\": número, \"amplitude\": número}.";
  if (!j.is_object()) return std::unexpected(erro);
  // A description without a type means a sine, unlike a default SinalSimulado, which plays
  // nothing: an empty object gives 440 Hz at half scale.
  const auto tipo = j.value("tipo", std::string("seno"));
  if (tipo == "seno")
    s.tipo = SinalSimulado::Tipo::seno;
  else if (tipo == "silencio")
    s.tipo = SinalSimulado::Tipo::silencio;
  else if (tipo == "nenhum")
    s.tipo = SinalSimulado::Tipo::nenhum;
  else
    return std::unexpected(erro);
  for (auto [chave, campo] : {std::pair{"frequencia", &s.frequencia}, std::pair{"amplitude", &s.amplitude}}) {
    if (auto v = j.find(chave); v != j.end()) {
      if (!v->is_number()) return std::unexpected(erro);
      *campo = v->get<double>();
    }
  }
  return s;
}

// A missing key succeeds and leaves the destination at its default. Negative numbers, fractions
// and values too large for the type fail rather than wrap: 4294967296 is refused for a 32-bit pid.
// JSON built in code from a signed int is refused too, as the library does not store it as
// unsigned.
template <typename I>
bool ler_inteiro(const nlohmann::json& j, const char* chave, I& destino) {
  auto v = j.find(chave);
  if (v == j.end()) return true;
  if (!v->is_number_unsigned() || v->get<uint64_t>() > std::numeric_limits<I>::max()) return false;
  destino = static_cast<I>(v->get<uint64_t>());
  return true;
}

std::expected<FormatoAudio, std::string> ler_formato(const nlohmann::json& j, const std::string& onde) {
  FormatoAudio f;
  if (j.is_object() && ler_inteiro(j, "etiqueta", f.etiqueta) && ler_inteiro(j, "canais", f.canais) &&
      ler_inteiro(j, "taxa", f.amostras_por_segundo) && ler_inteiro(j, "alinhamento", f.alinhamento_bloco) &&
      ler_inteiro(j, "bits", f.bits_por_amostra))
    return f;
  return std::unexpected("\"" + onde +
                         ".formato\" deve ser um objeto de inteiros sem sinal "
                         "(etiqueta, canais, taxa, alinhamento, bits).");
}

}  // namespace

CapturaSimulada::CapturaSimulada(std::shared_ptr<Relogio> relogio)
    : CapturaSimulada(std::make_shared<Estado>(), std::move(relogio)) {}

CapturaSimulada::CapturaSimulada(std::shared_ptr<Estado> estado, std::shared_ptr<Relogio> relogio)
    : estado_(std::move(estado)), relogio_(std::move(relogio)) {}

std::shared_ptr<CapturaSimulada> CapturaSimulada::com_relogio(std::shared_ptr<Relogio> relogio) const {
  // Uses new because make_shared cannot reach the private constructor. Sharing estado_ means
  // failures and counters are common to both objects; only the clock differs.
  return std::shared_ptr<CapturaSimulada>(new CapturaSimulada(estado_, std::move(relogio)));
}

// Parses into local variables first and touches the shared state only at the end, so a description
// with an error changes nothing. Outputs are merged by id, while a process list replaces the old
// one whole.
std::expected<void, std::string> CapturaSimulada::carregar(const nlohmann::json& d) {
  if (!d.is_object()) return std::unexpected("\"captura\" deve ser um objeto.");
  std::map<std::string, SaidaSimulada> saidas;
  if (auto s = d.find("saidas"); s != d.end()) {
    if (!s->is_object()) return std::unexpected("\"captura.saidas\" deve ser um objeto de dispositivos.");
    for (const auto& [id, desc] : s->items()) {
      const std::string onde = "captura.saidas." + id;
      if (!desc.is_object()) return std::unexpected("\"" + onde + "\" deve ser um objeto.");
      SaidaSimulada saida;
      if (auto f = desc.find("formato"); f != desc.end()) {
        auto r = ler_formato(*f, onde);
        if (!r) return std::unexpected(r.error());
        saida.formato = *r;
      }
      if (auto g = desc.find("sinal"); g != desc.end()) {
        auto r = ler_sinal(*g, onde);
        if (!r) return std::unexpected(r.error());
        saida.sinal = *r;
      }
      saidas[id] = saida;
    }
  }
  std::optional<std::vector<ProcessoSimulado>> processos;
  if (auto p = d.find("processos"); p != d.end()) {
    if (!p->is_array()) return std::unexpected("\"captura.processos\" deve ser uma lista.");
    processos.emplace();
    for (const auto& item : *p) {
      ProcessoSimulado ps;
      const std::string onde = "captura.processos";
      // The test for the key has to precede item["exe"]: on a const object, the library requires
      // that key to exist.
      if (!item.is_object() || !ler_inteiro(item, "pid", ps.pid) || !ler_inteiro(item, "pai", ps.pai) ||
          !item.contains("exe") || !item["exe"].is_string())
        return std::unexpected("Cada item de \"captura.processos\" deve ter pid, pai (inteiros) e exe (texto).");
      ps.exe = item["exe"].get<std::string>();
      if (auto g = item.find("sinal"); g != item.end()) {
        auto r = ler_sinal(*g, onde);
        if (!r) return std::unexpected(r.error());
        ps.sinal = *r;
      }
      processos->push_back(std::move(ps));
    }
  }
  // The outer optional says whether the key was present, the inner one holds its value. A missing
  // key keeps the current default, null removes it and a text replaces it.
  std::optional<std::optional<std::string>> padrao;
  if (auto p = d.find("saida_padrao"); p != d.end()) {
    if (p->is_null())
      padrao.emplace();
    else if (p->is_string())
      padrao.emplace(p->get<std::string>());
    else
      return std::unexpected("\"captura.saida_padrao\" deve ser um texto ou null.");
  }
  std::lock_guard g(estado_->trava);
  for (auto& [id, s] : saidas) estado_->saidas[id] = s;
  if (processos) estado_->processos = std::move(*processos);
  if (padrao) estado_->padrao = *padrao;
  return {};
}

void CapturaSimulada::definir_saida(const std::string& id, SaidaSimulada saida) {
  std::lock_guard g(estado_->trava);
  estado_->saidas[id] = saida;
}

void CapturaSimulada::definir_saida_padrao(std::optional<std::string> id) {
  std::lock_guard g(estado_->trava);
  estado_->padrao = std::move(id);
}

void CapturaSimulada::definir_processos(std::vector<ProcessoSimulado> processos) {
  std::lock_guard g(estado_->trava);
  estado_->processos = std::move(processos);
}

void CapturaSimulada::definir_sinal_saida(const std::string& id, SinalSimulado sinal) {
  std::lock_guard g(estado_->trava);
  // Creates the output with a default format if the id is unknown, whereas definir_sinal_processo
  // ignores an unknown pid.
  estado_->saidas[id].sinal = sinal;
}

void CapturaSimulada::definir_sinal_processo(uint32_t pid, SinalSimulado sinal) {
  std::lock_guard g(estado_->trava);
  for (auto& p : estado_->processos)
    if (p.pid == pid) p.sinal = sinal;
}

void CapturaSimulada::falhar(EtapaCaptura etapa, bool falha) {
  std::lock_guard g(estado_->trava);
  if (falha)
    estado_->falhas.insert(etapa);
  else
    estado_->falhas.erase(etapa);
}

void CapturaSimulada::truncar_pacotes(bool v) {
  std::lock_guard g(estado_->trava);
  estado_->truncar = v;
}

void CapturaSimulada::invalidar_clientes() {
  std::lock_guard g(estado_->trava);
  // Clients opened after this take the new number and work normally. The dead ones stay in the
  // count of open clients until they are destroyed.
  ++estado_->geracao;
}

int CapturaSimulada::clientes_abertos() const {
  std::lock_guard g(estado_->trava);
  return estado_->abertos;
}

int CapturaSimulada::clientes_rodando() const {
  std::lock_guard g(estado_->trava);
  return estado_->rodando;
}

std::vector<std::string> CapturaSimulada::ativacoes() const {
  std::lock_guard g(estado_->trava);
  return estado_->ativacoes;
}

std::optional<std::string> CapturaSimulada::saida_padrao() {
  std::lock_guard g(estado_->trava);
  // The caller gets the same empty result for this failure as for a machine with no default
  // output.
  if (estado_->falha(EtapaCaptura::saida_padrao)) return std::nullopt;
  return estado_->padrao;
}

std::optional<std::vector<ProcessoAudio>> CapturaSimulada::processos() {
  std::lock_guard g(estado_->trava);
  if (estado_->falha(EtapaCaptura::processos)) return std::nullopt;
  std::vector<ProcessoAudio> r;
  for (const auto& p : estado_->processos) r.push_back({p.pid, p.pai, p.exe});
  return r;
}

ResultadoCaptura<std::unique_ptr<ClienteAudio>> CapturaSimulada::ativar_processo(uint32_t pid) {
  {
    // The guard ends before the client is made, because its constructor locks the same mutex and
    // would deadlock.
    std::lock_guard g(estado_->trava);
    if (estado_->falha(EtapaCaptura::ativar_processo)) return std::unexpected(ErroCaptura::outro);
    bool existe = false;
    for (const auto& p : estado_->processos) existe = existe || p.pid == pid;
    if (!existe) return std::unexpected(ErroCaptura::outro);
    estado_->ativacoes.push_back("processo:" + std::to_string(pid));
  }
  return std::make_unique<ClienteSimulado>(estado_, relogio_, pid, std::string());
}

ResultadoCaptura<std::unique_ptr<ClienteAudio>> CapturaSimulada::ativar_saida(const std::string& id) {
  {
    std::lock_guard g(estado_->trava);
    if (estado_->falha(EtapaCaptura::ativar_saida)) return std::unexpected(ErroCaptura::outro);
    // An unknown output is reported as an invalidated device, while an unknown process gives the
    // general error.
    if (!estado_->saidas.contains(id)) return std::unexpected(ErroCaptura::dispositivo_invalidado);
    estado_->ativacoes.push_back("saida:" + id);
  }
  return std::make_unique<ClienteSimulado>(estado_, relogio_, std::nullopt, id);
}

}  // namespace plataforma::simulada
