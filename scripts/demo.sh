#!/usr/bin/env bash
# Builds the suite and starts `install` from a demonstration media folder, with every system
# location relocated under build/demo/root (nothing outside it is touched). Without a display
# it runs under Xvfb, saves a screenshot, ends the program and says where the picture is.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$(pwd)

bash scripts/install-deps.sh
cmake --preset release
cmake --build --preset release -j 2 --target install_program vexinstall_program client_program

demo="$top/build/demo"
rm -rf "$demo"
mkdir -p "$demo/root/var/lib/vexcd" "$demo/root/usr/local/lib" "$demo/root/opt" \
         "$demo/root/Desktop" "$demo/root/srv" "$demo/media/ishield" "$demo/media/commun"
cp "$top/build/release/bin/install" "$demo/media/install"
export VEXCD_RACINE="$demo/root"

if [ -n "${DISPLAY:-}" ] && [ -z "${CI:-}" ]; then
  exec "$demo/media/install"
fi

shot="$demo/install.png"
bash scripts/screenshot.sh "$shot" 3 "$demo/media/install"
echo "Screenshot of install: $shot"
