#!/usr/bin/env bash
# Unpacks Debian's source package of Dear ImGui (the version libimgui-dev is built from) into
# DEST, for builds that have no packaged ImGui library, such as the MinGW-w64 cross build.
# A private apt configuration under DEST carries deb-src entries derived from the machine's own
# deb entries, so the system's apt setup is left untouched. Safe to run again: an unpacked tree
# of the wanted version is kept.
#
# usage: scripts/fetch-imgui-source.sh DEST [VERSION]   (VERSION defaults to 1.86)
set -euo pipefail

dest="${1:?usage: $0 DEST [VERSION]}"
want="${2:-1.86}"
mkdir -p "$dest"
dest="$(cd "$dest" && pwd)"
tree="$dest/imgui-$want"
if [ -f "$tree/imgui.cpp" ] && grep -q "IMGUI_VERSION  *\"$want\"" "$tree/imgui.h"; then
    echo "$tree"
    exit 0
fi

apt_dir="$dest/apt"
rm -rf "$apt_dir"
mkdir -p "$apt_dir/sources.list.d" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"

# deb822 files: every stanza of Types: deb becomes one of Types: deb-src.
for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    awk '
        BEGIN { RS = ""; ORS = "\n\n"; FS = "\n" }
        {
            is_deb = 0; enabled = 1; out = ""
            for (i = 1; i <= NF; i++) {
                line = $i
                if (line ~ /^Types:/) {
                    n = split(substr(line, 7), types, /[ \t]+/)
                    for (t = 1; t <= n; t++) if (types[t] == "deb") is_deb = 1
                    line = "Types: deb-src"
                } else if (line ~ /^Enabled:[ \t]*no/) {
                    enabled = 0
                }
                out = out (out == "" ? "" : "\n") line
            }
            if (is_deb && enabled) print out
        }' "$f" >"$apt_dir/sources.list.d/$(basename "$f")"
done
# One-line lists: "deb URI SUITE COMPONENTS" becomes "deb-src ...".
for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    sed -n -E 's/^[[:space:]]*deb[[:space:]]+/deb-src /p' "$f" \
        >"$apt_dir/sources.list.d/$(basename "$f" | tr / _).list"
done

apt_opts=(
    -o "Dir::Etc::SourceList=/dev/null"
    -o "Dir::Etc::SourceParts=$apt_dir/sources.list.d"
    -o "Dir::State::Lists=$apt_dir/lists"
    -o "Dir::Cache=$apt_dir/cache"
    -o "Debug::NoLocking=1"
    -o "APT::Sandbox::User=root"
)
apt-get "${apt_opts[@]}" -qq update
work="$dest/download"
rm -rf "$work"
mkdir -p "$work"
# The Debian revision of the wanted upstream version (e.g. 1.86 -> 1.86+ds-1).
version="$(apt-cache "${apt_opts[@]}" showsrc imgui | sed -n 's/^Version: //p' |
    grep -E "^$want([+~-]|\$)" | head -n 1 || true)"
if [ -z "$version" ]; then
    echo "fetch-imgui-source: no source package of imgui $want in the configured suites" >&2
    exit 1
fi
(cd "$work" && apt-get "${apt_opts[@]}" -qq source "imgui=$version" >/dev/null)
unpacked="$(find "$work" -mindepth 1 -maxdepth 1 -type d -name 'imgui-*' | head -n 1)"
if [ -z "$unpacked" ] || [ ! -f "$unpacked/imgui.cpp" ]; then
    echo "fetch-imgui-source: no unpacked imgui source in $work" >&2
    exit 1
fi
rm -rf "$tree"
mv "$unpacked" "$tree"
rm -rf "$work" "$apt_dir"
echo "$tree"
