#pragma once
// A small display firmware on the far end of a pty pair: it answers each
// greeting request with its greeting (or stays silent, or answers
// something else), and keeps every line the program sent. Closing it is
// pulling the cable: the pty's slave node goes away.
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "nucleo/json/escrita.h"

namespace apoio {

class FirmwareFalso {
 public:
  FirmwareFalso() {
    mestre_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (mestre_ < 0 || ::grantpt(mestre_) != 0 || ::unlockpt(mestre_) != 0) std::abort();
    char nome[128];
    if (::ptsname_r(mestre_, nome, sizeof nome) != 0) std::abort();
    caminho_ = nome;
    ::fcntl(mestre_, F_SETFL, ::fcntl(mestre_, F_GETFL) | O_NONBLOCK);
    // Raw before the program opens it, so nothing is echoed back meanwhile.
    const int s = ::open(nome, O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios t{};
    ::tcgetattr(s, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(s, TCSANOW, &t);
    ::close(s);
    thread_ = std::thread([this] { rodar(); });
  }
  ~FirmwareFalso() { desligar(); }
  FirmwareFalso(const FirmwareFalso&) = delete;
  FirmwareFalso& operator=(const FirmwareFalso&) = delete;

  const std::string& caminho() const { return caminho_; }

  // What a greeting request gets back; empty for silence.
  void responder_com(std::string bytes) {
    std::lock_guard g(trava_);
    resposta_ = std::move(bytes);
  }
  // Bytes to the program now.
  void enviar(const std::string& bytes) { escrever(bytes); }

  // The lines received, as JSON (a line that is none becomes a JSON text).
  std::vector<json::Valor> recebidos() {
    std::lock_guard g(trava_);
    return recebidos_;
  }
  std::vector<json::Valor> do_tipo(const std::string& t) {
    std::vector<json::Valor> r;
    for (auto& v : recebidos())
      if (v.is_object() && v.value("t", "") == t) r.push_back(v);
    return r;
  }
  std::size_t contar(const std::string& t) { return do_tipo(t).size(); }

  void desligar() {
    if (!thread_.joinable()) return;
    fim_ = true;
    thread_.join();
    ::close(mestre_);
  }

 private:
  // Waits while the pty is full (nobody may be reading the other end any
  // more), giving up only when the firmware is switched off.
  void escrever(const std::string& bytes) {
    std::lock_guard g(trava_escrita_);
    std::size_t feito = 0;
    while (feito < bytes.size() && !fim_) {
      const ssize_t n = ::write(mestre_, bytes.data() + feito, bytes.size() - feito);
      if (n > 0) {
        feito += static_cast<std::size_t>(n);
        continue;
      }
      pollfd p{mestre_, POLLOUT, 0};
      ::poll(&p, 1, 10);
    }
  }

  void rodar() {
    std::string parcial;
    char buf[4096];
    while (!fim_) {
      pollfd p{mestre_, POLLIN, 0};
      if (::poll(&p, 1, 10) <= 0) continue;
      if (!(p.revents & POLLIN)) {  // no slave open now
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        continue;
      }
      const ssize_t n = ::read(mestre_, buf, sizeof buf);
      if (n <= 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        continue;
      }
      parcial.append(buf, static_cast<std::size_t>(n));
      for (std::size_t i; (i = parcial.find('\n')) != std::string::npos; parcial.erase(0, i + 1)) {
        const auto linha = parcial.substr(0, i);
        auto v = json::ler(linha);
        std::string resposta;
        {
          std::lock_guard g(trava_);
          recebidos_.push_back(v ? *v : json::Valor(linha));
          if (v && v->is_object() && v->value("t", "") == "quem") resposta = resposta_;
        }
        if (!resposta.empty()) escrever(resposta);
      }
    }
  }

  int mestre_ = -1;
  std::string caminho_;
  std::mutex trava_, trava_escrita_;
  std::string resposta_ = "{\"app\":\"pravex-display\",\"t\":\"ola\",\"v\":\"2.1\",\"blk\":true}\n";
  std::vector<json::Valor> recebidos_;
  std::atomic<bool> fim_{false};
  std::thread thread_;
};

}  // namespace apoio
