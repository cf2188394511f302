#!/bin/sh
# The .glb in a real browser: installs three.js and the Khronos glTF
# validator from npm into WORK on first run, writes a sample .glb with
# GLB_SAMPLE, and runs check_glb.mjs, which validates it and shows it in
# headless Chromium.
#
#   run_browser_test.sh GLB_SAMPLE WORK
set -eu
sample=$1
work=$2
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$work"
work=$(cd "$work" && pwd)

fail() {
  echo "browser test: $*" >&2
  exit 1
}

browser=
for candidate in "${CHROMIUM:-}" /usr/bin/chromium-headless-shell \
    /usr/lib/chromium/chromium-headless-shell /usr/bin/chromium /usr/lib/chromium/chromium; do
  if [ -n "$candidate" ] && [ -x "$candidate" ]; then
    browser=$candidate
    break
  fi
done
[ -n "$browser" ] || fail "no Chromium found (Debian: apt-get install chromium-headless-shell, or set CHROMIUM)"
command -v node >/dev/null || fail "node is not on PATH (Debian: apt-get install nodejs)"

if [ ! -f "$work/node_modules/three/package.json" ] ||
   [ ! -f "$work/node_modules/gltf-validator/package.json" ]; then
  echo "browser test: installing three and gltf-validator from npm into $work" >&2
  command -v npm >/dev/null || fail "npm is not on PATH; it installs three and gltf-validator"
  if ! npm install --prefix "$work" --no-audit --no-fund --no-save --fetch-retries=1 \
      --fetch-timeout=30000 three gltf-validator \
      > "$work/npm-install.log" 2>&1; then
    tail -n 20 "$work/npm-install.log" >&2
    fail "could not install three and gltf-validator from the npm registry (see above)"
  fi
fi

cp "$here/page.html" "$work/page.html"
"$sample" "$work/model.glb" "$work/expected.json" || fail "$sample failed"
exec node "$here/check_glb.mjs" "$work" "$browser"
