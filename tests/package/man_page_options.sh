#!/usr/bin/env bash
# The manual page names every option that sorrel-host's --help lists (the program's own and
# serve's), so that an option added to the program without a line in the page fails here.
#   tests/package/man_page_options.sh SORREL_HOST MAN_PAGE
set -euo pipefail
host="$1" page="$2"
missing=0
for option in $( { "$host" --help; "$host" serve --help; } | grep -o -- '--[a-z][a-z-]*' | sort -u); do
  [ "$option" = "--help" ] && continue
  # groff writes "-" as "\-" in the page.
  if ! grep -qF -- "$(printf %s "$option" | sed 's/-/\\-/g')" "$page"; then
    echo "sorrel-host(1) does not name $option"
    missing=1
  fi
done
exit "$missing"
