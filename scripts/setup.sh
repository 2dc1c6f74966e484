#!/usr/bin/env bash
# Installs the Debian packages that building, testing and the demo need. Quiet when all are present.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config clang-format
  qt6-base-dev libgl-dev fonts-dejavu-core
  libgtest-dev libgmock-dev
  unixodbc unixodbc-dev odbc-postgresql postgresql-15
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix wine wine64 libodbc2
  xvfb xauth xdg-utils
  clang libclang-rt-14-dev ccache
)

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

if [[ $(id -u) -ne 0 ]]; then
  echo "setup: missing packages: ${missing[*]}; run this script as root to install them" >&2
  exit 1
fi
echo "setup: installing ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq "${missing[@]}" >/dev/null
