#!/usr/bin/env bash
# Runs clang-tidy with the root .clang-tidy over the program's own sources
# (nucleo/, app/, plataforma/), as the test build compiles them, one file per
# job; fails naming the files with findings.
#   scripts/tidy.sh [BUILD_DIR] [FILE...]
# BUILD_DIR holds compile_commands.json (default build/teste, which
# scripts/testar.sh builds first: Qt's generated headers must exist). FILEs,
# when given, limit the run to those sources.
set -euo pipefail
raiz="$(cd "$(dirname "$0")/.." && pwd)"
cd "$raiz"
build="${1:-${PRAVEX_BUILD_TESTE:-$raiz/build/teste}}"
[ $# -gt 0 ] && shift
# clang 14 cannot parse libstdc++ 12's std::expected (it lacks constrained
# special members), so the checker is clang 16's, as for fuzzing.
verificador=clang-tidy-16
command -v "$verificador" >/dev/null || { echo "tidy: $verificador não está instalado (scripts/instalar.sh)" >&2; exit 2; }
[ -f "$build/compile_commands.json" ] || { echo "tidy: falta $build/compile_commands.json (compile antes)" >&2; exit 2; }

# Sources of the three roots that the build compiles and git tracks: the
# generated files (moc, qrc, nucleo/gerado) live under the build folder and
# are left out by that.
mapfile -t arquivos < <(python3 - "$raiz" "$build/compile_commands.json" "$@" <<'EOF'
import json, os, subprocess, sys
raiz, banco, pedidos = sys.argv[1], sys.argv[2], sys.argv[3:]
rastreados = set(subprocess.run(["git", "-C", raiz, "ls-files", "--", "nucleo", "app", "plataforma"],
                                capture_output=True, text=True, check=True).stdout.split())
pedidos = {os.path.relpath(os.path.abspath(p), raiz) for p in pedidos}
vistos = set()
for e in json.load(open(banco)):
    f = os.path.relpath(os.path.join(e["directory"], e["file"]), raiz)
    if f in rastreados and f not in vistos and (not pedidos or f in pedidos):
        vistos.add(f)
        print(f)
EOF
)
[ ${#arquivos[@]} -gt 0 ] || { echo "tidy: nenhum arquivo a verificar" >&2; exit 2; }

# The test build is GCC's: clang 16 spells C++23 c++2b, and libstdc++ 12
# gates std::expected on a concepts level that clang does not announce.
argumentos=(-p "$build" --quiet "--header-filter=^$raiz/(nucleo|app|plataforma)/"
  --extra-arg=-std=c++2b --extra-arg=-D__cpp_concepts=202002L --extra-arg=-Wno-macro-redefined
  --extra-arg=-Wno-unknown-warning-option --extra-arg=-Wno-error)
saida="$(mktemp -d)"
trap 'rm -rf "$saida"' EXIT
export verificador saida
inicio=$SECONDS
printf '%s\n' "${arquivos[@]}" | xargs -P "${PRAVEX_JOBS:-$(nproc)}" -I{} bash -c '
  log="$saida/$(printf %s "$1" | tr / _).log"
  "$verificador" "${@:2}" "$1" >"$log" 2>&1 || echo "$1" >>"$saida/falhas"' _ {} "${argumentos[@]}"
if [ -s "$saida/falhas" ]; then
  mapfile -t falhas < <(sort "$saida/falhas")
  # A header's finding shows in every source that includes it: each
  # diagnostic line once.
  for f in "${falhas[@]}"; do
    grep -E ': (warning|error): ' "$saida/$(printf %s "$f" | tr / _).log" || true
  done | sed "s|^$raiz/||" | sort -u >&2
  {
    echo "tidy: achados do clang-tidy em ${#falhas[@]} arquivo(s):"
    printf '  %s\n' "${falhas[@]}"
  } >&2
  exit 1
fi
echo "tidy: ${#arquivos[@]} arquivos sem achados em $((SECONDS - inicio)) s"
