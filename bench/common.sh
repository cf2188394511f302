# Shared by the stress scripts, which source it: the benchmark build, the
# scratch directory and the stopwatch's lines.
# shellcheck shell=bash

# Configures the build directory $2 for the source tree $1 (Release,
# GLYPHRAY_BENCH=ON, no tests) when it is new.
configureBench() {
  local root=$1 build=$2
  if [[ ! -f $build/CMakeCache.txt ]]; then
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DGLYPHRAY_BENCH=ON \
      -DGLYPHRAY_TESTS=OFF >/dev/null
  fi
}

# Makes the scratch directory $2.XXXXXX under $1 and sets $scratch to it;
# it goes when the script ends, unless $keep is 1.
makeScratch() {
  scratch=$(mktemp -d "$1/$2.XXXXXX")
  trap removeScratch EXIT
}
# shellcheck disable=SC2317  # run by the trap
removeScratch() {
  if ((${keep:-0})); then echo "Scratch directory kept: $scratch" >&2; else rm -rf "$scratch"; fi
}

# Prints the value of KEY from a "key=value ..." line.
field() {
  local key=$1 line=$2 kv
  for kv in $line; do if [[ ${kv%%=*} == "$key" ]]; then echo "${kv#*=}"; fi; done
}

# The median of the numbers given.
median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
