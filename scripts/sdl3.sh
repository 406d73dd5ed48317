# Sourced by the scripts: builds SDL3 from Debian's own source package of the next release (kept
# in the cache folder once downloaded) into a prefix.
#   build_sdl3 PREFIX [cmake options...]
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"

build_sdl3() {
  local prefix=$1
  shift
  echo "[setup] building SDL3 from Debian's source package into $prefix"
  local source_dir="$deps_dir/sdl3-source"
  if ! ls "$source_dir"/libsdl3_*.orig.tar.* >/dev/null 2>&1; then
    local apt_dir="$deps_dir/apt"
    mkdir -p "$apt_dir/lists/partial" "$apt_dir/archives/partial" "$source_dir"
    # The same mirror as the machine's own Debian sources, in a private apt configuration that
    # leaves the system's untouched.
    local mirror
    mirror=$(cat /etc/apt/sources.list /etc/apt/sources.list.d/*.sources /etc/apt/sources.list.d/*.list 2>/dev/null \
      | grep -E '^(URIs:|deb )' | grep -v security | grep -oE 'https?://[^ ]+' | head -n 1 || true)
    mirror="${mirror:-http://deb.debian.org/debian}"
    echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $mirror trixie main" > "$apt_dir/sources.list"
    local apt_opts=(
      -o "Dir::Etc::SourceList=$apt_dir/sources.list" -o Dir::Etc::SourceParts=/dev/null
      -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache::Archives=$apt_dir/archives"
      -o "Dir::Cache=$apt_dir"
    )
    apt-get "${apt_opts[@]}" update -q
    (cd "$source_dir" && apt-get "${apt_opts[@]}" source --download-only libsdl3)
  fi
  local work
  work=$(mktemp -d)
  tar -xf "$(ls "$source_dir"/libsdl3_*.orig.tar.* | head -n 1)" -C "$work"
  local sdl_src
  sdl_src=$(find "$work" -mindepth 1 -maxdepth 1 -type d | head -n 1)
  cmake -S "$sdl_src" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DSDL_TESTS=OFF -DSDL_EXAMPLES=OFF -DSDL_TEST_LIBRARY=OFF -DSDL_INSTALL_TESTS=OFF "$@"
  cmake --build "$work/build"
  cmake --install "$work/build"
  rm -rf "$work"
  echo "[setup] SDL3 installed into $prefix"
}
