#!/usr/bin/env bash
# Checks the generated LV2 bundle: the plugin URI is ours and all 37 parameters are declared.
set -euo pipefail
bundle="$1"
uri="$2"

grep -q "<$uri>" "$bundle/manifest.ttl" || { echo "manifest.ttl does not name <$uri>"; exit 1; }
grep -q "a lv2:Plugin" "$bundle/manifest.ttl" || { echo "manifest.ttl declares no plugin"; exit 1; }

count="$(grep -c "a lv2:Parameter" "$bundle/dsp.ttl")"
if [ "$count" -ne 37 ]; then
    echo "dsp.ttl declares $count parameters, expected 37"
    exit 1
fi
echo "LV2 bundle OK: <$uri>, $count parameters"
