#!/usr/bin/env bash
# Installs what is missing, builds pravex (optimised) and starts it with the
# given arguments.
set -euo pipefail
raiz="$(cd "$(dirname "$0")/.." && pwd)"
bash "$raiz/scripts/instalar.sh" executar
build="${PRAVEX_BUILD:-$raiz/build/normal}"
cmake -S "$raiz" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPRAVEX_TESTES=OFF -DPRAVEX_DESEMPENHO=OFF >/dev/null
cmake --build "$build" -j "${PRAVEX_JOBS:-$(nproc)}" --target pravex
exec "$build/pravex" "$@"
