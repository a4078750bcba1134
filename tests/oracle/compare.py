#!/usr/bin/python3
"""Walks every log of the oracle corpus with the product and compares its
messages with the tools' own structured output.

    compare.py BUILD_DIR [--family F] [--table] [--show N] [--pin]

For each case (corpus/<family>/<case>.case.json beside its .log or .log.xz
and .expected.jsonl) it runs `BUILD_DIR/doviriva parse --tool <tool>
--format json` on the log, matches the messages with the expected ones in
log order and counts, per oracle (the tool whose structured form gave the
answer): messages expected, exact on every field, wrong per field, missing
and extra; and whether `doviriva detect` picks the case's "detect" tools.
It compares the counts with floors.json and exits 1 below a floor.

Conventions of the comparison (the others are in expect.py):
- The product reports "no line" and "no column" as 0; expectations as null.
- A code the product gives as a list ("bugprone-signal-handler,cert-sig30-c",
  clang-tidy's check and its aliases, printed together in the brackets;
  clang's "-Werror,-Wunused-variable") matches the one name the structured
  form gives when that name is exactly one of the list's items; counted as
  a convention ("conv").
- make's own errors that the gcc reader reports in a compiler's log
  ("[Makefile:31: a.o] Error 1", "No rule to make target 'x', needed by
  'y'."), which no compiler's structured form holds, are counted as a
  convention ("conv"), not as extra.
- A message matches its expectation when it stands in the same place of the
  log order (an alignment of the two sequences, exact messages first, then
  those with the same file and line); a matched pair that differs counts as
  wrong in each differing field, not as missing and extra.
"""

import argparse
import concurrent.futures
import difflib
import json
import lzma
import os
import re
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
CORPUS = os.path.join(HERE, "corpus")
FLOORS = os.path.join(HERE, "floors.json")
FIELDS = ("file", "line", "column", "level", "code", "text")
MAKE_ERROR = re.compile(r"^(?:\[[^\]]*\] Error \d+|No rule to make target '[^']*'(?:, needed by '[^']*')?\.(?:  Stop\.)?)$")


def load_cases(family):
    cases = []
    for fam in sorted(os.listdir(CORPUS)):
        if family and fam != family:
            continue
        d = os.path.join(CORPUS, fam)
        if not os.path.isdir(d):
            continue
        for name in sorted(os.listdir(d)):
            if not name.endswith(".case.json"):
                continue
            stem = os.path.join(d, name[: -len(".case.json")])
            with open(stem + ".case.json", encoding="utf-8") as f:
                case = json.load(f)
            case["id"] = f"{fam}/{os.path.basename(stem)}"
            case["stem"] = stem
            with open(stem + ".expected.jsonl", encoding="utf-8") as f:
                case["expected"] = [json.loads(line) for line in f if line.strip()]
            cases.append(case)
    return cases


def log_bytes(stem):
    if os.path.exists(stem + ".log.xz"):
        with lzma.open(stem + ".log.xz") as f:
            return f.read()
    with open(stem + ".log", "rb") as f:
        return f.read()


def actual_of(record):
    m = {k: record.get(k) for k in FIELDS}
    for k in ("line", "column"):
        if not m[k]:
            m[k] = None
    return m


def key(m, fields=FIELDS):
    return tuple(m.get(k) for k in fields)


def align(expected, actual):
    """(pairs, missing, extra): pairs of (expected, actual) in log order."""
    pairs, missing, extra = [], [], []
    sm = difflib.SequenceMatcher(None, [key(m) for m in expected], [key(m) for m in actual], autojunk=False)
    for op, i1, i2, j1, j2 in sm.get_opcodes():
        if op == "equal":
            pairs.extend(zip(expected[i1:i2], actual[j1:j2]))
            continue
        e, a = expected[i1:i2], actual[j1:j2]
        inner = difflib.SequenceMatcher(None, [key(m, ("file", "line")) for m in e],
                                        [key(m, ("file", "line")) for m in a], autojunk=False)
        for op2, k1, k2, l1, l2 in inner.get_opcodes():
            if op2 == "equal":
                pairs.extend(zip(e[k1:k2], a[l1:l2]))
            else:
                missing.extend(e[k1:k2])
                extra.extend(a[l1:l2])
    return pairs, missing, extra


def run(cmd, data=None):
    p = subprocess.run(cmd, input=data, capture_output=True)
    return p.returncode, p.stdout.decode("utf-8", "replace"), p.stderr.decode("utf-8", "replace")


def walk(doviriva, case, tmp):
    """The product's messages and detection for one case."""
    data = log_bytes(case["stem"])
    path = os.path.join(tmp, case["id"].replace("/", "__") + ".log")
    with open(path, "wb") as f:
        f.write(data)
    rc, out, err = run([doviriva, "parse", "--tool", case["tool"], "--format", "json", path])
    if rc not in (0, 1):
        raise RuntimeError(f"{case['id']}: doviriva parse exited {rc}: {err.strip()}")
    actual = [actual_of(json.loads(line)) for line in out.splitlines() if line.strip()]
    rc, out, err = run([doviriva, "detect", "--format", "json", path])
    if rc not in (0, 1):
        raise RuntimeError(f"{case['id']}: doviriva detect exited {rc}: {err.strip()}")
    detected = json.loads(out.splitlines()[0]).get("tools") or []
    return actual, detected


def new_row():
    row = {"cases": 0, "messages": 0, "errors": 0, "exact": 0, "missing": 0, "extra": 0,
           "convention": 0, "detect_cases": 0, "detect_right": 0, "detect_set": 0}
    row.update({"wrong_" + k: 0 for k in FIELDS})
    return row


def tally(row, case, actual, detected, show, notes):
    expected = case["expected"]
    row["cases"] += 1
    row["messages"] += len(expected)
    row["errors"] += sum(1 for m in expected if m["level"] == "error")
    row["convention"] += sum(1 for m in expected if m.get("convention"))
    names = {m["code"] for m in expected if m["code"]}
    for a in actual:
        if a["code"] and "," in a["code"] and a["code"] not in names:
            items = [c for c in a["code"].split(",") if c in names]
            if len(items) == 1:
                a["code"] = items[0]
                row["convention"] += 1
    pairs, missing, extra = align(expected, actual)
    for e, a in pairs:
        wrong = [k for k in FIELDS if e.get(k) != a.get(k)]
        if not wrong:
            row["exact"] += 1
        for k in wrong:
            row["wrong_" + k] += 1
        if wrong and len(notes) < show:
            notes.append(f"{case['id']}: wrong {','.join(wrong)}:\n    expected {key(e)}\n    got      {key(a)}")
    # make's own errors in a compiler's log ("make: *** [Makefile:31: a.o]
    # Error 1" after a compile that failed inside it, "No rule to make
    # target"): the gcc reader reports them, and no compiler's structured
    # form holds them.
    made = [m for m in extra if case.get("tool") == "gcc" and m["file"] is None and m["level"] == "error"
            and MAKE_ERROR.match(m["text"])]
    extra = [m for m in extra if m not in made]
    row["convention"] += len(made)
    row["missing"] += len(missing)
    row["extra"] += len(extra)
    for m in missing[: max(0, show - len(notes))]:
        notes.append(f"{case['id']}: missing {key(m)}")
    for m in extra[: max(0, show - len(notes))]:
        notes.append(f"{case['id']}: extra {key(m)}")
    # Detection is measured on the logs that have a tool to find: the first
    # tool picked must be the case's first; the whole set is counted apart.
    want = case.get("detect") or []
    if want:
        row["detect_cases"] += 1
        right = bool(detected) and detected[0] == want[0]
        row["detect_right"] += right
        row["detect_set"] += set(detected) == set(want)
        if not right and len(notes) < show:
            notes.append(f"{case['id']}: detect gave {detected}, wanted {want}")


def ratio(a, b):
    return a / b if b else 1.0


def print_table(rows, out):
    cols = ["oracle", "cases", "messages", "errors", "exact", "exact%", "file", "line", "column",
            "level", "code", "text", "missing", "extra", "conv", "detect%", "set%"]
    out.write("| " + " | ".join(cols) + " |\n")
    out.write("|" + "---|" * len(cols) + "\n")
    total = new_row()
    for name in sorted(rows) + ["all"]:
        r = rows.get(name, total)
        if name != "all":
            for k, v in r.items():
                total[k] += v
        cells = [name, r["cases"], r["messages"], r["errors"], r["exact"],
                 f"{100 * ratio(r['exact'], r['messages']):.2f}"]
        cells += [r["wrong_" + k] for k in FIELDS]
        cells += [r["missing"], r["extra"], r["convention"],
                  f"{100 * ratio(r['detect_right'], r['detect_cases']):.1f}",
                  f"{100 * ratio(r['detect_set'], r['detect_cases']):.1f}"]
        out.write("| " + " | ".join(str(c) for c in cells) + " |\n")


def check_floors(rows, floors, family):
    """Each failure as a line; an oracle with floors but no cases fails too."""
    failed = []
    for name, floor in sorted(floors.get("oracles", {}).items()):
        r = rows.get(name)
        if r is None:
            if not family:
                failed.append(f"{name}: no cases in the corpus, but floors.json has floors for it")
            continue
        checks = [("exact", ratio(r["exact"], r["messages"]), ">="),
                  ("detect", ratio(r["detect_right"], r["detect_cases"]), ">="),
                  ("messages", r["messages"], ">="),
                  ("missing", r["missing"], "<="),
                  ("extra", r["extra"], "<=")]
        for what, value, op in checks:
            if what not in floor:
                continue
            bound = floor[what]
            if (op == ">=" and value + 1e-12 < bound) or (op == "<=" and value > bound):
                failed.append(f"{name}: {what} {value:.4f} beyond its floor {bound}"
                              if isinstance(value, float) else f"{name}: {what} {value} beyond its floor {bound}")
    return failed


def pinned(rows):
    """Floors at what is measured (ratios rounded down to 0.01%)."""
    out = {}
    for name, r in sorted(rows.items()):
        out[name] = {
            "messages": r["messages"],
            "exact": int(ratio(r["exact"], r["messages"]) * 10000) / 10000,
            "missing": r["missing"],
            "extra": r["extra"],
            "detect": int(ratio(r["detect_right"], r["detect_cases"]) * 10000) / 10000,
        }
    return out


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("build_dir")
    ap.add_argument("--family", help="only the cases of corpus/FAMILY")
    ap.add_argument("--table", action="store_true", help="print the per-oracle table (Markdown) alone")
    ap.add_argument("--show", type=int, default=20, help="mismatches to print (default 20)")
    ap.add_argument("--pin", action="store_true", help="write floors.json at what is measured")
    ap.add_argument("-j", "--jobs", type=int, default=4, help="logs walked at once (default 4)")
    args = ap.parse_args()

    doviriva = os.path.join(args.build_dir, "doviriva")
    if not os.access(doviriva, os.X_OK):
        sys.exit(f"compare.py: no doviriva program in {args.build_dir}")
    cases = load_cases(args.family)
    if not cases:
        sys.exit("compare.py: no cases in the corpus" + (f" of family {args.family}" if args.family else ""))
    if args.table:
        args.show = 0
    start = time.monotonic()
    rows, notes = {}, []
    with tempfile.TemporaryDirectory(prefix="oracle-") as tmp, \
            concurrent.futures.ThreadPoolExecutor(max(1, args.jobs)) as pool:
        results = list(pool.map(lambda c: walk(doviriva, c, tmp), cases))
    for case, (actual, detected) in zip(cases, results):
        name = case.get("oracle") or case["tool"]
        tally(rows.setdefault(name, new_row()), case, actual, detected, args.show, notes)
    for n in notes:
        print(n)
    print_table(rows, sys.stdout)
    print(f"{len(cases)} logs compared in {time.monotonic() - start:.1f} s")

    if args.pin:
        floors = {"oracles": pinned(rows)}
        if args.family and os.path.exists(FLOORS):
            with open(FLOORS, encoding="utf-8") as f:
                floors = json.load(f)
            floors.setdefault("oracles", {}).update(pinned(rows))
        with open(FLOORS, "w", encoding="utf-8") as f:
            json.dump(floors, f, indent=1, sort_keys=True)
            f.write("\n")
        print(f"compare.py: floors pinned in {FLOORS}")
        return 0
    with open(FLOORS, encoding="utf-8") as f:
        floors = json.load(f)
    failed = check_floors(rows, floors, args.family)
    for line in failed:
        print("below floor: " + line, file=sys.stderr)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
