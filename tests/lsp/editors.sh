#!/usr/bin/env bash
# Real editors against torvex --lsp, scripted: Neovim's built-in client
# (neovim.lua, headless) and Emacs with eglot (eglot_test.el, batch), each
# on a fresh copy of workspace/: the findings on their lines in both files,
# an edit that mends one, go to definition into the included file, and
# (eglot) shutdown and exit.
# Usage: editors.sh PROGRAM [neovim|emacs]...   (default: both)
set -u
program=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
shift
here=$(cd "$(dirname "$0")" && pwd)
editors=("$@")
[ ${#editors[@]} -eq 0 ] && editors=(neovim emacs)
failed=0
for editor in "${editors[@]}"; do
  workspace=$(mktemp -d)
  cp -r "$here/workspace/." "$workspace"
  echo "== $editor"
  case $editor in
    neovim)
      # No user's configuration, no swap files; the script quits.
      TORVEX=$program WORKSPACE=$workspace timeout 120 \
        nvim --headless --clean -u NONE -n -c "luafile $here/neovim.lua" </dev/null
      ;;
    emacs)
      # No user's init file; Debian's site files load the packaged eglot.
      TORVEX=$program WORKSPACE=$workspace timeout 120 \
        emacs --batch -q -l "$here/eglot_test.el" </dev/null 2>/dev/null
      ;;
    *) echo "unknown editor $editor"; exit 2 ;;
  esac
  status=$?
  rm -rf "$workspace"
  if [ $status -ne 0 ]; then
    echo "$editor: status $status"
    failed=1
  fi
done
exit $failed
