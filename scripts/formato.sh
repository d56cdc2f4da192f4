#!/usr/bin/env bash
# Checks that every C++ file of the repository is as the root .clang-format
# (clang-format 14, Debian 12's) writes it, and names the files that are not.
#   scripts/formato.sh            check only (a step of scripts/testar.sh)
#   scripts/formato.sh --corrigir rewrite the files in place
set -euo pipefail
raiz="$(cd "$(dirname "$0")/.." && pwd)"
cd "$raiz"
formatador=clang-format-14
command -v "$formatador" >/dev/null || { echo "formato: $formatador não está instalado (scripts/instalar.sh)" >&2; exit 2; }

arquivos=()
while IFS= read -r -d '' a; do
  # Tracked but deleted in the working tree: nothing to check.
  [ -f "$a" ] && arquivos+=("$a")
done < <(git ls-files -z -- '*.cpp' '*.h')
[ ${#arquivos[@]} -gt 0 ] || exit 0

if [ "${1:-}" = "--corrigir" ]; then
  printf '%s\0' "${arquivos[@]}" | xargs -0 -P "${PRAVEX_JOBS:-$(nproc)}" -n 32 "$formatador" -i
  exit 0
fi

# One file name per line for each file clang-format would change; its own
# diagnostics go to the log for the reader.
log="$(mktemp)"
trap 'rm -f "$log"' EXIT
printf '%s\0' "${arquivos[@]}" |
  xargs -0 -P "${PRAVEX_JOBS:-$(nproc)}" -n 32 "$formatador" --dry-run -Werror --ferror-limit=1 2>"$log" || true
mapfile -t errados < <(sed -nE 's/^(.+):[0-9]+:[0-9]+: error: .*\[-Wclang-format-violations\]$/\1/p' "$log" | sort -u)
if [ ${#errados[@]} -gt 0 ]; then
  {
    echo "formato: ${#errados[@]} arquivo(s) fora do .clang-format; corrija com scripts/formato.sh --corrigir:"
    printf '  %s\n' "${errados[@]#"$raiz/"}"
  } >&2
  exit 1
fi
# Any other failure of the formatter (a file it cannot read) is a failure too.
if grep -q 'error' "$log"; then
  cat "$log" >&2
  exit 1
fi
