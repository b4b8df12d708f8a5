#!/usr/bin/env python3
"""Runs the modal-run cases of cases.txt: each deck checked in the json
format, its modal-run findings (kinds modal_*) compared with the expected
ones, each with its rule code, the figures of the summary with a case's "figures:" line when it has
one, and the exit status with 3 when the deck has an error or a warning (the
report's included), else 0.
Usage: run_cases.py [RUNNER...] PROGRAM"""
import json
import os
import sys
import tempfile

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "references"))
from run_cases import read_cases, run_on_one_and_two_threads  # noqa: E402  (the same table)


def read_figures(path):
    """The "figures: JSON" line of each case that has one, by case name."""
    figures, name = {}, None
    with open(path, encoding="utf-8") as table:
        for line in table:
            if line.startswith("=== "):
                name = line[4:].rstrip("\n")
            elif line.startswith("figures:") and name is not None:
                figures[name] = json.loads(line[len("figures:"):])
    return figures


def main():
    program = sys.argv[1:-1] + [os.path.abspath(sys.argv[-1])]
    failed = 0
    path = os.path.join(here, "cases.txt")
    cases = read_cases(path)
    figures = read_figures(path)
    for case in cases:
        with tempfile.TemporaryDirectory() as folder:
            for name, lines in case["files"].items():
                with open(os.path.join(folder, name), "w", encoding="utf-8",
                          newline="") as deck:
                    deck.writelines(lines)
            # Checked on one thread, and with the model checks on a thread
            # of their own: the same output.
            run, same = run_on_one_and_two_threads(
                program, ["-f", "json"] + case["options"] + ["deck.nas"], folder)
        if not same:
            failed += 1
            print(f"case {case['name']}: -j1 and -j2 differ")
        found, errors_or_warnings, summary = [], False, {}
        for line in run.stdout.decode("utf-8", "replace").splitlines():
            finding = json.loads(line)
            if finding.get("kind") == "summary":
                summary = finding
            if not str(finding.get("kind", "")).startswith("modal_"):
                continue
            where = "-" if finding["line"] is None else str(finding["line"])
            found.append(f"{where}: {finding['severity']}: {finding['message']} "
                         f"[{finding['code']}]")
            errors_or_warnings |= finding["severity"] != "note"
        # The report's own findings (its required keywords) count too.
        others = summary.get("errors", 0) + summary.get("warnings", 0) > 0
        expected_status = 3 if errors_or_warnings or others else 0
        if case["status"] is not None:
            expected_status = case["status"]
        problems = []
        if found != case["expect"]:
            problems += [f"  missing:    {line}" for line in case["expect"] if line not in found]
            problems += [f"  unexpected: {line}" for line in found if line not in case["expect"]]
            if sorted(found) == sorted(case["expect"]):
                problems.append("  (the same findings in another order)")
        if run.returncode != expected_status:
            problems.append(f"  status {run.returncode}, expected {expected_status}")
        if case["name"] in figures and summary.get("subcases") != figures[case["name"]]:
            problems.append(f"  figures {json.dumps(summary.get('subcases'))}")
        if problems:
            failed += 1
            print(f"case {case['name']}:")
            print("\n".join(problems))
            if run.stderr:
                print("  stderr: " + run.stderr.decode("utf-8", "replace"))
    print(f"{len(cases)} modal cases, {failed} failed")
    return 1 if failed or len(cases) < 10 else 0


if __name__ == "__main__":
    sys.exit(main())
