#!/usr/bin/env bash
# Checks the LV2 bundle with lv2_validate: any finding fails (the build finishes the bundle after
# the toolkit's writer, tests/plugin/FinishLv2Bundle.cmake, so that none is left). The test
# product's choice parameters carry the writer's port property, which its own host tests read, so
# its check lets that one finding through (--allow-parameter-port-properties).
#   lv2_validate.sh BUNDLE [--allow-parameter-port-properties]
set -uo pipefail
bundle="$1"
allow="${2:-}"
if ! command -v lv2_validate >/dev/null; then
  echo "lv2_validate is not installed (scripts/setup.sh installs lv2-dev and sordi)"; exit 1
fi
report="$(cd "$bundle" && lv2_validate manifest.ttl dsp.ttl ui.ttl 2>&1)"
# One finding per line: the error text and the property it is about.
findings="$(printf '%s\n' "$report" | awk '/^error:/ { if (e != "") print e; e = $0; n = 0; next }
                                           e != "" && NF { n++; if (n == 2) e = e " | " $1 }
                                           END { if (e != "") print e }' | grep -v '^$')"
if [ "$allow" = --allow-parameter-port-properties ]; then
  findings="$(printf '%s\n' "$findings" | grep -Ev 'lv2core#Port> \| http://lv2plug.in/ns/lv2core#portProperty$')"
fi
if [ -n "$findings" ]; then
  echo "lv2_validate findings:"
  printf '%s\n' "$report" | tail -40
  exit 1
fi
echo "lv2_validate: ok"
