#!/usr/bin/env python3
"""Checks a packed extension: its manifest names the entry, the language
with the decks' extensions, the activation on that language and the
torvex.path setting and the program's version, and the package holds the entry, the language's
configuration and the client library it needs at run time.
Usage: check_manifest.py EXTENSION.vsix"""
import json
import os
import re
import sys
import zipfile


def main():
    problems = []
    with zipfile.ZipFile(sys.argv[1]) as vsix:
        names = set(vsix.namelist())
        manifest = json.loads(vsix.read("extension/package.json"))
        for needed in ("extension.vsixmanifest", "[Content_Types].xml",
                       "extension/extension.js", "extension/language-configuration.json",
                       "extension/node_modules/vscode-languageclient/node.js",
                       "extension/node_modules/vscode-languageclient/package.json"):
            if needed not in names:
                problems.append(f"the package lacks {needed}")
        for left_out in ("extension/build.sh", "extension/check_manifest.py"):
            if left_out in names:
                problems.append(f"the package holds {left_out}")
    if manifest.get("main") != "./extension.js":
        problems.append(f"main is {manifest.get('main')!r}")
    if "onLanguage:nastran" not in manifest.get("activationEvents", []):
        problems.append("no activation on the language nastran")
    languages = manifest.get("contributes", {}).get("languages", [])
    extensions = {e for lang in languages if lang.get("id") == "nastran"
                  for e in lang.get("extensions", [])}
    for extension in (".nas", ".bdf", ".dat", ".blk", ".inc"):
        if extension not in extensions:
            problems.append(f"the language nastran lacks {extension}")
    settings = manifest.get("contributes", {}).get("configuration", {}).get("properties", {})
    if settings.get("torvex.path", {}).get("default") != "torvex":
        problems.append("no setting torvex.path with the default torvex")
    if "vscode-languageclient" not in manifest.get("dependencies", {}):
        problems.append("vscode-languageclient is not a dependency")
    # The extension's version is the program's.
    cmake = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                         "CMakeLists.txt")
    with open(cmake, encoding="utf-8") as lists:
        program = re.search(r"project\(torvex VERSION ([0-9.]+)", lists.read()).group(1)
    if manifest.get("version") != program:
        problems.append(f"version {manifest.get('version')}, the program's is {program}")
    if not manifest.get("engines", {}).get("vscode"):
        problems.append("no engines.vscode")
    for problem in problems:
        print(problem)
    print(f"{sys.argv[1]}: " + ("manifest checked" if not problems else "manifest faulty"))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
