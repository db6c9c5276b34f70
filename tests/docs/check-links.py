#!/usr/bin/env python3
"""Every relative link of README.md, CONTRIBUTING.md and docs/*.md leads to a file that exists and, with a
#fragment, to a heading or an <a id> of that file. Prints each one that does not and exits with 1."""
import glob
import os
import re
import sys

root = sys.argv[1]
pages = ["README.md", "CONTRIBUTING.md"] + sorted(
    os.path.relpath(p, root) for p in glob.glob(os.path.join(root, "docs", "*.md")))


def prose_lines(path):
    """The lines outside fenced code blocks, with their numbers; code spans blanked out."""
    fenced = False
    with open(os.path.join(root, path), encoding="utf-8") as text:
        for number, line in enumerate(text, 1):
            if line.lstrip().startswith("```"):
                fenced = not fenced
            elif not fenced:
                yield number, re.sub(r"`[^`]*`", "", line)


def slug(heading):
    # As the hosting site makes a heading's anchor: lower case, punctuation dropped, blanks to hyphens.
    text = re.sub(r"\[([^\]]*)\]\([^)]*\)", r"\1", heading.strip().lower())
    text = re.sub(r"[^\w\- ]", "", text.replace("`", ""))
    return text.replace(" ", "-")


anchors_of = {}


def anchors(path):
    if path not in anchors_of:
        found, seen = set(), {}
        for _, line in prose_lines(path):
            heading = re.match(r"^#{1,6}\s+(.*?)\s*#*\s*$", line)
            if heading:
                name = slug(heading.group(1))
                seen[name] = seen.get(name, -1) + 1
                found.add(name if seen[name] == 0 else f"{name}-{seen[name]}")
            found.update(re.findall(r'<a id="([^"]+)"', line))
        anchors_of[path] = found
    return anchors_of[path]


broken = 0
for page in pages:
    for number, line in prose_lines(page):
        for target in re.findall(r"\]\(([^)\s]+)\)", line):
            if re.match(r"^[a-z]+:", target):
                continue  # a web address or mail link
            path, _, fragment = target.partition("#")
            linked = os.path.normpath(os.path.join(os.path.dirname(page), path)) if path else page
            if not os.path.exists(os.path.join(root, linked)):
                reason = "no such file"
            elif fragment and (not linked.endswith(".md") or fragment not in anchors(linked)):
                reason = f"no anchor #{fragment} in {linked}"
            else:
                continue
            print(f"{page}:{number}: {target}: {reason}")
            broken += 1
print(f"{len(pages)} pages, {broken} broken links")
sys.exit(1 if broken else 0)
