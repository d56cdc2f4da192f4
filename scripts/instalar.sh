#!/usr/bin/env bash
# Installs the Debian packages that are not installed yet: those building and
# running pravex needs (scripts/pacotes_executar.txt) and, unless `executar`
# is named, those the tests and checks add (scripts/pacotes_testar.txt).
#   scripts/instalar.sh [executar|testar]     (testar, both lists, when not named)
set -euo pipefail
cd "$(dirname "$0")"
listas=(pacotes_executar.txt)
case "${1:-testar}" in
  executar) ;;
  testar) listas+=(pacotes_testar.txt) ;;
  *) echo "uso: scripts/instalar.sh [executar|testar]" >&2; exit 2 ;;
esac
faltando=()
while read -r p; do
  p="${p%%#*}"; p="${p//[[:space:]]/}"
  [ -n "$p" ] || continue
  if ! dpkg -s "$p" 2>/dev/null | grep -q '^Status: install ok installed'; then
    faltando+=("$p")
  fi
done < <(cat "${listas[@]}")
[ ${#faltando[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "instalando: ${faltando[*]}"
export DEBIAN_FRONTEND=noninteractive
# apt's own pages (no network, an unknown name) go to a log; the person sees
# one line naming what is missing.
registro="$(mktemp "${TMPDIR:-/tmp}/pravex-apt.XXXXXX")"
if ! { $sudo apt-get update -qq && $sudo apt-get install -y -qq --no-install-recommends "${faltando[@]}"; } \
  >"$registro" 2>&1; then
  echo "não foi possível instalar ${faltando[*]} (sem rede ou sem os repositórios do Debian 12? a saída do apt está em $registro)" >&2
  exit 1
fi
rm -f "$registro"
