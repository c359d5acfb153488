# Shared by the build scripts: configure a build folder once, then build it.
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="$(nproc)"

# configure DIR [cmake args...]: runs CMake only when DIR has never been configured, so a second
# run of any script rebuilds nothing that is up to date.
configure() {
  local dir="$1"
  shift
  if [ ! -f "$dir/build.ninja" ]; then
    cmake -S "$root" -B "$dir" -G Ninja "$@"
  fi
}
