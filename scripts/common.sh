# Shared by the build scripts: configure a build folder once, then build it.
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# Parallel jobs: HV_JOBS when set, else one per core but no more than the memory allows (a
# sanitizer build of the heaviest test files takes well over a gigabyte per compiler).
if [ -n "${HV_JOBS:-}" ]; then
  jobs="$HV_JOBS"
else
  jobs="$(nproc)"
  mem_jobs=$(( $(awk '/MemAvailable/ {print $2}' /proc/meminfo) / 1500000 ))
  [ "$mem_jobs" -lt 1 ] && mem_jobs=1
  [ "$mem_jobs" -lt "$jobs" ] && jobs="$mem_jobs"
fi

# configure DIR [cmake args...]: runs CMake only when DIR has never been configured, so a second
# run of any script rebuilds nothing that is up to date.
configure() {
  local dir="$1"
  shift
  if [ ! -f "$dir/build.ninja" ]; then
    cmake -S "$root" -B "$dir" -G Ninja "$@"
  fi
}
