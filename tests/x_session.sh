# Sourced by the window tests: a private X server on a display of its own (optionally with the
# openbox window manager, so fullscreen and window sizes take effect), a work folder, the checks
# the tests share, and a clean-up that stops the program under test and shows its output.
#
#   x_session WIDTHxHEIGHT [openbox [resizable]]
#
# resizable: a screen that changes size as a monitor's does (xrandr -s WIDTHxHEIGHT), a nested
# server (Xephyr) inside the private one, since that one keeps the size it starts with.
#
# sets DISPLAY, work (a fresh folder) and log (a file in it for the program's output); a test
# keeps the process id of the program it starts in app.

x_session() {
  work=$(mktemp -d)
  log="$work/log"
  app=
  xvfb=
  xephyr=
  trap x_session_end EXIT
  Xvfb -displayfd 3 -screen 0 "$1x24" -nolisten tcp -noreset 3>"$work/display" >/dev/null 2>&1 &
  xvfb=$!
  x_session_display
  if [ "${3:-}" = resizable ]; then
    Xephyr -displayfd 3 -screen "$1" -nolisten tcp -noreset 3>"$work/display" >/dev/null 2>&1 &
    xephyr=$!
    x_session_display
  fi
  # In a sanitizer build, leak checking stays with the headless runs: the system's D-Bus library,
  # which SDL loads for a window, leaks at exit in ways no suppression file matches reliably.
  export ASAN_OPTIONS="detect_leaks=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
  if [ "${2:-}" = openbox ]; then
    openbox >"$work/openbox.log" 2>&1 &
    # A window mapped before the manager has taken the screen is never managed: wait until it
    # names itself on the root window.
    for _ in $(seq 200); do
      xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
      sleep 0.1
    done
    cat "$work/openbox.log" >&2
    fail "the window manager did not start"
  fi
}

# The server just started takes the first free display and names it once it accepts clients, so
# tests running side by side never share one. Without -noreset it would reset whenever its last
# client leaves, and refuse the next one (the window manager, a program) while it does.
x_session_display() {
  local named=0
  for _ in $(seq 100); do
    named=$(wc -l <"$work/display")  # the number is whole once its line ends
    [ "$named" -ge 1 ] && break
    sleep 0.1
  done
  [ "$named" -ge 1 ] || fail "the X server did not start"
  export DISPLAY=":$(head -n 1 "$work/display")"
  : >"$work/display"
}

# A game folder (game) and a per-user folder (QUORVEX_HOME) of the test's own, with a real audio
# stream, as a player has, without a sound card.
game_session() {
  export SDL_AUDIO_DRIVER=dummy
  export QUORVEX_HOME=$work/home
  game=$work/game
  mkdir -p "$game"
}

x_session_end() {
  # Every step, whatever the one before it found: a program or server already gone is no failure.
  if [ -n "$app" ]; then kill "$app" 2>/dev/null || true; fi
  if [ -n "$xephyr" ]; then kill "$xephyr" 2>/dev/null || true; fi
  if [ -n "$xvfb" ]; then kill "$xvfb" 2>/dev/null || true; fi
  echo "--- last program output"; tail -n 40 "$log" 2>/dev/null || true
  rm -rf "$work"
}

fail() { echo "FAIL: $*" >&2; exit 1; }

# Starts a program with its arguments, its output in log, its process id in app, and its game
# window's id in window. The window is searched again once the game runs, since SDL may replace
# its first window while it makes the renderer.
start_program() {
  "$@" >"$log" 2>&1 &
  app=$!
  window=$(wait_for_window '^Quorvex II$')
  sleep 1
  window=$(wait_for_window '^Quorvex II$')
}
stop_program() {
  kill "$app" 2>/dev/null || true
  wait "$app" || true
  app=
}

# The id of a visible window with the name, waiting up to 20 seconds for one. Searched again and
# again: a search that meets a window being destroyed (SDL may replace its first window while it
# makes the renderer) fails with an X error.
wait_for_window() {
  local id=
  for _ in $(seq 200); do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1) || true
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  fail "no window named $1"
}
# SDL gives a button event the pointer position of the last motion it handled: after moving the
# pointer, let it settle before a button goes down or up.
settle() { sleep 0.3; }
expect() { [ "$2" = "$3" ] || fail "$1: expected '$3', got '$2'"; }

# Waits up to five seconds for a command to print the expected text: events take a frame or more
# to reach the program and the screen, longer on a busy machine.
soon() {
  local what=$1 expected=$2 got=
  shift 2
  for _ in $(seq 50); do
    got=$("$@" 2>/dev/null) || true
    [ "$got" = "$expected" ] && return 0
    sleep 0.1
  done
  fail "$what: expected '$expected', got '$got'"
}

# "inside" when the game window and its frame lie within a screen of the size given, else where
# they lie. The window's place is the server's (xdotool counts the frame in twice under openbox).
framed_inside() {
  local left right top bottom x y width height
  read -r left right top bottom < <(xprop -id "$window" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
  read -r x y width height < <(xwininfo -id "$window" |
    awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF} /Width:/ {w=$NF} /Height:/ {h=$NF}
         END {print x, y, w, h}')
  [ $((x - left)) -ge 0 ] && [ $((y - top)) -ge 0 ] && [ $((x + width + right)) -le "$1" ] &&
    [ $((y + height + bottom)) -le "$2" ] && echo inside ||
    echo "at $x,$y ${width}x$height framed $left $right $top $bottom"
}

# Waits for the program to end by itself and checks its exit status.
expect_exit() {
  local status=0
  timeout 10 tail --pid="$app" -f /dev/null || fail "$1: the run did not end"
  wait "$app" || status=$?
  app=
  expect "$1: exit status" "$status" "$2"
}
