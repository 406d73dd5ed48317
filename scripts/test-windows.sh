#!/usr/bin/env bash
# Builds for Windows and tests that build under wine64: the unit tests in process, then the
# program itself through the tests that start it (guest programs, golden frames, the install
# command, folders named in Latin accents and CJK, the launcher's golden pictures), driven by the
# Linux test binary.
# Usage: scripts/test-windows.sh   (after scripts/build.sh build)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/build-windows.sh" "$root/build-windows"

# Wine reads names and arguments in the locale's character set. The tests' wine prefix is their own,
# beside the build, so they neither need nor touch the user's ~/.wine; one that a killed run left
# half made (no stamp) is made again.
export LC_ALL=C.UTF-8 WINEDEBUG=-all WINEPREFIX="$root/build-windows/wine-prefix"
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)
"$wineserver" -k 2>/dev/null || true
if [ ! -f "$WINEPREFIX/.made" ]; then
  rm -rf "$WINEPREFIX"
  mkdir -p "$WINEPREFIX"
fi
trap '"$wineserver" -k 2>/dev/null || true' EXIT
# One wine server for the headless runs, instead of one started (for seconds) per program. Its
# services start here, with their output away from the tests' pipes (a test's runner waits for
# every holder of its pipe to end); making the prefix prints much, and skips the .NET and HTML
# runtimes, which nothing here uses.
"$wineserver" -p
WINEDLLOVERRIDES='mscoree,mshtml=' "$wine" wineboot --init >/dev/null 2>&1
# A program that crashes ends at once and fails its test, instead of waiting in wine's debugger.
"$wine" reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger /t REG_SZ /d false /f \
  >/dev/null 2>&1
touch "$WINEPREFIX/.made"
(cd "$root/build-windows" && ctest --output-on-failure)
export QUORVEX_PROGRAM="$wine $root/build-windows/quorvex.exe"
"$root/build/tests/quorvex_tests" \
  --gtest_filter='GuestProgram*:GoldenFrame*:MainLoop*:QuitBox.Snapshot*:NonAsciiPaths*:LauncherStartUp*'
# A wine server shows every window on the display it started with: the launcher's runs start a
# server of their own, on the display their test makes.
"$wineserver" -k
"$root/build/tests/quorvex_tests" --gtest_filter='LauncherShot*'
