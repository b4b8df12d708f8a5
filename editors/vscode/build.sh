#!/usr/bin/env bash
# Packs the VS Code extension into torvex-VERSION.vsix with @vscode/vsce,
# in a scratch copy (node_modules stays out of the source tree), and checks
# its manifest. The packages come from the npm registry.
# Usage: editors/vscode/build.sh [FOLDER]   (default: build/ of the tree)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=${1:-$here/../../build}
mkdir -p "$out"
out=$(cd "$out" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cp -r "$here/." "$scratch"
cd "$scratch"
npm install --no-audit --no-fund --loglevel=error >&2
version=$(node -p 'require("./package.json").version')
npx --no-install vsce package --skip-license --allow-missing-repository \
  --out "$out/torvex-$version.vsix" >&2
python3 "$here/check_manifest.py" "$out/torvex-$version.vsix"
