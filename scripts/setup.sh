#!/usr/bin/env bash
# Installs every Debian 12 package the project needs. Safe to run again.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libexpat1-dev libhwy-dev libvips-dev libjpeg62-turbo-dev libglib2.0-dev nlohmann-json3-dev
  python3 python3-gi dbus
  libsoup-3.0-dev chromium libx11-dev libxrandr-dev
  clang libclang-rt-14-dev
  gsettings-desktop-schemas xdg-utils
  # The real desktops the desktop-real tests run headless: GNOME Shell on Wayland, Plasma under Xvfb.
  gnome-shell mutter gjs dconf-cli dconf-gsettings-backend libglib2.0-bin
  plasma-desktop plasma-workspace kactivitymanagerd libkscreenlocker5 xvfb kwin-wayland qtwayland5
  imagemagick
  # Real photographs for the imaging reference test (Debian's MATE desktop backgrounds).
  mate-backgrounds
  # The X11 desktops on Xorg's dummy driver (several RandR outputs, unlike Xvfb), each with its own
  # background program and locker; sway headless, grim its screenshots; Plasma on Wayland.
  xserver-xorg-core xserver-xorg-video-dummy x11-xserver-utils kwin-wayland
  cinnamon cinnamon-session cinnamon-screensaver muffin
  caja marco mate-screensaver mate-settings-daemon-common
  xfdesktop4 xfwm4 xfconf xscreensaver
  pcmanfm-qt
  sway swaybg grim
  budgie-core gnome-session
  # The package and install tests.
  lintian appstream desktop-file-utils dpkg-dev man-db bash-completion librsvg2-bin systemd
  # The shells whose completions the install tests drive.
  zsh fish
)
# Node.js and npm (for the browser test) only where the machine has none: a Node.js from elsewhere
# (NodeSource's bundles npm) conflicts with Debian's npm package.
command -v node >/dev/null && command -v npm >/dev/null || packages+=(nodejs npm)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get -o DPkg::Lock::Timeout=900 update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get -o DPkg::Lock::Timeout=900 install -y --no-install-recommends "${missing[@]}"
fi
