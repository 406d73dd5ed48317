# Shared by the scripts: where the project's own build of SDL3 lives when the system has none.
deps_dir="${QUORVEX_DEPS:-$HOME/.cache/quorvex-deps}"
sdl_prefix="$deps_dir/sdl3"
sdl_windows_prefix="$deps_dir/sdl3-windows"
