#!/usr/bin/env python3
"""Every file of ours that the build compiles fails on a warning: each compile command in the build's
compile_commands.json for a source in the repository (not a generated one in the build folder)
carries -Werror. Framework sources are left out; their warnings are not ours to mend.

Usage: check-warning-flags.py SOURCE_DIR BUILD_DIR"""
import json
import os
import shlex
import sys

source_dir, build_dir = (os.path.realpath(p) for p in sys.argv[1:3])
with open(os.path.join(build_dir, "compile_commands.json")) as f:
    commands = json.load(f)

ours, lax = 0, []
for entry in commands:
    path = os.path.realpath(os.path.join(entry["directory"], entry["file"]))
    if not path.startswith(source_dir + os.sep) or path.startswith(build_dir + os.sep):
        continue
    ours += 1
    arguments = entry.get("arguments") or shlex.split(entry["command"])
    if "-Werror" not in arguments:
        lax.append(os.path.relpath(path, source_dir))

if ours == 0:
    sys.exit("no source of ours in %s: is it a build folder of this tree?" % build_dir)
if lax:
    sys.exit("compiled without -Werror (%d of %d):\n  %s" % (len(lax), ours, "\n  ".join(sorted(set(lax)))))
print("all %d compile commands of our sources carry -Werror" % ours)
