#!/usr/bin/env python3
"""The language server's latency after the last keystroke, for a model of
a given size: a small top deck that includes a generated bulk data file
(generate_deck). The top deck is opened and checked once (every file read
from disk), then a field of it is changed and the time from the change to
its findings is taken, less the server's typing pause (150 ms): what the
editor waits once the typing stops. The included file is then not read
again. A benchmark: run it alone on the machine, never as a test.
Usage: lsp_latency.py TORVEX GENERATE_DECK [SIZE...]   (default 1M 100M)"""
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time

PAUSE = 0.150


class Client:
    def __init__(self, program, folder):
        self.process = subprocess.Popen([program, "--lsp"], cwd=folder, stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE)
        self.next_id = 1

    def send(self, message):
        body = json.dumps(message).encode()
        self.process.stdin.write(b"Content-Length: %d\r\n\r\n" % len(body) + body)
        self.process.stdin.flush()

    def receive(self):
        length = None
        while True:
            line = self.process.stdout.readline()
            if not line:
                raise EOFError("the server ended")
            if line == b"\r\n":
                break
            if line.lower().startswith(b"content-length:"):
                length = int(line.split(b":")[1])
        return json.loads(self.process.stdout.read(length))

    def diagnostics_of(self, uri):
        while True:
            message = self.receive()
            if (message.get("method") == "textDocument/publishDiagnostics" and
                    message["params"]["uri"] == uri):
                return message["params"]["diagnostics"]


def measure(program, generator, size, repeat=5):
    with tempfile.TemporaryDirectory() as folder:
        # The generated deck's executive and case control make the top
        # deck; its bulk data is the included file.
        generated = os.path.join(folder, "generated.nas")
        with open(generated, "wb") as deck:
            subprocess.run([generator, "frf", size], stdout=deck, check=True)
        header = []
        with open(generated, "rb") as deck, \
                open(os.path.join(folder, "mesh.bdf"), "wb") as mesh:
            for line in deck:
                header.append(line.decode("latin-1"))
                if line.upper().startswith(b"BEGIN BULK"):
                    break
            for block in iter(lambda: deck.read(1 << 20), b""):
                mesh.write(block)
        os.remove(generated)
        top = "".join(header) + "INCLUDE 'mesh.bdf'\nPARAM   POST    -1\n"
        edited_line = len(header) + 1
        with open(os.path.join(folder, "top.nas"), "w") as out:
            out.write(top)
        uri = "file://" + os.path.join(os.path.realpath(folder), "top.nas")
        client = Client(program, folder)
        client.send({"jsonrpc": "2.0", "id": 1, "method": "initialize",
                     "params": {"rootUri": "file://" + os.path.realpath(folder)}})
        client.receive()
        started = time.monotonic()
        client.send({"jsonrpc": "2.0", "method": "textDocument/didOpen", "params": {
            "textDocument": {"uri": uri, "languageId": "nastran", "version": 1, "text": top}}})
        client.diagnostics_of(uri)
        first = time.monotonic() - started
        times = []
        for version in range(2, 2 + repeat):
            value = "-1" if version % 2 else " 0"
            client.send({"jsonrpc": "2.0", "method": "textDocument/didChange", "params": {
                "textDocument": {"uri": uri, "version": version},
                "contentChanges": [{"range": {"start": {"line": edited_line, "character": 16},
                                              "end": {"line": edited_line, "character": 18}},
                                    "text": value}]}})
            changed = time.monotonic()
            client.diagnostics_of(uri)
            times.append(time.monotonic() - changed - PAUSE)
        client.send({"jsonrpc": "2.0", "id": 2, "method": "shutdown"})
        client.send({"jsonrpc": "2.0", "method": "exit"})
        client.process.wait()
        print(f"{size:>6}: opened and checked in {first * 1000:.0f} ms; after the pause, "
              f"an edit's findings in {statistics.median(times) * 1000:.0f} ms "
              f"(median of {repeat}, least {min(times) * 1000:.0f} ms)")


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    program, generator = (os.path.abspath(path) for path in sys.argv[1:3])
    for size in sys.argv[3:] or ["1M", "100M"]:
        measure(program, generator, size)
    return 0


if __name__ == "__main__":
    sys.exit(main())
