#!/usr/bin/env bash
# The AppStream metainfo beside the desktop entry: it validates, names the
# desktop entry by the id the program gives Qt (the desktop file's name), and
# its newest release is the version that `quelvarin --version` prints.
#
#   metainfo.sh METAINFO DESKTOP_FILE QUELVARIN
#
# The id stays "quelvarin", the name the desktop entry and the icon have
# always had; appstreamcli would rather see a reverse domain name there, a
# hint that is shown but not counted as a failure. The program has no web
# site, so the metainfo names no homepage and its developer no id (which
# would be a domain name or a Fediverse account): AppStream 1.0's
# appstreamcli asks for a homepage, and that too is shown as a hint only.
# Older appstreamcli do not know that check, and refuse to be told about it.
set -euo pipefail
metainfo=$1 desktop=$2 quelvarin=$3
fail() { echo "FAIL: $*" >&2; exit 1; }

overrides=cid-desktopapp-is-not-rdns=info
appstream=$(appstreamcli --version | sed -n 's/^AppStream version: *//p')
[ -n "$appstream" ] || fail "appstreamcli --version printed no version"
if [ "$(printf '%s\n' 1.0 "$appstream" | sort -V | head -n 1)" = 1.0 ]; then
  overrides+=,url-homepage-missing=info
fi
appstreamcli validate --no-net --override="$overrides" "$metainfo" ||
  fail "appstreamcli does not accept $metainfo"
# The developer as AppStream 1.0 names one, not the old <developer_name>,
# which Debian 12's appstreamcli still takes without a word.
grep -q '<developer_name>' "$metainfo" && fail "the metainfo uses <developer_name>, not <developer>"
grep -qx '    <name>[^<]*[^< ][^<]*</name>' "$metainfo" || fail "the metainfo's <developer> has no <name>"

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
