#!/usr/bin/env bash
# The browser build's tests: builds the site (tools/web.sh), installs Debian's Chromium and the
# pinned puppeteer-core (tests/web/package-lock.json), and plays the site in Chromium as a phone,
# tablets and a desktop (tests/web/*.test.js). Screenshots go to build-web/web-test-shots/.
set -euo pipefail
cd "$(dirname "$0")/.."

if ! command -v chromium >/dev/null && [ -z "${CHROMIUM:-}" ]; then
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -q
  "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends chromium
fi

# puppeteer-core brings no browser of its own; Debian's is used. It is fetched while the site
# builds.
(cd tests/web && npm ci --no-audit --no-fund --loglevel=error) &
npm_ci=$!
site=$(bash tools/web.sh | tail -1)
wait "$npm_ci"

cd tests/web
export ORBIT_WEB_SITE="$site"
exec node --test --test-concurrency=1 --test-timeout=900000 --test-force-exit
