#!/usr/bin/env bash
# The program is built in layers, each over those below it only: the text
# core, the charset, the command runner, the text box, the window, then
# main.cpp. CMake links each library to the ones below, but a header needs
# no link to be included, so this reads every #include "…" under src/ and
# fails on one that reaches up a layer, and on any Qt header in the text
# core, which is plain C++. Inside the text box the roles are layers too:
# what the text is measured in (model), how it is drawn (render), what
# helpers see of the box (memo_interface.h), then what keys, the mouse and
# the input method do, the clipboard and the screen reader's side, then the
# control that owns the text and every edit, the mouse's controller over
# it, then the box itself; the accessibility factory is the one helper that
# knows TMemo.
set -euo pipefail
src=${1:?usage: layer_includes.sh SOURCE_DIR}/src
cd "$src"

rank() {
  case $1 in
    text) echo 0 ;; charset) echo 1 ;; command) echo 2 ;;
    memo) echo 3 ;; ui) echo 4 ;; main.cpp) echo 5 ;;
    *) echo -1 ;;
  esac
}

# The role of a file or header under memo/, by its path there.
role() {
  case $1 in
    input/mouse_controller.*) echo 5 ;;
    model/*) echo 0 ;; render/*) echo 1 ;; memo_interface.h) echo 2 ;;
    input/* | clipboard/* | accessibility/*) echo 3 ;;
    control/*) echo 4 ;;
    memo.h | memo.cpp) echo 6 ;;
    *) echo -1 ;;
  esac
}

faults=0
files=0
includes=0
fault() { echo "FAIL: $*" >&2; faults=$((faults + 1)); }

while IFS= read -r file; do
  files=$((files + 1))
  layer=${file%%/*}
  own=$(rank "$layer")
  [ "$own" -ge 0 ] || { fault "$file is in no layer"; continue; }
  while IFS=: read -r line included; do
    includes=$((includes + 1))
    case $included in
      */*) target=${included%%/*} ;;
      *) continue ;;  # beside the file, or made from it (ui_Unit1.h)
    esac
    theirs=$(rank "$target")
    if [ "$theirs" -lt 0 ]; then
      fault "$file:$line includes \"$included\", in no layer"
    elif [ "$theirs" -gt "$own" ]; then
      fault "$file:$line includes \"$included\": $layer is below $target"
    elif [ "$layer" = memo ] && [ "$target" = memo ]; then
      mine=$(role "${file#memo/}")
      wanted=$(role "${included#memo/}")
      if [ "$mine" -lt 0 ] || [ "$wanted" -lt 0 ]; then
        fault "$file:$line includes \"$included\": a part of the text box in no role"
      elif [ "$wanted" -gt "$mine" ] && [ "$file" != memo/accessibility/accessibility_factory.cpp ]; then
        fault "$file:$line includes \"$included\", a role above its own"
      fi
    fi
  done < <(grep -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" \
             | sed -E 's/^([0-9]+):[^"]*"([^"]*)".*/\1:\2/')
done < <(find . -name '*.h' -o -name '*.cpp' | sed 's#^\./##' | sort)

while IFS= read -r hit; do
  fault "$hit: the text core includes Qt"
done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*<Q' text || true)

[ "$files" -gt 0 ] || fault "no sources found under $src"
if [ "$faults" -gt 0 ]; then
  echo "$faults include(s) out of layer" >&2
  exit 1
fi
echo "$includes includes in $files files: none reaches up (text < charset < command < memo < ui < main.cpp;" \
     "in memo: model < render < memo_interface.h < input, clipboard, accessibility < control < input/mouse_controller < memo.h), no Qt in text"
