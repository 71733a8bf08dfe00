#!/usr/bin/env bash
# The AppStream metainfo beside the desktop entry: it validates, names the
# desktop entry by the id the program gives Qt (the desktop file's name), and
# its newest release is the version that `quelvarin --version` prints.
#
#   metainfo.sh METAINFO DESKTOP_FILE QUELVARIN
#
# The id stays "quelvarin", the name the desktop entry and the icon have
# always had; appstreamcli would rather see a reverse domain name there, a
# hint that is shown but not counted as a failure.
set -euo pipefail
metainfo=$1 desktop=$2 quelvarin=$3
fail() { echo "FAIL: $*" >&2; exit 1; }

appstreamcli validate --no-net --override=cid-desktopapp-is-not-rdns=info "$metainfo" ||
  fail "appstreamcli does not accept $metainfo"

id=$(basename "$desktop" .desktop)
[ "$(sed -n 's|^ *<id>\(.*\)</id>$|\1|p' "$metainfo")" = "$id" ] || fail "the metainfo's id is not $id"
grep -qx "  <launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
  fail "the metainfo does not launch $id.desktop"
[ "$(basename "$metainfo")" = "$id.metainfo.xml" ] || fail "the metainfo file is not named $id.metainfo.xml"
for binary in quelvarin quelvarin-render; do
  grep -qx "    <binary>$binary</binary>" "$metainfo" || fail "the metainfo does not provide $binary"
done

version=$("$quelvarin" --version | sed -n 's/^quelvarin //p')
[ -n "$version" ] || fail "quelvarin --version printed no version"
newest=$(sed -n 's|^ *<release version="\([^"]*\)".*|\1|p' "$metainfo" | head -n 1)
[ "$newest" = "$version" ] || fail "the newest release in the metainfo is $newest, not $version"
echo "PASS $id $version"
