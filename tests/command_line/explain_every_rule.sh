#!/usr/bin/env bash
# torvex --explain CODE for every rule that has a page in doc/rules/ (the
# test rule_pages holds those pages to the catalogue): status 0, the code
# and name first, every section, and the page's example deck lines.
# Usage: explain_every_rule.sh PROGRAM
set -u
program=$1
pages=$(cd "$(dirname "$0")/../../doc/rules" && pwd)
failed=0 count=0
for page in "$pages"/[A-Z][0-9][0-9][0-9].md; do
  code=$(basename "$page" .md)
  count=$((count + 1))
  text=$("$program" --explain "$code" </dev/null)
  status=$?
  name=$(sed -n '1s/^# [A-Z0-9]* //p' "$page")
  if [ "$status" != 0 ] || [[ "$text" != "$code $name ("* ]]; then
    echo "$code: status $status, first line: ${text%%$'\n'*}"
    failed=1
    continue
  fi
  for section in 'What it finds:' 'Why it matters:' 'Example:' 'How to fix it:'; do
    grep -qx "$section" <<< "$text" || { echo "$code: no '$section'"; failed=1; }
  done
  # The example's lines, as the page has them between its fences.
  while IFS= read -r line; do
    grep -qxF "    $line" <<< "$text" || { echo "$code: example line '$line' missing"; failed=1; }
  done < <(sed -n '/^```$/,/^```$/{/^```$/d;p}' "$page")
done
[ "$count" -gt 50 ] || { echo "only $count pages"; failed=1; }
echo "$count rules explained"
exit $failed
