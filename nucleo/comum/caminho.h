#pragma once
#include <string>
#include <string_view>

namespace caminho {

// Joins with the separator the base already uses ("\" for Windows paths,
// "/" otherwise), so simulated Windows paths and Linux paths both read well.
inline std::string juntar(std::string_view base, std::string_view nome) {
  if (base.empty()) return std::string(nome);
  const char sep = base.find('\\') != std::string_view::npos && base.find('/') == std::string_view::npos ? '\\' : '/';
  std::string r(base);
  if (r.back() != '/' && r.back() != '\\') r.push_back(sep);
  r += nome;
  return r;
}

// The folder part of a path ("" when there is none).
inline std::string pasta(std::string_view c) {
  const auto p = c.find_last_of("/\\");
  return p == std::string_view::npos ? std::string() : std::string(c.substr(0, p));
}

// The last component of a path.
inline std::string nome(std::string_view c) {
  const auto p = c.find_last_of("/\\");
  return std::string(p == std::string_view::npos ? c : c.substr(p + 1));
}

}  // namespace caminho
