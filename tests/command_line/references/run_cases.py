#!/usr/bin/env python3
"""Runs the reference cases of cases.txt: each deck checked in the gcc
format (the model checks left out), its unresolved references compared
with the expected ones.
Usage: run_cases.py [RUNNER...] PROGRAM (wine torvex.exe)"""
import os
import subprocess
import sys
import tempfile

here = os.path.dirname(os.path.abspath(__file__))


def read_cases(path):
    cases, case, file_name = [], None, None
    with open(path, encoding="utf-8") as table:
        for line in table:
            line = line.rstrip("\n")
            if line.startswith("=== "):
                case = {"name": line[4:], "options": [], "files": {}, "expect": None,
                        "status": None}
                cases.append(case)
            elif case is None or (line.startswith("#") and file_name is None):
                continue
            elif line.startswith("options:") and file_name is None:
                case["options"] = line[len("options:"):].split()
            elif line.startswith("status:") and file_name is None:
                case["status"] = int(line[len("status:"):])
            elif line.startswith("--- "):
                file_name = line[4:]
                case["files"][file_name] = []
            elif line == "expect:":
                case["expect"], file_name = [], None
            elif case["expect"] is not None:
                if line and line != "none":
                    case["expect"].append(line)
            elif file_name is not None:
                case["files"][file_name].append(line + "\n")
    return cases


def run_on_one_and_two_threads(program, arguments, folder):
    """Runs the program on one thread (-j1) and with the model checks on a
    thread of their own (-j2); returns the second run, and whether the two
    wrote the same bytes with the same status."""
    runs = [subprocess.run(program + [jobs] + arguments, cwd=folder, capture_output=True,
                           stdin=subprocess.DEVNULL)
            for jobs in ("-j2", "-j1")]
    same = (runs[0].stdout, runs[0].returncode) == (runs[1].stdout, runs[1].returncode)
    if not same:
        # What differs, for a difference seen once (under wine, say).
        for jobs, run in zip(("-j2", "-j1"), runs):
            lines = run.stdout.decode("utf-8", "replace").splitlines()
            print(f"  {jobs}: status {run.returncode}, {len(lines)} lines")
            if run.stderr:
                print(f"  {jobs} stderr: " + run.stderr.decode("utf-8", "replace")[:2000])
        two = runs[0].stdout.decode("utf-8", "replace").splitlines()
        one = runs[1].stdout.decode("utf-8", "replace").splitlines()
        for i, (a, b) in enumerate(zip(two, one)):
            if a != b:
                print(f"  first difference, line {i + 1}:\n    -j2: {a}\n    -j1: {b}")
                break
    return runs[0], same


def main():
    program = sys.argv[1:-1] + [os.path.abspath(sys.argv[-1])]
    failed = 0
    cases = read_cases(os.path.join(here, "cases.txt"))
    for case in cases:
        with tempfile.TemporaryDirectory() as folder:
            for name, lines in case["files"].items():
                with open(os.path.join(folder, name), "w", encoding="utf-8") as deck:
                    deck.writelines(lines)
            run = subprocess.run(program + ["-f", "gcc", "--no-model"] + case["options"] +
                                 ["deck.nas"],
                                 cwd=folder, capture_output=True, stdin=subprocess.DEVNULL)
        found = []
        for line in run.stdout.decode().splitlines():
            if " names no " in line:
                where, message = line.split(": error: ", 1)
                if where.startswith("deck.nas:"):
                    where = where[len("deck.nas:"):]
                found.append(where + ": " + message)
        status_ok = run.returncode == (3 if found else run.returncode)
        if found != case["expect"] or not status_ok:
            failed += 1
            print(f"case {case['name']}: status {run.returncode}")
            for line in case["expect"]:
                if line not in found:
                    print(f"  missing:    {line}")
            for line in found:
                if line not in case["expect"]:
                    print(f"  unexpected: {line}")
            if run.stderr:
                print("  stderr: " + run.stderr.decode())
    print(f"{len(cases)} reference cases, {failed} failed")
    return 1 if failed or len(cases) < 10 else 0


if __name__ == "__main__":
    sys.exit(main())
