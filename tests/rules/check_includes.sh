#!/usr/bin/env bash
# The layers of the program, each including only the ones below it:
#   formats <- platform <- common <- ifo, image, settings, production <- console
# Reads every quoted include under <root>/app and <root>/platform and prints
# each one that reaches a folder beside or above its own; fails if any does.
# The format library may use the platform's header-only error type, no Qt.
set -u
root=${1:?usage: check_includes.sh <source root>}
cd "$root" || exit 2

allowed() {  # folder of the including file -> layer folders it may include
  case $1 in
    formats) echo "formats platform/vb_error.h" ;;
    platform) echo "platform formats" ;;
    common) echo "common platform formats" ;;
    ifo | image | settings | production) echo "$1 common platform formats" ;;
    console) echo "console ifo image settings production common platform formats" ;;
  esac
}
layers=" formats platform common ifo image settings production console "

bad=0
while IFS= read -r -d '' file; do
  case $file in
    app/*) folder=${file#app/}; folder=${folder%%/*} ;;
    *) folder=platform ;;
  esac
  may=$(allowed "$folder")
  [ -n "$may" ] || continue
  n=0
  while IFS= read -r line; do
    n=$((n + 1))
    [[ $line =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*([\"\<])([^\">]+) ]] || continue
    kind=${BASH_REMATCH[1]} target=${BASH_REMATCH[2]}
    if [ "$kind" = "<" ]; then
      if [ "$folder" = formats ] && [[ $target == Q* ]]; then
        echo "$file:$n: $target: the format library uses no Qt"
        bad=1
      fi
      continue
    fi
    top=${target%%/*}
    [ "$top" != "$target" ] || continue          # a file beside this one
    [[ $layers == *" $top "* ]] || continue      # not a layer of the program
    ok=0
    for m in $may; do
      if [ "$m" = "$top" ] || [ "$m" = "$target" ]; then ok=1; fi
    done
    if [ $ok = 0 ]; then
      echo "$file:$n: $target: $folder may include only $may"
      bad=1
    fi
  done < "$file"
done < <(find app platform -type f \( -name '*.h' -o -name '*.cpp' \) -print0 2>/dev/null | sort -z)
exit $bad
