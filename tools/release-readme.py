#!/usr/bin/env python3
"""Writes the archive's README.txt for Windows users from its template:
    release-readme.py TEMPLATE VERSION OUT PROGRAM...
"@VERSION@" becomes the version; a block between "#if NAME", an optional
"#else" and "#endif" keeps its first part only when NAME is one of the
PROGRAMs in the archive. Lines end in CR LF, as Notepad of old expects."""
import sys


def render(lines, version, programs):
    out, stack = [], []
    for line in lines:
        word = line.split()
        if word[:1] == ["#if"]:
            stack.append(word[1] in programs)
        elif word == ["#else"]:
            stack[-1] = not stack[-1]
        elif word == ["#endif"]:
            stack.pop()
        elif all(stack):
            out.append(line.replace("@VERSION@", version))
    if stack:
        sys.exit("release-readme: #if without #endif")
    return out


def main():
    template, version, out_path, programs = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:]
    with open(template, encoding="utf-8") as f:
        lines = f.read().splitlines()
    text = "\r\n".join(render(lines, version, set(programs))) + "\r\n"
    with open(out_path, "wb") as f:
        f.write(text.encode("ascii"))


if __name__ == "__main__":
    main()
