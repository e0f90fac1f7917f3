#!/usr/bin/env bash
# Checks the LV2 bundle with lv2_validate. What the toolkit's writer itself gets wrong is listed
# and let through (a choice's port properties written on a parameter; the UI's resize feature
# written as extension data and its options interface as a feature); any other finding fails.
#   lv2_validate.sh BUNDLE
set -uo pipefail
bundle="$1"
if ! command -v lv2_validate >/dev/null; then
  echo "lv2_validate is not installed (scripts/setup.sh installs lv2-dev and sordi)"; exit 1
fi
report="$(cd "$bundle" && lv2_validate manifest.ttl dsp.ttl ui.ttl 2>&1)"
# One finding per line: the error text and the property it is about.
findings="$(printf '%s\n' "$report" | awk '/^error:/ { if (e != "") print e; e = $0; n = 0; next }
                                           e != "" && NF { n++; if (n == 2) e = e " | " $1 }
                                           END { if (e != "") print e }')"
allowed='lv2core#Port> \| http://lv2plug.in/ns/lv2core#portProperty$|lv2core#ExtensionData> \| http://lv2plug.in/ns/lv2core#extensionData$|lv2core#Feature> \| http://lv2plug.in/ns/lv2core#optionalFeature$'
unexpected="$(printf '%s\n' "$findings" | grep -v '^$' | grep -Ev "$allowed")"
if [ -n "$unexpected" ]; then
  echo "lv2_validate findings in our part of the bundle:"; printf '%s\n' "$unexpected"
  printf '%s\n' "$report" | tail -40
  exit 1
fi
echo "lv2_validate: ok ($(printf '%s\n' "$findings" | grep -c . ) findings of the toolkit's writer)"
