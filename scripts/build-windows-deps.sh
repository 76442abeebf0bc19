#!/usr/bin/env bash
# Builds the libraries the Windows programs link (static, 64-bit, Debian's posix mingw-w64) from
# Debian's own source packages, at the versions the Linux build uses: pugixml, PCRE2, OpenSSL,
# curl and a minimal Qt. Each library is installed into its own folder of the cache, named after
# its source version and a digest of its build recipe and compiler; a complete folder is never
# built again, so a second run does nothing.
#
#   scripts/build-windows-deps.sh                 build what is missing
#   scripts/build-windows-deps.sh --prefix-path   print the install folders (";"-separated), build nothing
#   scripts/build-windows-deps.sh --check         exit 0 when every library is in the cache
#   scripts/build-windows-deps.sh --cache         print the cache folder, build nothing
#   scripts/build-windows-deps.sh --only LIB      build that library only (qt6-base needs no
#                                                 other: it can build beside the rest)
#
# VEXCD_WINDOWS_DEPS names the cache; by default /var/cache/vexcd-windows-deps, shared by the
# machine's builds, or, for a user who cannot write there, the user's own cache folder
# (${XDG_CACHE_HOME:-$HOME/.cache}/vexcd-windows-deps). The machine's apt configuration is left
# alone: the source lists live in the cache's own apt folder.
set -euo pipefail

default_cache() {
  local shared=/var/cache/vexcd-windows-deps
  if [ -w "$shared" ] || { [ ! -e "$shared" ] && [ -w "$(dirname "$shared")" ]; }; then
    printf '%s\n' "$shared"
  else
    printf '%s\n' "${XDG_CACHE_HOME:-$HOME/.cache}/vexcd-windows-deps"
  fi
}
cache="${VEXCD_WINDOWS_DEPS:-$(default_cache)}"
jobs="${VEX_JOBS:-2}"
triplet=x86_64-w64-mingw32
mode="${1:-build}"
only=""
if [ "$mode" = --cache ]; then
  printf '%s\n' "$cache"
  exit 0
fi
if [ "$mode" = --only ]; then
  only="${2:?--only needs a library name}"
  mode=build
fi

log() { printf '[windows-deps %(%H:%M:%S)T] %s\n' -1 "$*" >&2; }
fail() {
  log "FAILED: $*"
  exit 1
}
trap 'log "FAILED: line $LINENO: $BASH_COMMAND"' ERR

# Source version of the Linux package the build uses, so that both builds share one version.
source_version() {
  dpkg-query -W -f='${source:Version}' "$1" 2>/dev/null || fail "$1 is not installed (run scripts/install-deps.sh)"
}

compiler_id() {
  printf '%s %s\n' "$($triplet-g++-posix -dumpfullversion)" \
    "$(dpkg-query -W -f='${Version}' g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev 2>/dev/null)"
}

# --- recipes: one function per library, its steps chained with && (set -e does not hold in a
# function called as a condition); its text (bash prints it without comments) is part of
# the library's cache key, so changing an option rebuilds that library and the ones after it.

toolchain_file() {
  cat >"$1" <<EOF
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER $triplet-gcc-posix)
set(CMAKE_CXX_COMPILER $triplet-g++-posix)
set(CMAKE_RC_COMPILER $triplet-windres)
set(CMAKE_FIND_ROOT_PATH /usr/$triplet $2)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
EOF
}

build_pugixml() { # src prefix
  cmake -G Ninja -S "$1" -B "$1/_build" -DCMAKE_TOOLCHAIN_FILE="$1/_toolchain.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$2" -DBUILD_SHARED_LIBS=OFF \
    -DPUGIXML_BUILD_TESTS=OFF &&
  cmake --build "$1/_build" -j "$jobs" && cmake --install "$1/_build"
}

build_pcre2() {
  cmake -G Ninja -S "$1" -B "$1/_build" -DCMAKE_TOOLCHAIN_FILE="$1/_toolchain.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$2" -DBUILD_SHARED_LIBS=OFF \
    -DPCRE2_BUILD_PCRE2_8=ON -DPCRE2_BUILD_PCRE2_16=ON -DPCRE2_BUILD_PCRE2_32=OFF \
    -DPCRE2_SUPPORT_JIT=ON -DPCRE2_SUPPORT_UNICODE=ON -DPCRE2_BUILD_PCRE2GREP=OFF \
    -DPCRE2_BUILD_TESTS=OFF -DPCRE2_STATIC_PIC=ON &&
  cmake --build "$1/_build" -j "$jobs" && cmake --install "$1/_build"
}

build_openssl() (
  # No configuration file is read unless a program asks for one, and the folders compiled into
  # the library are Windows' usual ones, which only administrators can write, never this
  # machine's (a path such as /var/cache/... names a folder of the current drive on Windows).
  # Configure joins a Windows path to the prefix: they are given to make instead.
  local folders=(OPENSSLDIR="C:/Program Files/Common Files/SSL"
    ENGINESDIR="C:/Program Files/OpenSSL/lib/engines-3"
    MODULESDIR="C:/Program Files/OpenSSL/lib/ossl-modules")
  cd "$1" &&
    ./Configure mingw64 no-shared no-tests no-module no-autoload-config \
      --cross-compile-prefix="$triplet-" --prefix="$2" --libdir=lib CC=gcc-posix CXX=g++-posix &&
    make -j "$jobs" build_libs "${folders[@]}" &&
    make install_dev "${folders[@]}"
)

build_curl() { # src prefix openssl-prefix
  cmake -G Ninja -S "$1" -B "$1/_build" -DCMAKE_TOOLCHAIN_FILE="$1/_toolchain.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$2" -DBUILD_SHARED_LIBS=OFF \
    -DCURL_USE_OPENSSL=ON -DOPENSSL_ROOT_DIR="$3" -DOPENSSL_USE_STATIC_LIBS=ON \
    -DCURL_USE_SCHANNEL=OFF -DCURL_USE_LIBSSH2=OFF -DCURL_USE_LIBSSH=OFF -DUSE_LIBIDN2=OFF \
    -DUSE_NGHTTP2=OFF -DCURL_ZLIB=OFF -DCURL_BROTLI=OFF -DCURL_ZSTD=OFF -DCURL_DISABLE_LDAP=ON \
    -DCURL_DISABLE_LDAPS=ON -DENABLE_MANUAL=OFF -DBUILD_CURL_EXE=OFF -DBUILD_TESTING=OFF \
    -DCURL_CA_BUNDLE=none -DCURL_CA_PATH=none -DENABLE_UNICODE=ON \
    -DCURL_DISABLE_OPENSSL_AUTO_LOAD_CONFIG=ON &&
  cmake --build "$1/_build" -j "$jobs" && cmake --install "$1/_build"
}

build_qt6_base() {
  # Host tools (moc, uic, rcc) come from Debian's Qt of the same version. The print engine
  # needs DirectWrite, which only comes with direct2d; the tarball has no wintab sources.
  cmake -G Ninja -S "$1" -B "$1/_build" -DCMAKE_TOOLCHAIN_FILE="$1/_toolchain.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$2" -DBUILD_SHARED_LIBS=OFF \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DQT_QMAKE_TARGET_MKSPEC=win32-g++ \
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
    -DFEATURE_network=OFF -DFEATURE_sql=OFF -DFEATURE_dbus=OFF -DFEATURE_testlib=OFF \
    -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF -DFEATURE_opengl=OFF -DINPUT_opengl=no \
    -DFEATURE_vulkan=OFF -DFEATURE_openssl=OFF -DFEATURE_zstd=OFF -DFEATURE_icu=OFF \
    -DFEATURE_glib=OFF -DFEATURE_sql=OFF -DFEATURE_tabletevent=OFF \
    -DFEATURE_direct2d=ON -DFEATURE_direct2d1_1=OFF -DFEATURE_directwrite=ON \
    -DFEATURE_gui=ON -DFEATURE_widgets=ON -DFEATURE_printsupport=ON \
    -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_png=OFF \
    -DFEATURE_system_jpeg=OFF -DFEATURE_system_freetype=OFF -DFEATURE_system_harfbuzz=OFF \
    -DFEATURE_system_doubleconversion=OFF -DFEATURE_system_libb2=OFF \
    -DFEATURE_androiddeployqt=OFF -DFEATURE_qmake=OFF &&
  cmake --build "$1/_build" -j "$jobs" && cmake --install "$1/_build"
}

# --- the libraries, in build order: name, Debian source package, Linux package of that source,
# extra prefixes the recipe needs.
libraries=(pugixml pcre2 openssl curl qt6-base)
declare -A linux_package=([pugixml]=libpugixml-dev [pcre2]=libpcre2-dev [openssl]=libssl-dev
  [curl]=libcurl4-openssl-dev [qt6-base]=qt6-base-dev)
declare -A needs=([curl]=openssl)
declare -A prefix_of version_of

# The mirror may no longer serve the exact version installed here (a security update replaced
# it): the version actually built is recorded once chosen, and read back from then on.
chosen_file() { printf '%s/versions/%s-%s' "$cache" "$1" "$2"; }
declare -A linux_version_of
prefix_for() {
  local lib="$1" key_text dep
  key_text="$lib ${version_of[$lib]} $compiler $(declare -f toolchain_file "build_${lib//-/_}")"
  for dep in ${needs[$lib]:-}; do key_text+=" ${prefix_of[$dep]}"; done
  printf '%s/%s-%s-%s' "$cache" "$lib" "${version_of[$lib]//[^A-Za-z0-9.+-]/_}" \
    "$(printf '%s' "$key_text" | sha256sum | cut -c1-12)"
}
compiler="$(compiler_id)"
for lib in "${libraries[@]}"; do
  linux_version_of[$lib]="$(source_version "${linux_package[$lib]}")"
  version_of[$lib]="${linux_version_of[$lib]}"
  f="$(chosen_file "$lib" "${version_of[$lib]}")"
  [ -f "$f" ] && version_of[$lib]="$(cat "$f")"
  prefix_of[$lib]="$(prefix_for "$lib")"
done

complete() { [ -f "$1/.complete" ]; }

case "$mode" in
--prefix-path)
  out=""
  for lib in "${libraries[@]}"; do out+="${out:+;}${prefix_of[$lib]}"; done
  printf '%s\n' "$out"
  exit 0
  ;;
--check)
  for lib in "${libraries[@]}"; do complete "${prefix_of[$lib]}" || exit 1; done
  exit 0
  ;;
build) ;;
*) fail "unknown option $mode" ;;
esac

missing=()
for lib in "${libraries[@]}"; do
  [ -z "$only" ] || [ "$lib" = "$only" ] || continue
  complete "${prefix_of[$lib]}" || missing+=("$lib")
done
if ((${#missing[@]} == 0)); then
  log "all libraries are in $cache, nothing to build"
  exit 0
fi
log "to build: ${missing[*]} (cache $cache)"

for tool in dpkg-source apt-get cmake ninja make perl "$triplet-g++-posix"; do
  command -v "$tool" >/dev/null || fail "$tool is missing (run scripts/install-deps.sh)"
done
mkdir -p "$cache" || fail "cannot create $cache"

# A private apt folder: deb-src lines for the Debian mirrors the machine already uses, their own
# lists, cache and downloads. Nothing of /etc/apt or /var/lib/apt is written.
apt_dir="$cache/apt"
mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/sources"
debian_sources() {
  local f
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    sed -n -E 's/^deb(\s+\[[^]]*\])?\s+(\S*debian\S*)\s+(.*)$/deb-src\1 \2 \3/p' "$f"
  done
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    awk -v RS= '/URIs:[^\n]*debian/ {
      uris = ""; suites = ""; comps = ""; signed = ""
      n = split($0, lines, "\n")
      for (i = 1; i <= n; i++) {
        if (lines[i] ~ /^#/) continue
        if (sub(/^URIs:[ \t]*/, "", lines[i])) uris = lines[i]
        if (sub(/^Suites:[ \t]*/, "", lines[i])) suites = lines[i]
        if (sub(/^Components:[ \t]*/, "", lines[i])) comps = lines[i]
        if (sub(/^Signed-By:[ \t]*/, "", lines[i])) signed = lines[i]
      }
      nu = split(uris, u, " "); ns = split(suites, s, " ")
      for (a = 1; a <= nu; a++) for (b = 1; b <= ns; b++)
        printf "deb-src%s %s %s %s\n", (signed ? " [signed-by=" signed "]" : ""), u[a], s[b], comps
    }' "$f"
  done
}
debian_sources | sort -u >"$apt_dir/sources.list"
[ -s "$apt_dir/sources.list" ] || fail "no Debian mirror found in /etc/apt/sources.list(.d)"
apt_private=(-o Dir::Etc::sourcelist="$apt_dir/sources.list" -o Dir::Etc::sourceparts=-
  -o Dir::State::Lists="$apt_dir/lists" -o Dir::Cache="$apt_dir/cache"
  -o Dir::Cache::archives="$apt_dir/cache/archives" -o APT::Sandbox::User=root
  -o Debug::NoLocking=1)

# Refresh the lists when any wanted source version is not in them.
lists_have_all() {
  local lib
  for lib in "${missing[@]}"; do
    apt-get "${apt_private[@]}" -qq source --download-only --print-uris "$lib=${version_of[$lib]}" \
      >/dev/null 2>&1 || return 1
  done
}
if ! lists_have_all; then
  log "reading the Debian source lists of $(grep -o 'http[^ ]*' "$apt_dir/sources.list" | sort -u | tr '\n' ' ')"
  apt-get "${apt_private[@]}" -q update >"$apt_dir/update.log" 2>&1 ||
    fail "apt-get update of the private source lists (see $apt_dir/update.log)"
fi

# Downloads the source package: the Linux build's version, else the newest one of the same
# upstream series that the mirror serves whole (told in the log). Sets version_of[lib].
download_source() {
  local lib="$1" wanted="${linux_version_of[$1]}" series candidates v dir
  series="$(sed -E 's/^([0-9]+:)?([0-9]+\.[0-9]+).*/\2/' <<<"$wanted")"
  candidates="$(apt-cache "${apt_private[@]}" showsrc "$lib" 2>/dev/null | sed -n 's/^Version: //p' |
    grep -E "^${series//./\\.}([^0-9]|\$)" | sort -u | sort -r -V || true)"
  for v in "$wanted" $(grep -vxF -- "$wanted" <<<"$candidates" || true); do
    dir="$cache/sources/$lib-$v"
    if ! ls "$dir"/*.dsc >/dev/null 2>&1; then
      mkdir -p "$dir"
      log "$lib $v: downloading the Debian source package"
      if ! (cd "$dir" && apt-get "${apt_private[@]}" -q source --download-only "$lib=$v") \
        >"$dir/download.log" 2>&1; then
        log "$lib $v: not served whole by the mirror (see $dir/download.log)"
        find "$dir" -mindepth 1 ! -name download.log -delete
        continue
      fi
    fi
    [ "$v" = "$wanted" ] || log "$lib: building $v instead of $wanted, which the mirror does not serve"
    mkdir -p "$cache/versions"
    printf '%s\n' "$v" >"$(chosen_file "$lib" "$wanted")"
    return 0
  done
  fail "$lib: no version of the $series series can be downloaded from the mirror"
}

build_one() {
  local lib="$1"
  [ -f "$(chosen_file "$lib" "${linux_version_of[$lib]}")" ] || download_source "$lib"
  version_of[$lib]="$(cat "$(chosen_file "$lib" "${linux_version_of[$lib]}")")"
  prefix_of[$lib]="$(prefix_for "$lib")"
  local prefix="${prefix_of[$lib]}" version="${version_of[$lib]}"
  local src_dir="$cache/sources/$lib-$version" work="$cache/build/$lib"
  local started=$SECONDS lock
  # One build of a library at a time on the machine: a second one would delete the first's tree.
  mkdir -p "$cache/build"
  exec {lock}>"$cache/build/$lib.lock"
  flock -n "$lock" || fail "$lib: another build of it is running (lock $cache/build/$lib.lock)"
  ls "$src_dir"/*.dsc >/dev/null 2>&1 || download_source "$lib"
  log "$lib $version: unpacking (with Debian's patches)"
  rm -rf "$work" "$prefix"
  mkdir -p "$(dirname "$work")"
  dpkg-source --no-check --no-copy -x "$src_dir"/*.dsc "$work" >"$src_dir/unpack.log" 2>&1 ||
    fail "$lib: dpkg-source -x (see $src_dir/unpack.log)"
  local deps=""
  for dep in ${needs[$lib]:-}; do deps+="${prefix_of[$dep]} "; done
  toolchain_file "$work/_toolchain.cmake" "$deps"
  log "$lib $version: building into $prefix (log $cache/build/$lib.log)"
  # shellcheck disable=SC2086
  if ! "build_${lib//-/_}" "$work" "$prefix" $deps >"$cache/build/$lib.log" 2>&1; then
    tail -n 30 "$cache/build/$lib.log" >&2
    fail "$lib: build (full log $cache/build/$lib.log)"
  fi
  touch "$prefix/.complete"
  rm -rf "$work"
  log "$lib $version: done in $((SECONDS - started)) s"
  exec {lock}>&-
}

for lib in "${missing[@]}"; do build_one "$lib"; done
du -sh "$cache"/*-*/ 2>/dev/null | sed 's/^/  /' >&2 || true
log "all libraries built in $SECONDS s"
