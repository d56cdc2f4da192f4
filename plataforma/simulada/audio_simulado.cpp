/*
 * Simulates an audio system whose devices, sessions and defaults a test sets directly.
 * AudioSimulado hands out an enumerator or a policy object; from the enumerator the path runs
 * through device, session manager, session list and session to the volume, meter and state
 * interfaces. These wrappers hold shared pointers to the same device and session records the test
 * edits, so a change on either side is seen at once by the other. Lists of devices and sessions,
 * though, are fixed when they are made. Removed devices are flagged as well as dropped, which
 * makes wrappers already handed out start to fail.
 */
#include "plataforma/simulada/audio_simulado.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "nucleo/comum/utf.h"

namespace plataforma::simulada {

struct AudioSimulado::Estado {
  std::vector<std::shared_ptr<DispositivoSimulado>> dispositivos;
  // Holds ids, not devices, so a default can name a device that is missing or inactive; the
  // enumerator's padrao checks that when asked.
  std::map<std::pair<int, int>, std::string> padroes;  // (fluxo, papel) -> id
  int64_t enumeracoes = 0;
  int64_t ativacoes = 0;
  int64_t consultas_padrao = 0;
  int falhas_enumeracao = 0;
  Hresult falha_enumeracao = audclnt_e_device_invalidated;
  // Plain pointer to read the owner's failure switches; the AudioSimulado must outlive the use of
  // its enumerators and policy objects.
  AudioSimulado* dono = nullptr;

  std::shared_ptr<DispositivoSimulado> achar(const std::u16string& id) const {
    // Ids are stored in UTF-8 while the interfaces speak UTF-16, so the id is converted once
    // before the search.
    const auto u = utf::de_utf16(id);
    for (const auto& d : dispositivos)
      if (d->id == u && !d->removido) return d;
    return nullptr;
  }
};

namespace {

using EstadoPtr = std::shared_ptr<AudioSimulado::Estado>;
using DispPtr = std::shared_ptr<DispositivoSimulado>;
using SessaoPtr = std::shared_ptr<SessaoAudioSimulada>;

template <typename T>
ResultadoAudio<T> falha() {
  return std::unexpected(e_falha);
}

class VolumeEndpointSim final : public VolumeEndpoint {
 public:
  explicit VolumeEndpointSim(DispPtr d) : d_(std::move(d)) {}
  ResultadoAudio<float> escalar() override {
    if (ruim()) return falha<float>();
    return d_->escalar;
  }
  ResultadoAudio<void> definir_escalar(float x) override {
    // Written as a negated range so that NaN, which fails both comparisons, is refused too.
    if (ruim() || !(x >= 0.0f && x <= 1.0f)) return falha<void>();
    d_->escalar = x;
    // A level in dB fixed by the test no longer fits the new scalar; from here nivel_db computes
    // it.
    d_->db.reset();
    return {};
  }
  ResultadoAudio<float> nivel_db() override {
    if (ruim()) return falha<float>();
    // A fixed level wins over the computed one. Otherwise 0.5 gives about -6 dB, 0.1 gives -20,
    // and 0.00001 would give -100 but is held at -96.
    if (d_->db) return *d_->db;
    // A plain logarithmic taper, bounded as the endpoints' range is.
    return d_->escalar <= 0.0f ? -96.0f : std::max(-96.0f, 20.0f * std::log10(d_->escalar));
  }
  ResultadoAudio<bool> mudo() override {
    if (ruim()) return falha<bool>();
    return d_->mudo;
  }
  ResultadoAudio<void> definir_mudo(bool m) override {
    if (ruim()) return falha<void>();
    d_->mudo = m;
    return {};
  }

 private:
  // Covers a device removed after this object was handed out, and one told to fail its calls.
  bool ruim() const { return d_->removido || d_->falha_chamadas; }
  DispPtr d_;
};

class MedidorEndpointSim final : public Medidor {
 public:
  explicit MedidorEndpointSim(DispPtr d) : d_(std::move(d)) {}
  ResultadoAudio<float> pico() override {
    if (d_->removido || d_->falha_chamadas) return falha<float>();
    return d_->pico;
  }

 private:
  DispPtr d_;
};

// One object serves the three interfaces of a session. Once the session has ended, volume, mute
// and peak calls fail, while estado and processo still answer unless their own failure switch is
// set.
class VolumeSessaoSim final : public VolumeSimples, public Medidor, public ControleSessao {
 public:
  explicit VolumeSessaoSim(SessaoPtr s) : s_(std::move(s)) {}
  ResultadoAudio<float> volume() override {
    if (s_->encerrada) return falha<float>();
    return s_->volume;
  }
  ResultadoAudio<void> definir_volume(float x) override {
    if (s_->encerrada || !(x >= 0.0f && x <= 1.0f)) return falha<void>();
    s_->volume = x;
    return {};
  }
  ResultadoAudio<bool> mudo() override {
    if (s_->encerrada) return falha<bool>();
    return s_->mudo;
  }
  ResultadoAudio<void> definir_mudo(bool m) override {
    if (s_->encerrada) return falha<void>();
    s_->mudo = m;
    return {};
  }
  ResultadoAudio<float> pico() override {
    if (s_->encerrada) return falha<float>();
    // Each pending read uses up one: with picos_pendentes at 2, two calls return e_pendente and
    // the third returns the peak. An ended session fails earlier and uses up none.
    if (s_->picos_pendentes > 0) {
      --s_->picos_pendentes;
      return std::unexpected(e_pendente);
    }
    return s_->pico;
  }
  ResultadoAudio<int> estado() override {
    if (s_->falha_estado) return falha<int>();
    // The ended flag overrides the stored state, whatever the test left in it.
    return s_->encerrada ? sessao_expirada : s_->estado;
  }
  ResultadoAudio<uint32_t> processo() override {
    if (s_->falha_processo) return falha<uint32_t>();
    return s_->pid;
  }

 private:
  SessaoPtr s_;
};

class SessaoAudioSim final : public SessaoAudio {
 public:
  explicit SessaoAudioSim(SessaoPtr s) : s_(std::move(s)), v_(std::make_shared<VolumeSessaoSim>(s_)) {}
  std::shared_ptr<ControleSessao> controle() override {
    // Null stands for an interface the session does not offer. The pointer shares ownership with
    // v_, so it stays valid after this wrapper is gone.
    return s_->tem_controle ? std::shared_ptr<ControleSessao>(v_, v_.get()) : nullptr;
  }
  std::shared_ptr<VolumeSimples> volume_simples() override {
    return s_->tem_volume ? std::shared_ptr<VolumeSimples>(v_, v_.get()) : nullptr;
  }
  std::shared_ptr<Medidor> medidor() override {
    return s_->tem_medidor ? std::shared_ptr<Medidor>(v_, v_.get()) : nullptr;
  }

 private:
  // Must stay declared before v_: members are built in this order, and v_ is made from s_ after
  // the constructor's argument has been moved away.
  SessaoPtr s_;
  std::shared_ptr<VolumeSessaoSim> v_;
};

// Works on the list taken by enumerar: later sessions do not appear, and one that ends keeps its
// index but its volume calls fail.
class EnumeradorSessoesSim final : public EnumeradorSessoes {
 public:
  explicit EnumeradorSessoesSim(std::vector<SessaoPtr> s) : sessoes_(std::move(s)) {}
  ResultadoAudio<int> contagem() override { return static_cast<int>(sessoes_.size()); }
  ResultadoAudio<std::shared_ptr<SessaoAudio>> sessao(int i) override {
    // The negative test comes first, as the cast would turn -1 into a huge index.
    if (i < 0 || static_cast<std::size_t>(i) >= sessoes_.size()) return falha<std::shared_ptr<SessaoAudio>>();
    return std::make_shared<SessaoAudioSim>(sessoes_[static_cast<std::size_t>(i)]);
  }

 private:
  std::vector<SessaoPtr> sessoes_;
};

class GerenciadorSessoesSim final : public GerenciadorSessoes {
 public:
  GerenciadorSessoesSim(EstadoPtr e, DispPtr d) : e_(std::move(e)), d_(std::move(d)) {}
  ResultadoAudio<std::shared_ptr<EnumeradorSessoes>> enumerar() override {
    // Counted before the checks, so failed attempts are included.
    ++e_->enumeracoes;
    // Tested before the forced failures, so a removed device does not use one up. That count is
    // shared by all devices, not kept per device.
    if (d_->removido) return std::unexpected(audclnt_e_device_invalidated);
    if (e_->falhas_enumeracao > 0) {
      --e_->falhas_enumeracao;
      return std::unexpected(e_->falha_enumeracao);
    }
    std::vector<SessaoPtr> vivas;
    // A session is left out only when it has ended and its stored state is also sessao_expirada.
    // With the flag alone it is still listed and reports itself expired.
    for (const auto& s : d_->sessoes)
      if (!(s->encerrada && s->estado == sessao_expirada)) vivas.push_back(s);
    return std::make_shared<EnumeradorSessoesSim>(std::move(vivas));
  }

 private:
  EstadoPtr e_;
  DispPtr d_;
};

class DispositivoSim final : public Dispositivo {
 public:
  DispositivoSim(EstadoPtr e, DispPtr d) : e_(std::move(e)), d_(std::move(d)) {}
  ResultadoAudio<std::u16string> id() override {
    // Removal is not checked here: a removed device still tells its id, though its name and
    // activations fail.
    if (d_->falha_id) return falha<std::u16string>();
    return utf::para_utf16(d_->id);
  }
  ResultadoAudio<std::u16string> nome_amigavel() override {
    if (!d_->nome || d_->removido) return falha<std::u16string>();
    return utf::para_utf16(*d_->nome);
  }
  ResultadoAudio<std::shared_ptr<VolumeEndpoint>> ativar_volume() override {
    // Counts attempts, refused ones too, in one total for volume, meter and sessions.
    ++e_->ativacoes;
    if (d_->falha_ativar_volume || d_->removido) return falha<std::shared_ptr<VolumeEndpoint>>();
    return std::make_shared<VolumeEndpointSim>(d_);
  }
  ResultadoAudio<std::shared_ptr<Medidor>> ativar_medidor() override {
    ++e_->ativacoes;
    if (d_->falha_ativar_medidor || d_->removido) return falha<std::shared_ptr<Medidor>>();
    return std::make_shared<MedidorEndpointSim>(d_);
  }
  ResultadoAudio<std::shared_ptr<GerenciadorSessoes>> ativar_sessoes() override {
    ++e_->ativacoes;
    // Sessions exist only on output devices; for another flow the activation fails whatever the
    // switches say.
    if (d_->falha_ativar_sessoes || d_->removido || d_->fluxo != Fluxo::saida)
      return falha<std::shared_ptr<GerenciadorSessoes>>();
    return std::make_shared<GerenciadorSessoesSim>(e_, d_);
  }

 private:
  EstadoPtr e_;
  DispPtr d_;
};

class ColecaoSim final : public ColecaoDispositivos {
 public:
  ColecaoSim(EstadoPtr e, std::vector<DispPtr> d) : e_(std::move(e)), d_(std::move(d)) {}
  ResultadoAudio<int> contagem() override { return static_cast<int>(d_.size()); }
  ResultadoAudio<std::shared_ptr<Dispositivo>> item(int i) override {
    if (i < 0 || static_cast<std::size_t>(i) >= d_.size()) return falha<std::shared_ptr<Dispositivo>>();
    return std::make_shared<DispositivoSim>(e_, d_[static_cast<std::size_t>(i)]);
  }

 private:
  EstadoPtr e_;
  std::vector<DispPtr> d_;
};

class EnumeradorSim final : public EnumeradorDispositivos {
 public:
  explicit EnumeradorSim(EstadoPtr e) : e_(std::move(e)) {}
  ResultadoAudio<std::shared_ptr<Dispositivo>> padrao(Fluxo f, Papel p) override {
    // Counted even when no default is found.
    ++e_->consultas_padrao;
    auto it = e_->padroes.find({static_cast<int>(f), static_cast<int>(p)});
    if (it == e_->padroes.end()) return falha<std::shared_ptr<Dispositivo>>();
    auto d = e_->achar(utf::para_utf16(it->second));
    // The map entry is left alone, so the same default works again once the device is active.
    if (!d || !d->ativo) return falha<std::shared_ptr<Dispositivo>>();
    return std::make_shared<DispositivoSim>(e_, d);
  }
  ResultadoAudio<std::shared_ptr<ColecaoDispositivos>> ativos(Fluxo f) override {
    // Read from the owner at each call, so the switch also affects enumerators made earlier.
    if (e_->dono->falha_listar) return falha<std::shared_ptr<ColecaoDispositivos>>();
    std::vector<DispPtr> l;
    for (const auto& d : e_->dispositivos)
      if (d->fluxo == f && d->ativo && !d->removido) l.push_back(d);
    return std::make_shared<ColecaoSim>(e_, std::move(l));
  }

 private:
  EstadoPtr e_;
};

class PolicySim final : public PolicyConfig {
 public:
  explicit PolicySim(EstadoPtr e) : e_(std::move(e)) {}
  ResultadoAudio<ValorPropriedade> ler_propriedade(const std::u16string& id, const ChavePropriedade& c) override {
    auto d = e_->achar(id);
    if (!d || !ouvir(c)) return falha<ValorPropriedade>();
    // 0xFFFF is the 16-bit form of VARIANT_TRUE (-1); definir_propriedade takes any non-zero value
    // as true.
    return ValorPropriedade{vt_bool, d->ouvir ? 0xFFFF : 0};
  }
  ResultadoAudio<void> definir_propriedade(const std::u16string& id, const ChavePropriedade& c,
                                           const ValorPropriedade& v) override {
    auto d = e_->achar(id);
    // recusa_ouvir makes the write fail, while ignora_ouvir below reports success and changes
    // nothing, which only a read back reveals.
    if (!d || !ouvir(c) || v.tipo != vt_bool || d->recusa_ouvir) return falha<void>();
    if (!d->ignora_ouvir) d->ouvir = v.valor != 0;
    return {};
  }
  ResultadoAudio<void> definir_padrao(const std::u16string& id, Papel p) override {
    auto d = e_->achar(id);
    // The switch is per role, with the role's number as index, so one role can fail while the
    // others succeed.
    if (!d || e_->dono->falha_definir_padrao[static_cast<std::size_t>(p)]) return falha<void>();
    // The flow comes from the device itself, since the call names only an id and a role.
    e_->padroes[{static_cast<int>(d->fluxo), static_cast<int>(p)}] = d->id;
    return {};
  }

 private:
  static bool ouvir(const ChavePropriedade& c) {
    // The one property simulated; reading or writing another key fails.
    return c.id == 1 && c.formato == "{24DBB0FC-9311-4B3D-9CF0-18FF155639D4}";
  }
  EstadoPtr e_;
};

}  // namespace

AudioSimulado::AudioSimulado() : estado_(std::make_shared<Estado>()) { estado_->dono = this; }

ResultadoAudio<std::shared_ptr<EnumeradorDispositivos>> AudioSimulado::criar_enumerador() {
  if (falha_criar_enumerador) return falha<std::shared_ptr<EnumeradorDispositivos>>();
  return std::make_shared<EnumeradorSim>(estado_);
}

ResultadoAudio<std::shared_ptr<PolicyConfig>> AudioSimulado::criar_policy_config() {
  if (falha_criar_policy) return falha<std::shared_ptr<PolicyConfig>>();
  return std::make_shared<PolicySim>(estado_);
}

// A known id has its flow and name updated and keeps its sessions and volume. Devices live on the
// heap, so the returned reference survives growth of the list. After a removal the same id makes a
// new record, and old wrappers stay with the removed one.
DispositivoSimulado& AudioSimulado::adicionar(Fluxo fluxo, const std::string& id, std::optional<std::string> nome) {
  if (auto* d = dispositivo(id)) {
    d->fluxo = fluxo;
    d->nome = std::move(nome);
    return *d;
  }
  auto d = std::make_shared<DispositivoSimulado>();
  d->fluxo = fluxo;
  d->id = id;
  d->nome = std::move(nome);
  estado_->dispositivos.push_back(d);
  return *d;
}

DispositivoSimulado* AudioSimulado::dispositivo(const std::string& id) {
  for (const auto& d : estado_->dispositivos)
    if (d->id == id && !d->removido) return d.get();
  return nullptr;
}

// The flag is set before the erase because wrappers may still own the record and must see it as
// gone. Defaults naming the id are dropped as well, so adding the device again does not make it
// the default.
void AudioSimulado::remover(const std::string& id) {
  auto& l = estado_->dispositivos;
  for (auto it = l.begin(); it != l.end();) {
    if ((*it)->id == id) {
      (*it)->removido = true;
      it = l.erase(it);
    } else {
      ++it;
    }
  }
  std::erase_if(estado_->padroes, [&](const auto& p) { return p.second == id; });
}

SessaoAudioSimulada& AudioSimulado::adicionar_sessao(const std::string& id_saida, uint32_t pid, int estado) {
  auto* d = dispositivo(id_saida);
  // An unknown id gets an output device made for it; an existing device is used whatever its flow.
  if (!d) d = &adicionar(Fluxo::saida, id_saida);
  auto s = std::make_shared<SessaoAudioSimulada>();
  s->pid = pid;
  s->estado = estado;
  d->sessoes.push_back(s);
  return *s;
}

void AudioSimulado::definir_padrao(Fluxo fluxo, Papel papel, const std::string& id) {
  // The id is not checked, so a default may be set before its device is added.
  estado_->padroes[{static_cast<int>(fluxo), static_cast<int>(papel)}] = id;
}

void AudioSimulado::definir_padrao(Fluxo fluxo, const std::string& id) {
  for (auto p : {Papel::console, Papel::multimidia, Papel::comunicacoes}) definir_padrao(fluxo, p, id);
}

// Returns the stored id even where the enumerator's padrao would fail because the device is
// missing or inactive.
std::optional<std::string> AudioSimulado::padrao(Fluxo fluxo, Papel papel) const {
  auto it = estado_->padroes.find({static_cast<int>(fluxo), static_cast<int>(papel)});
  if (it == estado_->padroes.end()) return std::nullopt;
  return it->second;
}

void AudioSimulado::limpar() {
  // Flags every device before the list lets go of them, for the wrappers still held. Counters and
  // forced failures are not reset.
  for (const auto& d : estado_->dispositivos) d->removido = true;
  estado_->dispositivos.clear();
  estado_->padroes.clear();
}

void AudioSimulado::falhar_proximas_enumeracoes(int vezes, Hresult h) {
  // Replaces what was left of an earlier count instead of adding to it; 0 ends the failures.
  estado_->falhas_enumeracao = vezes;
  estado_->falha_enumeracao = h;
}

int64_t AudioSimulado::enumeracoes_sessoes() const { return estado_->enumeracoes; }
int64_t AudioSimulado::ativacoes() const { return estado_->ativacoes; }
int64_t AudioSimulado::padroes_consultados() const { return estado_->consultas_padrao; }

}  // namespace plataforma::simulada
