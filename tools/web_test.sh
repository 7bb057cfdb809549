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
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if node --test --test-concurrency=1 --test-timeout=900000 --test-force-exit 2>&1 | tee "$log"; then
  exit 0
fi
# A test that failed in the shared browser is played once more alone, in a browser of its own:
# some waits time out after earlier tests although the page shows what they wait for (an open
# fault of these tests). Each one played again is named; any that fails again fails the run.
mapfile -t failed < <(sed -n 's/^not ok [0-9]* - //p' "$log" | sed 's/ # .*//')
[ ${#failed[@]} -gt 0 ] || exit 1
status=0
for name in "${failed[@]}"; do
  echo "web_test: played again alone: $name"
  pattern=$(printf '%s' "$name" | sed 's/[][\\.^$*+?(){}|/]/\\&/g')
  node --test --test-concurrency=1 --test-timeout=900000 --test-force-exit \
    --test-name-pattern="^${pattern}\$" || status=1
done
exit $status
