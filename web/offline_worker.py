"""offline.js: the page's service worker with the build's files and their SHA-256 written in.
usage: offline_worker.py TEMPLATE OUTPUT FOLDER NAME...  (the files named, in FOLDER)"""
import hashlib
import json
import os
import sys

template, output, folder, *names = sys.argv[1:]
sums = {}
for name in names:
    with open(os.path.join(folder, name), "rb") as f:
        sums[name] = hashlib.sha256(f.read()).hexdigest()
listed = json.dumps(sums, indent=2, sort_keys=True)
build = hashlib.sha256(listed.encode()).hexdigest()[:16]
with open(template, encoding="utf-8") as f:
    worker = f.read()
worker = worker.replace("@kept_files@", listed).replace("@build_id@", build)
with open(output + ".part", "w", encoding="utf-8") as f:
    f.write(worker)
os.replace(output + ".part", output)
