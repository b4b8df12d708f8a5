#!/usr/bin/env python3
"""A model whose constraints hold more grid points than the modal-run checks
keep the lines of: the point mass's set-up and the degrees of freedom in two
exclusive sets are judged all the same, from their sets of grid points, and
their findings name the lines a second reading finds (or, from standard
input, read once, the lines kept all along). The findings, the model
checks' with them, are those of the same deck without the filler, their
lines moved by the filler's: a second reading for the modal-run checks
alone reports the model's findings of the first.

    many_points.py TORVEX
"""
import json
import os
import re
import subprocess
import sys
import tempfile

# The point mass driven in 3 and 1, held in 3 by an SPC1 range that also
# holds base point 11, which the RBE2 makes dependent; dependent in an RBE3
# and an MPC besides (see the modal cases' point_mass_load_held_... deck).
HEAD = """SOL 112
CEND
TSTEP = 2
METHOD = 1
MPC = 30
PARAM,G,0.02
DLOAD = 3
SPC = 40
BEGIN BULK
"""
BODY = """EIGRL   1               100.
TSTEP,2,100,.001
TLOAD2,3,6,,,0.,.05,10.
FORCE,6,10,,1.,1.,0.,1.
CONM2,5,10,,1.+6
RBE2,20,10,3,11
RBE3,21,,12,123,1.,123,11
,UM,10,1
MPC,30,10,2,1.,11,2,-1.
SPC1,40,3,5,THRU,12
GRID,10,,0.,0.,0.
GRID,11,,1.,0.,0.
GRID,12,,2.,0.,0.
MAT1,7,206800,,.3
ENDDATA
"""
# More lines of constraints than the lines kept (250,000 grid points), in a
# set no subcase selects, before the entries the findings name; their grid
# points defined, so that the model checks find nothing in them.
FILLER_CONSTRAINTS = 125001
FILLER_LINES = 3 * FILLER_CONSTRAINTS


# The kinds of the model checks' findings.
MODEL_KINDS = ("field", "entry", "undefined", "duplicate", "section", "model_note")


def findings(torvex, filler_constraints, from_input):
    with tempfile.TemporaryDirectory() as folder:
        deck = os.path.join(folder, "deck.nas")
        with open(deck, "w") as out:
            out.write(HEAD)
            for i in range(filler_constraints):
                out.write("SPC     99      %-8d123     0.      %-8d123     0.\n" %
                          (100000 + 2 * i, 100001 + 2 * i))
            for i in range(2 * filler_constraints):
                out.write("GRID    %-8d        0.      0.      0.\n" % (100000 + i))
            out.write(BODY)
        if from_input:
            with open(deck) as text:
                run = subprocess.run([torvex, "-f", "json", "--type", "transient", "-"],
                                     stdin=text, capture_output=True, text=True)
        else:
            run = subprocess.run([torvex, "-f", "json", deck], capture_output=True, text=True)
    if run.returncode not in (0, 3):
        sys.exit("torvex exited %d: %s" % (run.returncode, run.stderr))
    found = []
    for line in run.stdout.splitlines():
        finding = json.loads(line)
        kind = finding.get("kind", "")
        if kind.startswith("modal_") or kind in MODEL_KINDS:
            found.append((finding["line"], finding["severity"], finding["message"]))
    return found


def moved(found, lines):
    """The findings with their lines, and the lines their messages name,
    moved down by lines."""
    def move(text):
        return re.sub(r"line (\d+)", lambda m: "line %d" % (int(m.group(1)) + lines), text)
    return [(None if at is None else at + lines, severity, move(message))
            for at, severity, message in found]


def main():
    torvex = sys.argv[1]
    few = findings(torvex, 0, False)
    kinds = " ".join(message for _, _, message in few)
    for said in ("this SPC1 holds it there", "which RBE2 20 (line 15) makes dependent",
                 "made dependent in 1 by RBE3 21", "made dependent in 2 by MPC 30",
                 "MAT1 7 E = \"206800\" is an integer"):
        if said not in kinds:
            sys.exit("few constraints: expected %r among %r" % (said, few))
    expected = moved(few, FILLER_LINES)
    for from_input in (False, True):
        many = findings(torvex, FILLER_CONSTRAINTS, from_input)
        if many != expected:
            sys.exit("many constraints%s: expected %r, got %r (%d findings)" %
                     (" from standard input" if from_input else "", expected, many[:20],
                      len(many)))
    print("ok")


if __name__ == "__main__":
    main()
