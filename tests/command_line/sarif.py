#!/usr/bin/env python3
"""The SARIF log (--format sarif): one run for all the example decks, its
rules the catalogue's (each with its --explain text as help), every result
with a rule of the run, a level, a message, a URI relative to the working
folder and a line; the results those of the json format; and fingerprints
that stay when lines are put above a finding while its line moves.
Usage: sarif.py [RUNNER...] PROGRAM"""
import glob
import json
import os
import shutil
import subprocess
import sys
import tempfile

here = os.path.dirname(os.path.abspath(__file__))
examples = os.path.abspath(os.path.join(here, "..", "..", "examples"))


def run(program, arguments, folder):
    return subprocess.run(program + arguments, cwd=folder, capture_output=True,
                          stdin=subprocess.DEVNULL)


def main():
    program = sys.argv[1:-1] + [os.path.abspath(sys.argv[-1])]
    problems = []

    def expect(condition, what):
        if not condition:
            problems.append(what)

    decks = sorted(os.path.relpath(d, examples)
                   for d in glob.glob(os.path.join(examples, "**", "*.nas"), recursive=True))
    sarif = run(program, ["-f", "sarif", "-j", "2"] + decks, examples)
    log = json.loads(sarif.stdout)
    expect(log["version"] == "2.1.0", "version")
    expect(len(log["runs"]) == 1, "one run for every deck")
    the_run = log["runs"][0]
    rules = the_run["tool"]["driver"]["rules"]
    ids = [rule["id"] for rule in rules]
    expect(len(ids) == len(set(ids)), "rule ids are unique")
    for rule in rules[:3] + rules[-3:]:
        explain = run(program, ["--explain", rule["id"]], examples)
        expect(rule["help"]["text"] == explain.stdout.decode(),
               f"{rule['id']}: help is the --explain text")
    base = the_run["originalUriBaseIds"]["SRCROOT"]["uri"]
    expect(base.startswith("file:///") and base.endswith("/"), f"SRCROOT {base}")

    # The same findings as the json format, deck by deck.
    wanted = []
    for deck in decks:
        for line in run(program, ["-f", "json", deck], examples).stdout.splitlines():
            finding = json.loads(line)
            if "severity" in finding:
                wanted.append((finding["file"], finding["line"], finding["code"],
                               finding["severity"], finding["message"]))
    found = []
    for result in the_run["results"]:
        location = result["locations"][0]["physicalLocation"]
        artifact = location["artifactLocation"]
        expect(artifact.get("uriBaseId") == "SRCROOT", f"uriBaseId of {artifact}")
        expect(ids[result["ruleIndex"]] == result["ruleId"], f"ruleIndex of {result}")
        expect(len(result["partialFingerprints"]["torvexEntry/v1"]) == 16, "fingerprint")
        found.append((artifact["uri"], location.get("region", {}).get("startLine"),
                      result["ruleId"], result["level"], result["message"]["text"]))
    expect(found == wanted, f"{len(found)} results, {len(wanted)} json findings")
    expect(len(found) > 20, "the examples have findings")
    expect(sarif.returncode == 3, f"status {sarif.returncode}")

    # Lines put above the findings: each keeps its fingerprint, its line
    # moves by as many lines.
    with tempfile.TemporaryDirectory() as folder:
        deck = os.path.join(folder, "deck.nas")
        shutil.copy(os.path.join(examples, "transient_mount.nas"), deck)
        before = json.loads(run(program, ["-f", "sarif", "deck.nas"], folder).stdout)
        with open(deck, encoding="utf-8", newline="") as text:
            lines = text.read()
        with open(deck, "w", encoding="utf-8", newline="") as text:
            text.write("$ three\n$ new\n$ lines\n" + lines)
        after = json.loads(run(program, ["-f", "sarif", "deck.nas"], folder).stdout)

        def prints(log):
            return {r["partialFingerprints"]["torvexEntry/v1"]:
                    r["locations"][0]["physicalLocation"].get("region", {}).get("startLine")
                    for r in log["runs"][0]["results"]}
        old, new = prints(before), prints(after)
        expect(len(old) == len(before["runs"][0]["results"]) and len(old) > 3,
               "every result has a fingerprint of its own")
        expect(old.keys() == new.keys(), "fingerprints survive lines put above")
        for key, line in old.items():
            expect(line is None or new.get(key) == line + 3, f"line {line} moved to "
                   f"{new.get(key)}")
    for problem in problems:
        print("fails: " + problem)
    print(f"{len(found)} results of {len(decks)} decks, {len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
