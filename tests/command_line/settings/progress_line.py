#!/usr/bin/env python3
"""The progress line: with standard error on a terminal, a run that goes
on for more than half a second draws it there (a deck fed slowly on
standard input) and erases it at the end, the report unchanged; with
--quiet, or standard error a pipe, nothing is drawn.
Usage: progress_line.py PROGRAM"""
import os
import pty
import select
import subprocess
import sys
import time

here = os.path.dirname(os.path.abspath(__file__))
deck = open(os.path.join(here, "..", "decks", "frf_clean.nas"), "rb").read()


def run(program, options, terminal):
    """Runs the program on the deck, its second half after 1.5 s; returns
    its standard output, what its standard error wrote, and its status."""
    if terminal:
        master, slave = pty.openpty()
        error_to = slave
    else:
        error_to = subprocess.PIPE
    process = subprocess.Popen([program, "-t", "frf"] + options + ["-"],
                               stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                               stderr=error_to)
    half = len(deck) // 2
    process.stdin.write(deck[:half])
    process.stdin.flush()
    time.sleep(1.5)
    process.stdin.write(deck[half:])
    process.stdin.close()
    out = process.stdout.read()
    if terminal:
        os.close(slave)
        error = b""
        while select.select([master], [], [], 1)[0]:
            try:
                chunk = os.read(master, 65536)
            except OSError:  # the terminal's other end closed
                break
            if not chunk:
                break
            error += chunk
        os.close(master)
    else:
        error = process.stderr.read()
    return out, error, process.wait()


def main():
    program = os.path.abspath(sys.argv[1])
    problems = []
    plain_out, plain_error, plain_status = run(program, [], False)
    if plain_error:
        problems.append(f"standard error a pipe: it holds {plain_error!r}")
    out, error, status = run(program, [], True)
    if out != plain_out or status != plain_status:
        problems.append("on a terminal the report or the status differs")
    if b"\rtorvex: 0/1 deck, standard input, " not in error:
        problems.append(f"on a terminal no progress line: {error[:200]!r}")
    tail = error[error.rfind(b"torvex: "):]
    erased = tail.rsplit(b"\r", 2)
    if not (error.endswith(b"\r") and len(erased) == 3 and erased[1].strip(b" ") == b""
            and len(erased[1]) >= len(erased[0])):
        problems.append(f"the line is not erased at the end: {error[-160:]!r}")
    _, quiet_error, _ = run(program, ["--quiet"], True)
    if quiet_error:
        problems.append(f"--quiet on a terminal: {quiet_error[:200]!r}")
    for problem in problems:
        print(problem)
    print(f"progress line: {len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
