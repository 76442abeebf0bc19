#!/usr/bin/env bash
# The demo's walk-through, inside an X display (demo.sh runs it under Xvfb): each program of the
# suite in a process of its own, driven through its windows by the walk-through driver
# (tests/e2e/walkthrough), against the local vendor servers. Pictures and checks go to
# $DEMO_SHOTS (pages.txt, summary.txt). Exits non-zero when a step failed.
set -uo pipefail
: "${DEMO_BIN:?}" "${DEMO_MEDIA:?}" "${DEMO_ROOT:?}" "${DEMO_STATION:?}" "${DEMO_SHOTS:?}" \
  "${DEMO_HTTP_PORT:?}"
export QT_QPA_PLATFORM=xcb
py=/usr/bin/python3
folder="$DEMO_ROOT/srv/Chronalis"
package=instchrr14.exe
failed=0

openbox >/dev/null 2>&1 &
wm=$!
trap 'kill "$wm" 2>/dev/null' EXIT
sleep 1

say() { echo "$1" | tee -a "$DEMO_SHOTS/summary.txt"; }
check() { # check <what> <command...>
  local what=$1; shift
  if "$@"; then say "OK     $what"; else say "ÉCHEC  $what"; failed=1; fi
}
driver() {
  "$DEMO_BIN/walkthrough" "$@" --shots "$DEMO_SHOTS" > "$DEMO_SHOTS/driver.out" 2>&1
  local code=$?
  grep -v -E "^(OK|ÉCHEC) " "$DEMO_SHOTS/driver.out" \
    | grep -v -E "propagateSizeHints|XDG_RUNTIME_DIR" >&2 || true
  [ "$code" -eq 0 ] || { say "ÉCHEC  walkthrough $1 s'est terminé avec le code $code"; failed=1; }
  return 0
}
control() {
  "$py" -c 'import sys, urllib.request; print(urllib.request.urlopen(sys.argv[1]).read().decode())' \
    "http://127.0.0.1:$DEMO_HTTP_PORT/__control?$1"
}
counter() {
  control "state=1" | "$py" -c 'import json, sys; print(json.load(sys.stdin)["stats"].get(sys.argv[1], 0))' "$1"
}
at_least_one() { [ "$(counter "$1")" -ge 1 ]; }
screen_shot() { # screen_shot <name> <caption>: the whole X screen
  local n file
  n=$(($(wc -l < "$DEMO_SHOTS/pages.txt" 2>/dev/null || echo 0) + 1))
  file=$(printf '%02d-%s.png' "$n" "$1")
  import -window root "$DEMO_SHOTS/$file" && printf '%s\t%s\n' "$file" "$2" >> "$DEMO_SHOTS/pages.txt"
}

windows() { xdotool search --onlyvisible --name "Centre de téléchargement" 2>/dev/null | wc -l; }
wait_for() { # wait_for <seconds> <command...>
  local limit=$(($(date +%s) + $1)); shift
  until "$@"; do [ "$(date +%s)" -lt "$limit" ] || return 1; sleep 0.5; done
}
at_least_windows() { [ "$(windows)" -ge "$1" ]; }
# Ended, or a zombie nobody reaped yet (its parent, the driver, has gone).
gone() { ! kill -0 "$1" 2>/dev/null || [ "$(awk '{print $3}' "/proc/$1/stat" 2>/dev/null)" = Z ]; }

say "--- 1. Installation depuis le média (install) ---"
driver install --media "$DEMO_MEDIA" --start
pid=$(sed -n 's/.*(processus \([0-9]*\)).*/\1/p' "$DEMO_SHOTS/driver.out" | head -n 1)

say "--- 2. Le centre de téléchargement démarré par install : paquet complet par HTTP ---"
# A process of its own: the user's keys reach it through the X server. Its download button
# has the focus on the full package page, where it opens without parameter.
real=0
if [ -n "$pid" ] && wait_for 60 at_least_windows 1; then
  sleep 2
  screen_shot centre-demarre-par-install \
    "L'écran après install : le centre de téléchargement, démarré depuis le dossier d'installation"
  xdotool key --window "$(xdotool search --onlyvisible --name "Centre de téléchargement" | head -n 1)" Return
  if wait_for 120 at_least_windows 2; then
    sleep 1
    screen_shot centre-demarre-par-install-fin \
      "Le même processus : paquet téléchargé par HTTP, vérifié, installé, raccourci créé"
    xdotool key Return
    check "le centre démarré par install se termine après l'installation" wait_for 30 gone "$pid"
    real=1
  fi
fi
if [ "$real" -eq 1 ]; then
  driver verify --folder "$folder" --label "http, processus démarré par install"
else
  say "ÉCHEC  le centre démarré par install n'a pas pu être conduit au clavier"
  failed=1
  [ -n "$pid" ] && kill "$pid" 2>/dev/null
  driver download --folder "$folder" --label http
fi
check "le paquet $package et sa signature viennent du serveur web" at_least_one "http /sv/$package.sig"

say "--- 3. HTTP en panne : le même paquet par FTP (TLS explicite) ---"
control "mode=500&path=/sv/*" > /dev/null
driver download --folder "$folder" --label ftp
check "le paquet $package et sa signature viennent du serveur FTP" at_least_one "ftp RETR $package.sig"

say "--- 4. HTTP et FTP en panne : procédure manuelle ---"
control "ftp=wrong-password" > /dev/null
driver download --folder "$folder" --label manuel --manual
control "reset=1" > /dev/null

say "--- 5. client sur un poste du réseau ---"
VEXCD_RACINE="$DEMO_STATION" driver client --folder "$folder"
check "le poste porte le raccourci « Chronalis Réseau 14.0.LNK »" \
  test -f "$DEMO_STATION/Desktop/Chronalis Réseau 14.0.LNK"

say "--- 6. Désinstallation ---"
driver uninstall --folder "$folder"

exit "$failed"
