#!/usr/bin/env python3
"""A model whose constraints hold more grid points than the modal-run checks
keep: the rules that need them are left out with a note, where the same deck
with few constraints gives their error.

    many_points.py TORVEX
"""
import json
import os
import subprocess
import sys
import tempfile

HEAD = """SOL 111
CEND
METHOD = 3
FREQUENCY = 2
SPC = 1
BEGIN BULK
EIGRL   3                       10
FREQ1   2       1.      1.      10
RBE2    20      10      3       11
SPC     1       11      3
"""


def kinds(torvex, filler_lines):
    with tempfile.TemporaryDirectory() as folder:
        deck = os.path.join(folder, "deck.nas")
        with open(deck, "w") as out:
            out.write(HEAD)
            for i in range(filler_lines):
                out.write("SPC     1       %-8d123     %-8d123\n" % (100000 + 2 * i, 100001 + 2 * i))
            out.write("ENDDATA\n")
        run = subprocess.run([torvex, "-f", "json", deck], capture_output=True, text=True)
        if run.returncode not in (0, 3):
            sys.exit("torvex exited %d: %s" % (run.returncode, run.stderr))
        found = []
        for line in run.stdout.splitlines():
            finding = json.loads(line)
            if finding.get("kind") == "modal_dof_sets":
                found.append((finding["severity"], finding["message"]))
        return found


def main():
    torvex = sys.argv[1]
    few = kinds(torvex, 10)
    if [severity for severity, _ in few] != ["error"] or "holds grid point 11 in 3" not in few[0][1]:
        sys.exit("few constraints: expected the error of grid point 11, got %r" % few)
    many = kinds(torvex, 125001)
    if [severity for severity, _ in many] != ["note"] or "not checked" not in many[0][1]:
        sys.exit("many constraints: expected the note alone, got %r" % many)
    print("ok")


if __name__ == "__main__":
    main()
