#!/usr/bin/env bash
# Runs the unit tests' small-disk cases (SmallDisk.*) with their per-user folder on a 2 MB tmpfs,
# room for one saved state, mounted in a mount namespace of the test's own: as root, or as a user
# where the system allows user namespaces. Skipped (77) where neither is allowed.
# Usage: small_disk_test.sh QUORVEX_TESTS
set -euo pipefail
tests=$1
disk=$(mktemp -d)
trap 'rm -rf "$disk"' EXIT
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(--map-root-user)
# Tried with the mount itself: some systems allow the namespace but not a mount in it.
if ! unshare "${as_root[@]}" --mount sh -c 'mount -t tmpfs -o size=2m tmpfs "$1"' _ "$disk" 2>/dev/null; then
  echo "SKIP: no mount namespace with a tmpfs of its own may be made here"
  exit 77
fi
unshare "${as_root[@]}" --mount bash -c '
  set -e
  mount -t tmpfs -o size=2m tmpfs "$1"
  QUORVEX_SMALL_DISK="$1" "$2" --gtest_filter="SmallDisk.*"' _ "$disk" "$tests"
