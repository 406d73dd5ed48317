#!/usr/bin/env bash
# Sets up, builds and starts the program; arguments go to the program.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/build.sh" "$root/build"
# Without --data-dir or --install the launcher opens; with nothing installed, say where a game to
# try comes from. The per-user folder is the program's: QUORVEX_HOME, else the desktop's data folder.
home="${QUORVEX_HOME:-${XDG_DATA_HOME:-$HOME/.local/share}/Lanternfall/Quorvex II}"
case " $* " in
  *" --data-dir "* | *" --install "* | *" --help "* | *" --headless-test "*) ;;
  *) [ -f "$home/game/install.ok" ] ||
       echo "[run] Nothing is installed yet: bash scripts/demo.sh plays the demo release, made here from source." ;;
esac
exec "$root/build/quorvex" "$@"
