#!/usr/bin/env bash
# Installs every Debian package listed in scripts/pacotes.txt that is not installed yet.
set -euo pipefail
cd "$(dirname "$0")"
faltando=()
while read -r p; do
  p="${p%%#*}"; p="${p//[[:space:]]/}"
  [ -n "$p" ] || continue
  if ! dpkg -s "$p" >/dev/null 2>&1 || ! dpkg -s "$p" 2>/dev/null | grep -q '^Status: install ok installed'; then
    faltando+=("$p")
  fi
done < pacotes.txt
[ ${#faltando[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "instalando: ${faltando[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${faltando[@]}"
