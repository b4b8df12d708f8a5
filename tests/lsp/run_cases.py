#!/usr/bin/env python3
"""Runs the language server's cases of cases.txt: each case writes its
files into a fresh folder (the workspace root), starts torvex --lsp in it,
sends the case's messages in order and compares what comes back.
A case is
  === NAME
  --- FILE                a file of the workspace, its lines following
  >>> JSON                a message sent (one line); ${ROOT} is the root's URI
  >>> raw: TEXT           bytes sent as they are, Python escapes (\\r\\n) read
  >>> close               standard input closed
  !!! rm FILE             a file of the workspace removed
  <<< JSON                the next message of its kind: a response by its id
                          (responses come in order: one skipped fails), a
                          notification by its method and uri; the message must
                          hold what JSON holds (objects: the keys given; arrays:
                          as many items, each holding the item given)
  <<< status: N           the server ends with exit status N
Every diagnostic received is also checked: a code, source torvex, and a
codeDescription, when there is one, naming an existing page of the code.
Usage: run_cases.py [RUNNER...] PROGRAM   (wine torvex.exe: the workspace's
URIs name its folder on wine's drive Z:, as a Windows program sees it)"""
import json
import os
import queue
import subprocess
import sys
import tempfile
import threading
import urllib.parse

here = os.path.dirname(os.path.abspath(__file__))
# A stuck server fails the case rather than the whole run; never a
# measure of speed.
WAIT_SECONDS = 60


def read_cases(path):
    cases, case, lines = [], None, None
    with open(path, encoding="utf-8") as table:
        for line in table:
            line = line.rstrip("\n")
            if line.startswith("=== "):
                case = {"name": line[4:], "files": {}, "steps": []}
                cases.append(case)
                lines = None
            elif case is None or (line.startswith("#") and lines is None):
                continue
            elif line.startswith("--- "):
                lines = case["files"].setdefault(line[4:], [])
            elif line.startswith((">>> ", "<<< ", "!!! ")):
                lines = None
                case["steps"].append((line[:3], line[4:]))
            elif lines is not None:
                lines.append(line + "\n")
    return cases


def holds(found, expected):
    if isinstance(expected, dict):
        return isinstance(found, dict) and all(
            key in found and holds(found[key], value) for key, value in expected.items())
    if isinstance(expected, list):
        return (isinstance(found, list) and len(found) == len(expected) and
                all(holds(f, e) for f, e in zip(found, expected)))
    return found == expected


class Server:
    def __init__(self, program, folder):
        self.process = subprocess.Popen(program + ["--lsp"], cwd=folder,
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE)
        self.messages = queue.Queue()
        self.problems = []
        threading.Thread(target=self.read, daemon=True).start()

    def read(self):
        out = self.process.stdout
        while True:
            header = b""
            while not header.endswith(b"\r\n\r\n"):
                byte = out.read(1)
                if not byte:
                    self.messages.put(None)
                    return
                header += byte
            fields = dict(line.split(b": ", 1) for line in header.strip().split(b"\r\n"))
            if set(fields) != {b"Content-Length"}:
                self.problems.append(f"header fields {sorted(fields)}")
            body = out.read(int(fields[b"Content-Length"]))
            try:
                self.messages.put(json.loads(body))
            except ValueError:
                self.problems.append(f"not JSON on standard output: {body[:80]!r}")

    def send(self, data):
        try:
            self.process.stdin.write(data)
            self.process.stdin.flush()
        except BrokenPipeError:
            pass

    def next(self):
        try:
            return self.messages.get(timeout=WAIT_SECONDS)
        except queue.Empty:
            return None


# The drive of the Unix root under wine ("" for a program run directly).
drive = ""


def check_diagnostics(message, problems):
    if message.get("method") != "textDocument/publishDiagnostics":
        return
    for d in message["params"]["diagnostics"]:
        if d.get("source") != "torvex" or not d.get("code"):
            problems.append(f"a diagnostic without its code or source: {d}")
        href = d.get("codeDescription", {}).get("href")
        if href is not None:
            path = urllib.parse.unquote(urllib.parse.urlparse(href).path)
            if drive and path.startswith("/" + drive):
                path = path[len(drive) + 1:]
            if not path.endswith("/" + d["code"] + ".md") or not os.path.isfile(path):
                problems.append(f"codeDescription names no page of {d['code']}: {href}")


def run_case(program, case):
    problems = []
    with tempfile.TemporaryDirectory() as folder:
        folder = os.path.realpath(folder)
        root = "file://" + ("/" + drive if drive else "") + urllib.parse.quote(folder)
        for name, lines in case["files"].items():
            os.makedirs(os.path.dirname(os.path.join(folder, name)), exist_ok=True)
            with open(os.path.join(folder, name), "w", encoding="utf-8",
                      newline="") as out:
                out.writelines(lines)
        server = Server(program, folder)
        for kind, text in case["steps"]:
            text = text.replace("${ROOT}", root)
            if kind == "!!!":
                verb, name = text.split(" ", 1)
                assert verb == "rm", verb
                os.remove(os.path.join(folder, name))
            elif kind == ">>>":
                if text == "close":
                    server.process.stdin.close()
                elif text.startswith("raw: "):
                    server.send(text[5:].encode("utf-8").decode("unicode_escape")
                                .encode("latin-1"))
                else:
                    body = json.dumps(json.loads(text)).encode("utf-8")
                    server.send(b"Content-Length: %d\r\n\r\n" % len(body) + body)
            elif text.startswith("status: "):
                try:
                    status = server.process.wait(timeout=WAIT_SECONDS)
                except subprocess.TimeoutExpired:
                    server.process.kill()
                    status = "none (still running)"
                if str(status) != text[8:]:
                    problems.append(f"exit status {status}, expected {text[8:]}")
            else:
                expected = json.loads(text)
                while True:
                    message = server.next()
                    if message is None:
                        problems.append(f"no message holding {text}")
                        break
                    check_diagnostics(message, problems)
                    if "id" in expected:
                        if "id" not in message:
                            continue
                        if not holds(message, expected):
                            problems.append(f"got {json.dumps(message)}\n    expected {text}")
                        break
                    if "id" in message and "method" not in message:
                        problems.append(f"a response skipped: {json.dumps(message)}")
                        continue
                    params = expected.get("params", {})
                    if message.get("method") == expected.get("method") and (
                            "uri" not in params or
                            message.get("params", {}).get("uri") == params["uri"]):
                        if not holds(message, expected):
                            problems.append(f"got {json.dumps(message)}\n    expected {text}")
                        break
            if problems:
                break
        if server.process.poll() is None:
            server.process.kill()
            server.process.wait()
        problems += server.problems
        stderr = server.process.stderr.read()
        # wine says things of its own there.
        if stderr and not drive:
            problems.append(f"standard error: {stderr[:200]!r}")
    return problems


def main():
    global drive
    program = sys.argv[1:-1] + [os.path.abspath(sys.argv[-1])]
    if program[0] == "wine":
        drive = "Z:"
    failed = 0
    cases = read_cases(os.path.join(here, "cases.txt"))
    for case in cases:
        problems = run_case(program, case)
        if problems:
            failed += 1
            print(f"case {case['name']}:")
            for problem in problems:
                print("  " + problem)
    print(f"{len(cases) - failed} of {len(cases)} cases pass")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
