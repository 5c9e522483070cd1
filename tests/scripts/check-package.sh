#!/usr/bin/env bash
# Packs a finished build as its README command does, checks that the Debian package and the tarball
# hold exactly the expected files and that the package declares its dependencies and recommendations,
# installs the package into a scratch root and runs the renderer from there, validates the desktop
# entry and the AppStream metainfo, and runs lintian, which must report no errors (its warnings are
# printed).
# Usage: check-package.sh BUILD_DIR VERSION
set -euo pipefail
build="$1"
version="$2"

arch="$(dpkg --print-architecture)"
app_id="org.ambrel_audio.ambrel"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

if ! cpack --config "$build/CPackConfig.cmake" -B "$scratch/out" >"$scratch/cpack.log" 2>&1; then
    cat "$scratch/cpack.log"
    exit 1
fi
deb="$scratch/out/ambrel_${version}_${arch}.deb"
tarball="$scratch/out/ambrel_${version}_${arch}.tar.gz"
ls -l "$deb" "$tarball"

expected="$scratch/expected"
{
    echo usr/bin/ambrel
    echo usr/bin/ambrel-render
    echo "usr/lib/vst3/Ambrel.vst3/Contents/$(uname -m)-linux/Ambrel.so"
    for file in dsp.ttl libAmbrel.so manifest.ttl ui.ttl; do echo "usr/lib/lv2/Ambrel.lv2/$file"; done
    echo "usr/share/applications/$app_id.desktop"
    echo "usr/share/metainfo/$app_id.metainfo.xml"
    for size in 16 22 24 32 48 64 128 256 512; do echo "usr/share/icons/hicolor/${size}x${size}/apps/$app_id.png"; done
    echo usr/share/man/man1/ambrel.1.gz
    echo usr/share/man/man1/ambrel-render.1.gz
    echo usr/share/doc/ambrel/copyright
    echo usr/share/doc/ambrel/changelog.gz
} | sort >"$expected"

# Files only: the folders follow from them.
files_of() { grep -v '/$' | sed 's|^\./||' | sort; }
dpkg-deb --fsys-tarfile "$deb" | tar -t | files_of >"$scratch/in-deb"
tar -tzf "$tarball" | files_of >"$scratch/in-tarball"
diff -u "$expected" "$scratch/in-deb"
diff -u "$expected" "$scratch/in-tarball"

# Runtime dependencies come from dpkg-shlibdeps, with the versions the binaries need.
depends="$(dpkg-deb -f "$deb" Depends)"
echo "Depends: $depends"
grep -q 'libc6 (>= ' <<<"$depends"
grep -q 'libasound2 (>= ' <<<"$depends"

# What the binaries use without linking it: the folder opener and the JACK library.
recommends="$(dpkg-deb -f "$deb" Recommends)"
echo "Recommends: $recommends"
grep -q '\bxdg-utils\b' <<<"$recommends"
grep -q 'libjack-jackd2-0 | libjack-0.125' <<<"$recommends"

dpkg -x "$deb" "$scratch/root"
"$scratch/root/usr/bin/ambrel-render" --version | grep -qx "ambrel-render $version"
# A private home, so that presets of the user running the check are not listed.
presets="$(HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/home/.config" "$scratch/root/usr/bin/ambrel-render" --list-presets)"
[ "$(wc -l <<<"$presets")" -eq 14 ] || { echo "expected 14 factory presets, got: $presets"; exit 1; }
grep -qx "Gold Standard" <<<"$presets"

desktop-file-validate "$scratch/root/usr/share/applications/$app_id.desktop"
appstreamcli validate --no-net --pedantic "$scratch/root/usr/share/metainfo/$app_id.metainfo.xml"

status=0
lintian --fail-on error "$deb" >"$scratch/lintian.log" 2>&1 || status=$?
grep -v "running with root privileges" "$scratch/lintian.log" || true
[ "$status" -eq 0 ] || { echo "lintian reports errors"; exit 1; }
echo "package checked: expected files, renderer runs, no lintian errors"
