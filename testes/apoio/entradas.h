#pragma once
// What can stand in a settings file's place besides a file: a pipe, a link
// to a device, a loop of links, a folder; and a description of what is at a
// path, to tell that nothing was replaced.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace apoio {

enum class Entrada { fifo, link_null, link_zero, laco, pasta };
inline constexpr Entrada entradas_nao_comuns[] = {Entrada::fifo, Entrada::link_null, Entrada::link_zero, Entrada::laco,
                                                  Entrada::pasta};

inline const char* nome_entrada(Entrada e) {
  switch (e) {
    case Entrada::fifo:
      return "fifo";
    case Entrada::link_null:
      return "link para /dev/null";
    case Entrada::link_zero:
      return "link para /dev/zero";
    case Entrada::laco:
      return "laço de links";
    case Entrada::pasta:
      return "pasta";
  }
  return "?";
}

// Puts it at `p` (whose folder exists); the loop's partner is "<p>.laco".
inline void criar_entrada(const std::filesystem::path& p, Entrada e) {
  namespace fs = std::filesystem;
  switch (e) {
    case Entrada::fifo:
      ::mkfifo(p.c_str(), 0600);
      break;
    case Entrada::link_null:
      fs::create_symlink("/dev/null", p);
      break;
    case Entrada::link_zero:
      fs::create_symlink("/dev/zero", p);
      break;
    case Entrada::laco: {
      auto outro = p;
      outro += ".laco";
      fs::create_symlink(outro, p);
      fs::create_symlink(p, outro);
      break;
    }
    case Entrada::pasta:
      fs::create_directories(p / "dentro");
      break;
  }
}

// "nada", "fifo", "pasta", "link:<target>", or "arquivo:<bytes>".
inline std::string o_que_ha(const std::filesystem::path& p) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const auto st = fs::symlink_status(p, ec);
  if (ec || !fs::exists(st)) return "nada";
  if (fs::is_symlink(st)) return "link:" + fs::read_symlink(p, ec).string();
  if (fs::is_fifo(st)) return "fifo";
  if (fs::is_directory(st)) return "pasta";
  std::ifstream f(p, std::ios::binary);
  return "arquivo:" + std::string(std::istreambuf_iterator<char>(f), {});
}

}  // namespace apoio
