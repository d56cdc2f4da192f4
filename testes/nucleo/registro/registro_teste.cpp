/*
 * Exercises the registry reading helpers and the check that warns when Equalizer APO is registered
 * but not installed on the default output device. A fixture builds a simulated machine with one
 * speaker, and tests write registry keys into it before asking for the result. The check looks for
 * known APOs among the registered ones, then for their CLSIDs in the device's effect values, and
 * answers with the device name or nothing. Its result goes through a cache kept in the fixture, so
 * calls within one test affect each other unless the cache is cleared.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "nucleo/comum/ids.h"
#include "nucleo/registro/registro.h"
#include "plataforma/simulada/maquina.h"

namespace {

using plataforma::RaizRegistro;
using plataforma::VisaoRegistro;
using plataforma::simulada::Maquina;

constexpr const char* apos = "SOFTWARE\\Classes\\AudioEngine\\AudioProcessingObjects";
constexpr const char* guid = "{3f1c2a10-7b4e-4d2a-9c51-2e8f0a6b7d01}";
// The GUID in this path must match the last part of the device id in SetUp, or installed effects
// would not be found for that device.
constexpr const char* fx =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\MMDevices\\Audio\\Render\\{3f1c2a10-7b4e-4d2a-9c51-2e8f0a6b7d01}"
    "\\FxProperties";

// Members are public because the case lambdas reach them through a Registro&, which protected
// access would not allow from a derived test class.
class Registro : public ::testing::Test {
 public:
  void SetUp() override {
    // The random suffix keeps runs at the same time out of each other's directories.
    raiz_ = std::filesystem::temp_directory_path() / ("pravex-reg-" + ids::hex_aleatorio(6));
    maquina_ = std::make_unique<Maquina>(raiz_);
    ASSERT_TRUE(maquina_->carregar(nlohmann::json::parse(R"json({
      "audio": {"saida": [{"id": "{0.0.0.00000000}.{3f1c2a10-7b4e-4d2a-9c51-2e8f0a6b7d01}", "nome": "Alto-falantes",
                           "padrao": true}]}
    })json")));
    // Taken again on each SetUp, since replacing maquina_ leaves the previous s_ tied to the old
    // machine.
    s_ = maquina_->sistema();
  }
  void TearDown() override { std::filesystem::remove_all(raiz_); }
  plataforma::simulada::RegistroSimulado& reg() { return maquina_->registro(); }
  void registrar_apo(const std::string& clsid, const std::string& nome) {
    reg().definir_texto(RaizRegistro::maquina_local, std::string(apos) + "\\" + clsid, "FriendlyName", nome);
  }
  // Passes the same cache_ every time, so two calls with the default time share one result.
  std::optional<std::string> verificar(uint8_t estado = 2, double agora = 100.0) {
    return registro::dispositivo_sem_eq_apo(s_, estado, cache_, agora);
  }

  std::filesystem::path raiz_;
  std::unique_ptr<Maquina> maquina_;
  plataforma::Sistema s_;
  registro::VerificacaoApo cache_;
};

TEST_F(Registro, AjudantesDeLeitura) {
  reg().definir_texto(RaizRegistro::maquina_local, "SOFTWARE\\X", "", "padrão");
  // Seven bytes make three UTF-16 units, a, b and NUL, with 'c' left over.
  reg().definir(RaizRegistro::maquina_local, "SOFTWARE\\X",
                {"impar", plataforma::reg_binary, {'a', 0, 'b', 0, 0, 0, 'c'}});
  reg().criar_chave(RaizRegistro::maquina_local, "SOFTWARE\\X\\Um");
  reg().criar_chave(RaizRegistro::maquina_local, "SOFTWARE\\X\\Dois");
  // Tres is created after this long name, so its absence from the listing shows that reading stops
  // there instead of skipping one entry.
  reg().criar_chave(RaizRegistro::maquina_local, "SOFTWARE\\X\\" + std::string(512, 'l'));
  reg().criar_chave(RaizRegistro::maquina_local, "SOFTWARE\\X\\Tres");
  // The lower-case path checks that key lookup ignores case.
  auto k = registro::abrir_chave(*s_.registro, RaizRegistro::maquina_local, "software\\x", VisaoRegistro::de64);
  ASSERT_TRUE(k);
  EXPECT_EQ(registro::ler_texto(*k, ""), "padrão");
  // Any type is read as UTF-16; an odd last byte is ignored, NULs at the end go.
  EXPECT_EQ(registro::ler_texto(*k, "impar"), "ab");
  EXPECT_FALSE(registro::ler_texto(*k, "nada"));
  // The listing stops at a name that does not fit.
  EXPECT_EQ(registro::listar_subchaves(*k), (std::vector<std::string>{"Um", "Dois"}));
  EXPECT_FALSE(registro::abrir_chave(*s_.registro, RaizRegistro::maquina_local, "SOFTWARE\\X", VisaoRegistro::de32));
  // The value is deleted through a second handle, and k, opened earlier, must see the change.
  auto w = s_.registro->abrir(RaizRegistro::maquina_local, "SOFTWARE\\X", VisaoRegistro::padrao, true);
  registro::apagar_valor(*w, "impar");
  EXPECT_FALSE(registro::ler_texto(*k, "impar"));
}

TEST_F(Registro, DispositivoSemEqApo) {
  // arranjar prepares a fresh machine. aviso is the device name to show, or empty when there is
  // nothing to warn about.
  struct Caso {
    const char* nome;
    std::function<void(Registro&)> arranjar;
    uint8_t estado;
    std::optional<std::string> aviso;
  };
  const auto instalar = [](Registro& t, const std::string& texto) {
    t.reg().definir_texto(RaizRegistro::maquina_local, fx, "{d04e05a6-594b-4fb6-a80d-01af5eed7d1d},1", texto);
  };
  const Caso casos[] = {
      {"nada registrado", [](Registro&) {}, 2, std::nullopt},
      {"registrado mas nao no dispositivo", [](Registro& t) { t.registrar_apo("{AAA}", "Equalizer APO Pre-Mix"); }, 2,
       "Alto-falantes"},
      {"estado pendente", [](Registro& t) { t.registrar_apo("{AAA}", "Equalizer APO"); }, 255, std::nullopt},
      {"estado ausente", [](Registro& t) { t.registrar_apo("{AAA}", "Equalizer APO"); }, 0, std::nullopt},
      {"estado sem permissao", [](Registro& t) { t.registrar_apo("{AAA}", "Equalizer APO"); }, 1, std::nullopt},
      {"instalado, clsid em maiusculas no valor",
       [&](Registro& t) {
         t.registrar_apo("{AAA}", "Equalizer APO");
         instalar(t, "{AAA}");
       },
       2, std::nullopt},
      {"clsid fixo no dispositivo",
       [&](Registro& t) {
         t.registrar_apo("{AAA}", "Equalizer APO");
         // This CLSID is not registered here, yet on the device it counts as Equalizer APO.
         instalar(t, "{EACD2258-FCAC-4FF4-B36D-419E924A6D79}");
       },
       2, std::nullopt},
      {"reconhecido pela biblioteca",
       [](Registro& t) {
         // {BBB} has no FriendlyName, so the DLL path in its InprocServer32 key is what identifies
         // it.
         t.reg().criar_chave(RaizRegistro::maquina_local, std::string(apos) + "\\{BBB}");
         t.reg().definir_texto(RaizRegistro::maquina_local, "SOFTWARE\\Classes\\CLSID\\{BBB}\\InprocServer32", "",
                               "C:\\Program Files\\EqualizerAPO\\EqualizerAPO.dll");
       },
       2, "Alto-falantes"},
      {"outro apo nao conta", [](Registro& t) { t.registrar_apo("{CCC}", "Dolby"); }, 2, std::nullopt},
      {"dispositivo sem nome",
       [](Registro& t) {
         t.registrar_apo("{AAA}", "Equalizer APO");
         // Without a device name the warning uses a generic text, so it is still given.
         t.maquina_->audio().dispositivo("{0.0.0.00000000}.{3f1c2a10-7b4e-4d2a-9c51-2e8f0a6b7d01}")->nome.reset();
       },
       2, "saída de som atual"},
      {"valor grande demais e ignorado",
       [&](Registro& t) {
         t.registrar_apo("{AAA}", "Equalizer APO");
         // The oversized value must not end the scan: the CLSID written after it still counts,
         // even in lower case.
         t.reg().definir(RaizRegistro::maquina_local, fx,
                         {"grande", plataforma::reg_binary, std::vector<uint8_t>(9000, 'a')});
         instalar(t, "{aaa}");
       },
       2, std::nullopt},
      {"valor binario lido como UTF-8",
       [](Registro& t) {
         t.registrar_apo("{AAA}", "Equalizer APO");
         // The byte 0xff is never valid in UTF-8, but the CLSID after it must still be found. Read
         // as UTF-16, these six bytes would pair into three unrelated units.
         const std::string b = "\xff{AAA}";
         t.reg().definir(RaizRegistro::maquina_local, fx, {"bin", plataforma::reg_binary, {b.begin(), b.end()}});
       },
       2, std::nullopt},
  };
  for (const auto& c : casos) {
    // Rebuilds the machine so that keys from one case do not leak into the next.
    TearDown();
    SetUp();
    // All cases ask at time 100, so without this reset a result from an earlier case would be
    // reused.
    cache_ = {};
    c.arranjar(*this);
    EXPECT_EQ(verificar(c.estado), c.aviso) << c.nome;
    if (c.estado != 2) {
      EXPECT_FALSE(cache_.resultado) << c.nome;  // neither used nor changed
    }
  }
}

// A result obtained at 10.0 is reused at 11.0 and 12.9, and expires at 13.0, when exactly three
// seconds have passed. Reuse does not extend its life, or the last call would still return the old
// name.
TEST_F(Registro, ResultadoValePorTresSegundos) {
  registrar_apo("{AAA}", "Equalizer APO");
  EXPECT_EQ(verificar(2, 10.0), "Alto-falantes");
  // Counting key openings shows that a cached answer does not touch the registry at all.
  const int aberturas = reg().aberturas();
  // The new name makes a stale answer distinguishable from a fresh one.
  maquina_->audio().dispositivo("{0.0.0.00000000}.{3f1c2a10-7b4e-4d2a-9c51-2e8f0a6b7d01}")->nome = "Outro";
  EXPECT_EQ(verificar(2, 11.0), "Alto-falantes");
  EXPECT_EQ(verificar(2, 12.9), "Alto-falantes");
  EXPECT_EQ(reg().aberturas(), aberturas);
  EXPECT_EQ(verificar(2, 13.0), "Outro");
  EXPECT_GT(reg().aberturas(), aberturas);
}

}  // namespace
