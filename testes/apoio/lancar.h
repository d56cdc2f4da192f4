#pragma once
// Starting a helper program for a test: its arguments and environment as
// given, its standard input and output the given descriptors (-1: /dev/null),
// its errors thrown away; or reading what a command line prints.
#include <fcntl.h>
#include <spawn.h>
#include <sys/types.h>

#include <cstdio>
#include <string>
#include <vector>

namespace apoio {

// The process id; 0 when it could not be started.
inline pid_t lancar(const std::vector<std::string>& args, const std::vector<std::string>& env, int entrada = -1,
                    int saida = -1) {
  std::vector<char*> a, e;
  for (const auto& s : args) a.push_back(const_cast<char*>(s.c_str()));
  a.push_back(nullptr);
  for (const auto& s : env) e.push_back(const_cast<char*>(s.c_str()));
  e.push_back(nullptr);
  posix_spawn_file_actions_t acoes;
  posix_spawn_file_actions_init(&acoes);
  if (entrada >= 0)
    posix_spawn_file_actions_adddup2(&acoes, entrada, 0);
  else
    posix_spawn_file_actions_addopen(&acoes, 0, "/dev/null", O_RDONLY, 0);
  if (saida >= 0)
    posix_spawn_file_actions_adddup2(&acoes, saida, 1);
  else
    posix_spawn_file_actions_addopen(&acoes, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&acoes, 2, "/dev/null", O_WRONLY, 0);
  pid_t p = 0;
  const int r = ::posix_spawn(&p, a[0], &acoes, nullptr, a.data(), e.data());
  posix_spawn_file_actions_destroy(&acoes);
  return r == 0 ? p : 0;
}

// The standard output of a shell command line, without its final line
// breaks and blanks.
inline std::string saida_de(const std::string& comando) {
  std::string r;
  if (FILE* f = ::popen(comando.c_str(), "r")) {
    char b[4096];
    std::size_t n;
    while ((n = std::fread(b, 1, sizeof b, f)) > 0) r.append(b, n);
    ::pclose(f);
  }
  while (!r.empty() && (r.back() == '\n' || r.back() == ' ')) r.pop_back();
  return r;
}

}  // namespace apoio
