#!/usr/bin/env bash
# Builds the libFuzzer targets of testes/fuzz with clang and runs each one
# over its committed seeds (testes/fuzz/sementes/<name>/).
#   scripts/fuzz.sh --execucoes N   N runs each from a fresh corpus, seeded (CI)
#   scripts/fuzz.sh --minutos N     N minutes each, keeping the corpus it grows
# Inputs found go to build/fuzz/corpus/<target>; a crash stops the script and
# leaves its input in build/fuzz/falhas/.
set -euo pipefail
raiz="$(cd "$(dirname "$0")/.." && pwd)"
uso="uso: scripts/fuzz.sh --execucoes N | --minutos N"
[ $# -eq 2 ] || { echo "$uso" >&2; exit 2; }
case "$1" in
  --execucoes | --minutos) ;;
  *) echo "$uso" >&2; exit 2 ;;
esac
[[ "$2" =~ ^[0-9]+$ ]] || { echo "$uso" >&2; exit 2; }

bash "$raiz/scripts/instalar.sh"
build="${PRAVEX_BUILD_FUZZ:-$raiz/build/fuzz}"
cmake -S "$raiz" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" \
  -DCMAKE_C_COMPILER=clang-16 -DCMAKE_CXX_COMPILER=clang++-16 \
  -DPRAVEX_FUZZ=ON -DPRAVEX_TESTES=OFF -DPRAVEX_DESEMPENHO=OFF >/dev/null
cmake --build "$build" -j "${PRAVEX_JOBS:-$(nproc)}"

export ASAN_OPTIONS="${ASAN_OPTIONS_FUZZ:-detect_leaks=1:abort_on_error=0}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
mkdir -p "$build/falhas"
limite_tempo=25
rodados=0
for alvo in "$build"/testes/fuzz/fuzz_*; do
  [ -x "$alvo" ] || continue
  nome="$(basename "$alvo")"
  sementes="$raiz/testes/fuzz/sementes/${nome#fuzz_}"
  corpus="$build/corpus/$nome"
  if [ "$1" = "--execucoes" ]; then
    # The same runs every time: an empty corpus, a fixed seed, and a cap on
    # the time in case a slow machine makes N runs take long.
    rm -rf "$corpus"
    opcoes=(-runs="$2" -seed=1 -max_total_time=$limite_tempo)
  else
    opcoes=(-max_total_time=$(($2 * 60)))
  fi
  mkdir -p "$corpus"
  echo "== $nome"
  "$alvo" "${opcoes[@]}" -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$build/falhas/$nome-" "$corpus" "$sementes" 2>"$build/$nome.log" ||
    { tail -n 60 "$build/$nome.log" >&2; exit 1; }
  fim="$(grep -E "^Done [0-9]+ runs in [0-9]+ second" "$build/$nome.log" | tail -n 1 || true)"
  [ -n "$fim" ] || { tail -n 60 "$build/$nome.log" >&2; echo "$nome não disse quantas execuções fez" >&2; exit 1; }
  echo "$fim"
  rodados=$((rodados + 1))
  if [ "$1" = "--execucoes" ]; then
    # Fewer runs than asked is a failure unless the time cap cut them short.
    read -r feitas segundos < <(sed -E 's/^Done ([0-9]+) runs in ([0-9]+) second.*/\1 \2/' <<<"$fim")
    if [ "$feitas" -lt "$2" ]; then
      if [ "$segundos" -lt "$limite_tempo" ]; then
        echo "$nome fez $feitas de $2 execuções e parou antes do limite de tempo" >&2
        exit 1
      fi
      echo "aviso: $nome fez $feitas de $2 execuções em ${limite_tempo} s" >&2
    fi
  fi
done
[ "$rodados" -gt 0 ] || { echo "nenhum alvo de fuzz rodou em $build/testes/fuzz" >&2; exit 1; }
