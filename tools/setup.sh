#!/usr/bin/env bash
# Installs everything the build, the program and the tests need. Idempotent:
# quick when all is already there.
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(
  build-essential cmake pkg-config clang clang-format libclang-rt-dev
  libgtest-dev libgmock-dev
  libboost-dev libboost-system-dev libssl-dev ca-certificates
  nlohmann-json3-dev libbrotli-dev libsodium-dev libicu-dev zlib1g-dev
  libgtk-3-dev libwebkit2gtk-4.1-dev libayatana-appindicator3-dev
  xvfb xauth xcompmgr xdotool x11-utils imagemagick strace openbox
  python3-gi gir1.2-gtk-3.0 trayer dbus-daemon libnss-wrapper
  desktop-file-utils appstream dpkg-dev
  chromium fonts-noto-cjk fonts-noto-core fonts-dejavu-core fonts-noto-color-emoji
  nodejs
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  echo "setup: installing ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# npm ci only when the lock file changed since the last install.
stamp=web/node_modules/.lumoth-lock-stamp
if [ ! -f "$stamp" ] || ! cmp -s web/package-lock.json "$stamp"; then
  (cd web && npm ci --no-audit --no-fund)
  cp web/package-lock.json "$stamp"
fi
