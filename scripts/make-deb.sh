#!/usr/bin/env bash
# Builds the Debian package tavrix_<version>-<revision>_<arch>.deb with CPack, in its own lean
# build folder (programs only, no updater: the package manager updates the launcher).
#   scripts/make-deb.sh [--demo] [-DTAVRIX_CONTENT_BASE=https://host/tavrix/ ...]
# Arguments go to CMake's configure step: a server's build passes its settings there (README);
# the configure step refuses the example addresses. --demo, only as the first argument, asks for
# a package for the demo and the tests instead, named tavrix_<version>-<revision>_<arch>-demo.deb.
# TAVRIX_DEB_BUILD_DIR names the build folder (default: build-deb); the package lands in it.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD
build=${TAVRIX_DEB_BUILD_DIR:-$top/build-deb}
demo=OFF
if [ "${1:-}" = --demo ]; then
    demo=ON
    shift
fi
scripts/install-deps.sh

# Debian's hardening and optimisation flags, as a Debian build of the package would use.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
CXXFLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
LDFLAGS="$(dpkg-buildflags --get LDFLAGS)"
export CXXFLAGS LDFLAGS
# The settings come from these arguments alone, never from an earlier run's cache.
rm -f "$build/CMakeCache.txt"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DTAVRIX_SELF_UPDATE=OFF \
      -DTAVRIX_DEMO_BUILD=$demo -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_INSTALL_BINDIR=games "$@"
cmake --build "$build" -j"$(nproc)"
rm -f "$build"/tavrix_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
ls "$build"/tavrix_*.deb
