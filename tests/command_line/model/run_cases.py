#!/usr/bin/env python3
"""Runs the model cases of cases.txt: each deck checked in the json
format, its model findings (kinds below) compared with the expected ones,
each with its rule code,
and the exit status with 3 when an error or a warning is expected, else 0.
Usage: run_cases.py [RUNNER...] PROGRAM (wine torvex.exe)"""
import json
import os
import sys
import tempfile

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "references"))
from run_cases import read_cases, run_on_one_and_two_threads  # noqa: E402  (the same table, with status: N)



MODEL_KINDS = {"field", "unknown_entry", "undefined", "wrong_kind", "duplicate", "section",
               "continuation", "model_note", "suppression"}


def main():
    program = sys.argv[1:-1] + [os.path.abspath(sys.argv[-1])]
    failed = 0
    cases = read_cases(os.path.join(here, "cases.txt"))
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
        found = []
        errors_or_warnings = False
        for line in run.stdout.decode("utf-8", "replace").splitlines():
            finding = json.loads(line)
            if finding.get("kind") not in MODEL_KINDS:
                continue
            where = "-" if finding["line"] is None else str(finding["line"])
            if finding["file"] != "deck.nas":
                where = finding["file"] + ":" + where
            found.append(f"{where}: {finding['severity']}: {finding['message']} "
                         f"[{finding['code']}]")
            errors_or_warnings |= finding["severity"] != "note"
        expected_status = 3 if errors_or_warnings else 0
        if case["status"] is not None:
            expected_status = case["status"]
        elif "-t" in case["options"] or "--type" in case["options"]:
            # The report's own findings count too.
            expected_status = run.returncode if run.returncode in (0, 3) else 3
        if found != case["expect"] or run.returncode != expected_status:
            failed += 1
            print(f"case {case['name']}: status {run.returncode}, expected {expected_status}")
            for line in case["expect"]:
                if line not in found:
                    print(f"  missing:    {line}")
            for line in found:
                if line not in case["expect"]:
                    print(f"  unexpected: {line}")
            if found != case["expect"] and sorted(found) == sorted(case["expect"]):
                print("  (the same findings in another order)")
            if run.stderr:
                print("  stderr: " + run.stderr.decode("utf-8", "replace"))
    print(f"{len(cases)} model cases, {failed} failed")
    return 1 if failed or len(cases) < 10 else 0


if __name__ == "__main__":
    sys.exit(main())
