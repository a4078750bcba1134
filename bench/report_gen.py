#!/usr/bin/env python3
"""Writes a large report for the reading benchmark (bench/report_bench.sh).

  report_gen.py sarif|eslint|checkstyle MEGABYTES OUT

sarif: one run of one tool with 40 rules, results with a region, a message,
partial fingerprints and, for one in four, a related location, written as
a SARIF producer indents it. eslint: the files of an ESLint JSON report,
each with a few messages. checkstyle: a Checkstyle XML report. The content
repeats with varying files, lines and texts."""
import json
import sys


def sarif_result(i):
    r = {
        "ruleId": "R%02d" % (i % 40),
        "ruleIndex": i % 40,
        "level": ["error", "warning", "note"][i % 3],
        "message": {"text": "finding %d: value 'v%d' is never read after line %d" % (i, i * 7, i % 900)},
        "locations": [{"physicalLocation": {
            "artifactLocation": {"uri": "src/module%d/file%d.c" % (i % 97, i % 1013), "uriBaseId": "SRCROOT"},
            "region": {"startLine": 1 + i % 5000, "startColumn": 1 + i % 80, "endLine": 1 + i % 5000,
                       "endColumn": 10 + i % 80}}}],
        "partialFingerprints": {"primaryLocationLineHash": "%016x:1" % (i * 2654435761 % (1 << 64))},
    }
    if i % 4 == 0:
        r["relatedLocations"] = [{"id": 1, "message": {"text": "set here"}, "physicalLocation": {
            "artifactLocation": {"uri": "src/module%d/other.c" % (i % 97)}, "region": {"startLine": 3}}}]
    return r


def write_sarif(out, size):
    rules = [{"id": "R%02d" % k, "shortDescription": {"text": "rule %d" % k},
              "helpUri": "https://lint.example/R%02d" % k, "defaultConfiguration": {"level": "warning"}}
             for k in range(40)]
    head = '{\n  "$schema": "https://json.schemastore.org/sarif-2.1.0.json",\n  "version": "2.1.0",\n  "runs": [\n    {\n'
    head += '      "tool": ' + json.dumps({"driver": {"name": "Lint", "version": "1.0",
                                              "informationUri": "https://lint.example/", "rules": rules}},
                                             indent=2).replace("\n", "\n      ") + ',\n      "results": [\n'
    out.write(head)
    written, i = len(head), 0
    while written < size:
        text = ("" if i == 0 else ",\n") + "        " + json.dumps(sarif_result(i), indent=2).replace("\n", "\n        ")
        out.write(text)
        written += len(text)
        i += 1
    out.write("\n      ]\n    }\n  ]\n}\n")


def write_eslint(out, size):
    out.write("[")
    written, f = 1, 0
    while written < size:
        messages = [{"ruleId": "no-unused-vars", "severity": 1 + (f + k) % 2,
                     "message": "'v%d' is assigned a value but never used." % (f * 5 + k),
                     "line": 1 + (f + k * 37) % 4000, "column": 1 + k * 3, "nodeType": "Identifier",
                     "messageId": "unusedVar", "endLine": 1 + (f + k * 37) % 4000, "endColumn": 9 + k * 3}
                    for k in range(5)]
        entry = {"filePath": "/src/app/module%d/file%d.js" % (f % 97, f), "messages": messages,
                 "suppressedMessages": [], "errorCount": 3, "fatalErrorCount": 0, "warningCount": 2,
                 "fixableErrorCount": 0, "fixableWarningCount": 0, "usedDeprecatedRules": []}
        text = ("" if f == 0 else ",") + json.dumps(entry, separators=(",", ":"))
        out.write(text)
        written += len(text)
        f += 1
    out.write("]\n")


def write_checkstyle(out, size):
    out.write('<?xml version="1.0" encoding="utf-8"?>\n<checkstyle version="4.3">\n')
    written, f = 0, 0
    while written < size:
        parts = ['<file name="/src/app/module%d/File%d.java">\n' % (f % 97, f)]
        for k in range(5):
            parts.append('<error line="%d" column="%d" severity="%s" message="Variable &apos;v%d&apos; is never used" '
                         'source="checks.UnusedLocalVariable"/>\n' % (1 + (f + k * 37) % 4000, 1 + k * 3,
                                                                       "warning" if k % 2 else "error", f * 5 + k))
        parts.append("</file>\n")
        text = "".join(parts)
        out.write(text)
        written += len(text)
        f += 1
    out.write("</checkstyle>\n")


def main():
    kind, megabytes, path = sys.argv[1], float(sys.argv[2]), sys.argv[3]
    with open(path, "w") as out:
        {"sarif": write_sarif, "eslint": write_eslint, "checkstyle": write_checkstyle}[kind](
            out, int(megabytes * 1e6))


main()
