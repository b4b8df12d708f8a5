#!/usr/bin/env python3
"""Every finding of every command-line case deck has the code of a rule of
the catalogue: the decks of decks/ (the include tree too), the decks of the
references, model and modal tables, and the examples, each checked in the
json format with the mass properties and with --mass. A finding made
without a code, or with one the catalogue lacks, fails here.
Usage: every_finding_has_a_code.py [RUNNER...] PROGRAM"""
import glob
import json
import os
import subprocess
import sys
import tempfile

here = os.path.dirname(os.path.abspath(__file__))
root = os.path.join(here, "..", "..")
sys.path.insert(0, os.path.join(here, "references"))
from run_cases import read_cases  # noqa: E402


def main():
    program = sys.argv[1:-1] + [os.path.abspath(sys.argv[-1])]
    known, unknown, problems, findings, decks = {}, set(), [], 0, 0

    def is_rule(code):
        if code not in known:
            run = subprocess.run(program + ["--explain", code], capture_output=True,
                                 stdin=subprocess.DEVNULL)
            known[code] = run.returncode == 0 and run.stdout.startswith(code.encode())
        return known[code]

    def check(folder, deck, options=()):
        nonlocal findings, decks
        decks += 1
        for extra in (["--with-mass"], ["--mass"]):
            run = subprocess.run(program + ["-f", "json", *options, *extra, deck], cwd=folder,
                                 capture_output=True, stdin=subprocess.DEVNULL,
                                 env=dict(os.environ, TORVEX_TEST_LOADS="loads"))
            for line in run.stdout.decode("utf-8", "replace").splitlines():
                item = json.loads(line)
                listed = item.get("findings", []) if item.get("kind") == "mass_properties" \
                    else [item] if "severity" in item else []
                for finding in listed:
                    findings += 1
                    code = finding.get("code")
                    if not isinstance(code, str) or not is_rule(code):
                        problems.append(f"{deck} ({' '.join(options + tuple(extra))}): "
                                        f"{finding.get('kind')}: {finding.get('message')} "
                                        f"has code {code!r}")

    decks_folder = os.path.join(here, "decks")
    for deck in sorted(glob.glob(os.path.join(decks_folder, "**", "*.nas"), recursive=True)):
        check(decks_folder, os.path.relpath(deck, decks_folder))
    for table in ("references", "model", "modal"):
        for case in read_cases(os.path.join(here, table, "cases.txt")):
            with tempfile.TemporaryDirectory() as folder:
                for name, lines in case["files"].items():
                    with open(os.path.join(folder, name), "w", encoding="utf-8",
                              newline="") as deck:
                        deck.writelines(lines)
                options = tuple(o for o in case["options"] if o != "--with-mass")
                check(folder, "deck.nas", options)
    examples = os.path.join(root, "examples")
    for deck in sorted(glob.glob(os.path.join(examples, "**", "*.nas"), recursive=True)):
        check(examples, os.path.relpath(deck, examples))
    for problem in problems:
        print(problem)
    print(f"{decks} decks, {findings} findings, {len(known)} codes, "
          f"{len(problems)} findings without a known code")
    return 1 if problems or findings < 100 else 0


if __name__ == "__main__":
    sys.exit(main())
