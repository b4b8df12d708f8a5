#!/usr/bin/env python3
"""Runs the settings cases of cases.txt: the files of each case written
into a fresh folder (the root of a version-controlled tree: it holds .git,
so that no torvex.toml above it counts), the program run there with the
case's options, and its standard output, then standard error, compared
with the expected lines, the folder written as {dir}; and the exit status
with the case's status (0 when it gives none). A case's "filter: TEXT"
keeps only the lines that hold TEXT.
Usage: run_cases.py [RUNNER...] PROGRAM"""
import os
import subprocess
import sys
import tempfile

here = os.path.dirname(os.path.abspath(__file__))


def read_cases(path):
    """The cases of the table: as the references' table, but every line
    after expect: is expected (settings are written after #)."""
    cases, case, file_name, expecting = [], None, None, False
    with open(path, encoding="utf-8") as table:
        for line in table:
            line = line.rstrip("\n")
            if line.startswith("=== "):
                case = {"name": line[4:], "options": [], "files": {}, "expect": [],
                        "status": 0, "filter": ""}
                cases.append(case)
                file_name, expecting = None, False
            elif case is None:
                continue
            elif expecting:
                if line:
                    case["expect"].append(line)
            elif line == "expect:":
                expecting, file_name = True, None
            elif line.startswith("--- "):
                file_name = line[4:]
                case["files"][file_name] = []
            elif file_name is not None:
                case["files"][file_name].append(line + "\n")
            elif line.startswith("options:"):
                case["options"] = line[len("options:"):].split()
            elif line.startswith("filter:"):
                case["filter"] = line[len("filter:"):].strip()
            elif line.startswith("status:"):
                case["status"] = int(line[len("status:"):])
    return cases


def main():
    program = sys.argv[1:-1] + [os.path.abspath(sys.argv[-1])]
    failed = 0
    cases = read_cases(os.path.join(here, "cases.txt"))
    for case in cases:
        with tempfile.TemporaryDirectory() as folder:
            folder = os.path.realpath(folder)
            os.mkdir(os.path.join(folder, ".git"))
            for name, lines in case["files"].items():
                path = os.path.join(folder, name)
                os.makedirs(os.path.dirname(path), exist_ok=True)
                if name.endswith("/"):
                    continue
                with open(path, "w", encoding="utf-8") as file:
                    file.writelines(lines)
            run = subprocess.run(program + case["options"], cwd=folder,
                                 capture_output=True, stdin=subprocess.DEVNULL)
        text = (run.stdout + run.stderr).decode("utf-8", "replace")
        found = [line.replace(folder, "{dir}") for line in text.splitlines()
                 if line and case["filter"] in line]
        status = case["status"]
        if found != case["expect"] or run.returncode != status:
            failed += 1
            print(f"case {case['name']}: status {run.returncode}, wanted {status}")
            print("  got:")
            for line in found:
                print("    " + line)
    print(f"{len(cases)} settings cases, {failed} failed")
    return 1 if failed or len(cases) < 5 else 0


if __name__ == "__main__":
    sys.exit(main())
