#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the benchmarks need.
# Safe to run again: it installs only what is missing. Uses sudo only when not root.
set -euo pipefail

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

packages=(
  build-essential cmake ninja-build pkg-config binutils
  libgtest-dev libgmock-dev libbenchmark-dev
  nlohmann-json3-dev
  libtriangle-dev
  libpng-dev libfreetype-dev fonts-dejavu-core
  clang-format
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

# Triangle lives in Debian's non-free component; add it for this release in a
# sources entry of our own so the machine's own entries stay untouched.
codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")
nonfree=/etc/apt/sources.list.d/kestrum-nonfree.sources
if [ ! -f "$nonfree" ]; then
  $SUDO tee "$nonfree" >/dev/null <<SRC
Types: deb
URIs: http://deb.debian.org/debian
Suites: $codename
Components: non-free
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
fi

export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
