#!/usr/bin/env bash
# Validates the desktop entry and the AppStream metainfo, installs into a
# scratch prefix, checks that everything they name is where they say and
# that a software centre lists the program in Chinese, and has Debian's own
# checker look at the package.
set -euo pipefail
build=$1
source=$2
id=io.github.nobr.Nobr
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

desktop-file-validate "$source/packaging/$id.desktop"
appstreamcli validate --no-net --pedantic "$source/packaging/$id.metainfo.xml"

cmake --install "$build" --prefix "$prefix" >/dev/null
entry="$prefix/share/applications/$id.desktop"
[ -f "$entry" ] || fail "no desktop entry installed"
exec_name=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")
[ -x "$prefix/bin/$exec_name" ] || fail "Exec=$exec_name is not installed in bin"
icon=$(sed -n 's/^Icon=//p' "$entry")
[ -f "$prefix/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "no scalable icon $icon"
for size in 48 128 256; do
  file "$prefix/share/icons/hicolor/${size}x${size}/apps/$icon.png" | grep -q "$size x $size" ||
    fail "no ${size}px icon $icon"
done
metainfo="$prefix/share/metainfo/$id.metainfo.xml"
[ -f "$metainfo" ] || fail "no metainfo installed"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" || fail "metainfo names another desktop entry"
grep -q "<binary>$exec_name</binary>" "$metainfo" || fail "metainfo names another program"
# Software centres and file managers should agree on what the program opens.
entry_types=$(sed -n 's/^MimeType=//p' "$entry" | tr ';' '\n' | sed '/^$/d' | sort)
metainfo_types=$(sed -n 's|.*<mediatype>\(.*\)</mediatype>.*|\1|p' "$metainfo" | sort)
[ -n "$entry_types" ] || fail "the desktop entry opens no file type"
[ "$entry_types" = "$metainfo_types" ] ||
  fail "desktop entry opens [$entry_types], metainfo declares [$metainfo_types]"
# The menu's search and the software centre's find the program by the same
# words in each language.
for lang in "" zh_TW zh_CN; do
  entry_words=$(sed -n "s/^Keywords${lang:+\\[$lang\\]}=//p" "$entry" | tr ';' '\n' | sed '/^$/d' | sort)
  metainfo_words=$(sed -n "s|.*<keyword${lang:+ xml:lang=\"$lang\"}>\(.*\)</keyword>.*|\1|p" "$metainfo" | sort)
  [ -n "$entry_words" ] && [ "$entry_words" = "$metainfo_words" ] ||
    fail "keywords${lang:+ in $lang}: desktop entry [$entry_words], metainfo [$metainfo_words]"
done
# The launcher's busy cursor ends when the window is up, not after a time-out.
grep -qx 'StartupNotify=true' "$entry" || fail "the desktop entry does not ask for startup notification"

# A software centre lists what the distribution composes from the installed
# files (the metainfo and the desktop entry). On a Chinese
# desktop it shows the program's Chinese name, summary and description, and
# AppStream's search finds the program by the words people look for.
appstreamcli compose --no-net --prefix=/ --origin=nobr --result-root="$prefix/composed" "$prefix" >/dev/null ||
  fail "AppStream cannot compose catalog data from the installed files"
listing() {  # locale, search terms
  local locale=$1 reader=(/usr/bin/python3 "$source/tests/packaging/software_centre.py" "$prefix/composed/share/swcatalog/xml/nobr.xml.gz" "$id")
  shift
  if [ "$locale" = C.UTF-8 ]; then
    env -u LANGUAGE LANG=C.UTF-8 LC_ALL=C.UTF-8 "${reader[@]}" "$@"
  else
    "$source/tests/l10n/with-locale" "$locale" "${reader[@]}" "$@"
  fi
}
expect_listing() {  # what the listing shows, locale, name
  grep -qxF "name: $3" <<<"$1" || fail "under $2 the software centre lists: $1"
  local unlisted
  unlisted=$(grep ': not listed$' <<<"$1" || true)
  [ -z "$unlisted" ] || fail "under $2 the software centre's search misses the program: $unlisted"
}
# Each language's word for joining is among its keywords, not only found in
# a summary that happens to hold it; the newest release has notes.
expect_keyword() {  # what the listing shows, locale, word
  grep -q "^keywords: \(.*; \)\?$3\(;\|$\)" <<<"$1" || fail "under $2 the keywords lack $3: $(grep '^keywords:' <<<"$1")"
}
english=$(listing C.UTF-8 HTML forum clipboard table br join)
expect_listing "$english" C.UTF-8 nobr
expect_keyword "$english" C.UTF-8 join
grep -q '^release [0-9.]*: [^ ]' <<<"$english" || fail "the newest release has no notes: $(grep '^release' <<<"$english")"
while read -r locale name join terms; do
  # shellcheck disable=SC2086  # each term is a word of its own
  seen=$(listing "$locale" $join $terms)
  expect_listing "$seen" "$locale" "$name"
  expect_keyword "$seen" "$locale" "$join"
  for field in summary description; do
    [ "$(grep "^$field:" <<<"$seen")" != "$(grep "^$field:" <<<"$english")" ] ||
      fail "under $locale the $field is not translated: $(grep "^$field:" <<<"$seen")"
  done
  # The release notes are English: the AppStream of Debian 12 loses a
  # release's untranslated notes from the catalog once it has translated ones.
  grep -q '^release [0-9.]*: [^ ]' <<<"$seen" || fail "under $locale the newest release has no notes"
done <<'EOF'
zh_TW.UTF-8 去掉換行 合併 論壇 討論區 剪貼簿 表格 HTML 換行
zh_CN.UTF-8 去掉换行 合并 论坛 讨论区 剪贴板 表格 HTML 换行
EOF

# The Debian package depends on Debian's Qt 6 runtime and recommends its
# Wayland plugin.
(cd "$build" && cpack -G DEB -B "$prefix/deb" >/dev/null)
deb=$(ls "$prefix"/deb/nobr_*.deb)
depends=$(dpkg-deb -f "$deb" Depends)
[[ $depends == *libqt6widgets6* ]] || fail "the package does not depend on Qt 6 Widgets: $depends"
recommends=$(dpkg-deb -f "$deb" Recommends)
[[ $recommends == *qt6-wayland* ]] || fail "the package does not recommend Qt's Wayland plugin: $recommends"
contents=$(dpkg-deb -c "$deb")
[[ $contents == *" ./usr/bin/nobr"* ]] || fail "the package has no /usr/bin/nobr"

# The package, the software centre and the release agree on where the
# project lives and which version this is.
homepage=$(dpkg-deb -f "$deb" Homepage)
grep -qxF "bug tracker: $homepage/issues" <<<"$english" || fail "bugs go elsewhere than $homepage/issues: $english"
grep -qxF "source: $homepage" <<<"$english" || fail "the source is elsewhere than $homepage: $english"
version=$(dpkg-deb -f "$deb" Version)
grep -q "^release $version: " <<<"$english" || fail "the newest release is not $version: $(grep '^release' <<<"$english")"

# No error and no warning. What lintian merely notes (info, pedantic) is
# shown, and among it no hardening a Debian build has may be missing.
lintian --display-info --pedantic --fail-on error,warning "$deb" > "$prefix/lintian" || {
  cat "$prefix/lintian"
  fail "lintian finds errors or warnings in the package"
}
cat "$prefix/lintian"
! grep 'hardening-' "$prefix/lintian" || fail "the program lacks hardening a Debian build has"
# lintian cannot see the checked functions in a program that has no call
# they would check (packaging/nobr.lintian-overrides): the compile commands
# say that every file of the program is built with them all the same.
/usr/bin/python3 - "$build/compile_commands.json" "$source/src/" <<'EOF' || fail "the program is not built hardened"
import json, sys
commands, sources = json.load(open(sys.argv[1])), sys.argv[2]
flags = ("-D_FORTIFY_SOURCE=", "-fstack-protector-strong")
ours = [c for c in commands if c["file"].startswith(sources)]
bare = [c["file"] for c in ours if not all(f in c["command"] for f in flags)]
print(f"{len(ours) - len(bare)} of the program's {len(ours)} files compiled with {' and '.join(flags)}")
sys.exit(1 if bare or not ours else 0)
EOF
echo ok
