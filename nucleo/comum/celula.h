#pragma once
// Single-thread cell with a run-time borrow check: any number of shared
// borrows or one exclusive borrow. A conflicting borrow is a programming
// error and throws std::logic_error (tests catch it; in the program the panic
// hook reports it).
#include <memory>
#include <stdexcept>
#include <utility>

namespace comum {

template <typename T>
class Celula {
 public:
  template <typename... A>
  explicit Celula(A&&... a) : valor_(std::forward<A>(a)...) {}
  Celula(const Celula&) = delete;
  Celula& operator=(const Celula&) = delete;

  class Exclusivo {
   public:
    explicit Exclusivo(Celula& c) : c_(&c) {
      if (c.emprestimos_ != 0) throw std::logic_error("celula: emprestimo em conflito");
      c.emprestimos_ = -1;
    }
    Exclusivo(Exclusivo&& o) noexcept : c_(std::exchange(o.c_, nullptr)) {}
    Exclusivo(const Exclusivo&) = delete;
    ~Exclusivo() {
      if (c_) c_->emprestimos_ = 0;
    }
    T& operator*() const { return c_->valor_; }
    T* operator->() const { return &c_->valor_; }

   private:
    Celula* c_;
  };

  class Compartilhado {
   public:
    explicit Compartilhado(const Celula& c) : c_(&c) {
      if (c.emprestimos_ < 0) throw std::logic_error("celula: emprestimo em conflito");
      ++c.emprestimos_;
    }
    Compartilhado(Compartilhado&& o) noexcept : c_(std::exchange(o.c_, nullptr)) {}
    Compartilhado(const Compartilhado&) = delete;
    ~Compartilhado() {
      if (c_) --c_->emprestimos_;
    }
    const T& operator*() const { return c_->valor_; }
    const T* operator->() const { return &c_->valor_; }

   private:
    const Celula* c_;
  };

  Exclusivo emprestar_mut() { return Exclusivo(*this); }
  Compartilhado emprestar() const { return Compartilhado(*this); }
  bool emprestada() const { return emprestimos_ != 0; }

 private:
  T valor_;
  mutable int emprestimos_ = 0;
};

}  // namespace comum
