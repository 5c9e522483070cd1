#!/usr/bin/env bash
# Checks the generated LV2 bundle: the plugin URI is ours, all 37 parameters are declared, and the
# 14 factory presets come out in the factory order in hosts that sort them by URI or by label.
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

# One line per preset: URI <tab> label <tab> program number (the factory position from 0).
presets="$(awk -v uri="$uri" '
    index($0, "<" uri ":preset") == 1 { preset = substr($0, 2, length($0) - 2) }
    /rdfs:label "/ { match($0, /"[^"]*"/); label = substr($0, RSTART + 1, RLENGTH - 2) }
    /"\^\^xsd:int/ && preset != "" {
        match($0, /"[0-9]+"\^\^xsd:int/); program = substr($0, RSTART + 1, RLENGTH - 11)
        printf "%s\t%s\t%s\n", preset, label, program; preset = ""
    }' "$bundle/manifest.ttl")"

expected="$(seq 0 13)"
for key in 1 2; do
    order="$(printf '%s\n' "$presets" | LC_ALL=C sort -t "$(printf '\t')" -k "$key,$key" | cut -f 3)"
    if [ "$order" != "$expected" ]; then
        what=$([ "$key" = 1 ] && echo URI || echo label)
        echo "sorted by $what, the presets come in the program order $(echo $order), not the factory order:"
        printf '%s\n' "$presets"
        exit 1
    fi
done

# The numbers in the URIs and labels are the factory positions.
while IFS="$(printf '\t')" read -r preset label program; do
    number="$(printf '%02d' $((program + 1)))"
    if [ "$preset" != "$uri:preset$number" ] || [ "${label#"$number "}" = "$label" ]; then
        echo "program $program is <$preset> \"$label\", expected <$uri:preset$number> \"$number …\""
        exit 1
    fi
done <<<"$presets"

echo "LV2 bundle OK: <$uri>, $count parameters, 14 presets in the factory order by URI and by label"
