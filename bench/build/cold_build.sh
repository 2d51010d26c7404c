#!/usr/bin/env bash
# A cold build of one commit, for the figures in README.md:
#   bench/build/cold_build.sh <commit> <jobs> <label>
# Clones the repository at <commit> into /tmp/buildfig-src-<label>, configures as scripts/build does
# and builds into /tmp/buildfig-<label> with ccache off, under `nice` so that others on a shared
# machine keep their share. Prints wall and CPU time (user + system of every process of the build),
# the machine's load while it ran (one-minute load average, sampled every minute) and the size of
# the objects, then deletes both folders.
set -euo pipefail
commit="$1"; jobs="$2"; label="$3"
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
src="/tmp/buildfig-src-$label"; out="/tmp/buildfig-$label"; load="$(mktemp)"; times="$(mktemp)"
rm -rf "$src" "$out"
git clone -q "$repo" "$src"
git -C "$src" checkout -q "$commit"
cmake -S "$src" -B "$out" -G Ninja -DPython_EXECUTABLE=/usr/bin/python3.11 >/dev/null
(while sleep 60; do cut -d' ' -f1 /proc/loadavg >>"$load"; done) &
sampler=$!
CCACHE_DISABLE=1 /usr/bin/time -f "%e %U %S" -o "$times" nice -n 10 cmake --build "$out" -j "$jobs" >"$out.log" 2>&1
kill "$sampler"
read -r wall user sys <"$times"
echo "$label: commit $(git -C "$src" rev-parse --short HEAD), -j$jobs"
awk -v w="$wall" -v u="$user" -v s="$sys" \
  'BEGIN { printf "wall %.1f min, CPU %.1f min (user %.1f + sys %.1f)\n", w/60, (u+s)/60, u/60, s/60 }'
sort -n "$load" | awk '{ a[NR] = $1 } END { if (NR) printf "load: min %s, median %s, max %s\n", a[1], a[int((NR+1)/2)], a[NR] }'
echo "objects: $(find "$out" -name '*.o' -print0 | du -ch --files0-from=- | tail -1 | cut -f1)," \
     "split debug information: $(find "$out" -name '*.dwo' -print0 | du -ch --files0-from=- | tail -1 | cut -f1)"
rm -rf "$src" "$out" "$out.log" "$load" "$times"
