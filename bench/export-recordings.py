#!/usr/bin/env python3
"""The export benchmarks on real recordings, with their references, as one
command that prints the README's table.

  python3 bench/export-recordings.py [--build build/release] [--rounds 3]

Records the screenshots first when they are missing (bench/record-screens.sh,
into build/recordings/screens, or $TESMORA_RECORDINGS). Every export and
every reference runs as a process of its own, pinned with taskset to the
same cores ("1 core": --one, "2 cores": --two), ours and its reference one
after the other, their order swapped every round. Times: ours is the
export's own (the benchmark's), a reference's is its whole process. Memory
at peak: the proportional set sizes of the process and all its children
summed (the browser's processes for PDF), sampled every 20 ms. Faults: the
export's own minor page faults (ours), the whole process's (references).
"""
import argparse
import json
import os
import statistics
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
FORMATS = {"html": 0, "markdown": 1, "docx": 2, "pdf": 3}
REFERENCE = {"html": "C floor", "markdown": "C floor", "docx": "pandoc", "pdf": "chromium --print-to-pdf"}


def children_of():
    kids = {}
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            with open(f"/proc/{pid}/stat") as f:
                ppid = int(f.read().rsplit(")", 1)[1].split()[1])
        except (OSError, IndexError, ValueError):
            continue
        kids.setdefault(ppid, []).append(int(pid))
    return kids


def tree_pss(root):
    kids, total, todo = children_of(), 0, [root]
    while todo:
        pid = todo.pop()
        todo.extend(kids.get(pid, []))
        try:
            with open(f"/proc/{pid}/smaps_rollup") as f:
                for line in f:
                    if line.startswith("Pss:"):
                        total += int(line.split()[1]) * 1024
                        break
        except OSError:
            pass
    return total


def run(cmd, cores, cwd=None, env=None):
    """Runs cmd pinned to cores: (seconds, peak bytes, minor faults, stdout)."""
    out_path = f"/tmp/tesmora-bench-out-{os.getpid()}"
    with open(out_path, "wb") as out:
        start = time.monotonic()
        proc = subprocess.Popen(["taskset", "-c", cores] + cmd, cwd=cwd, env=env, stdout=out,
                                stderr=subprocess.DEVNULL)
        peak = 0
        while True:
            pid, status, usage = os.wait4(proc.pid, os.WNOHANG)
            if pid:
                break
            peak = max(peak, tree_pss(proc.pid))
            time.sleep(0.02)
        seconds = time.monotonic() - start
    with open(out_path, "rb") as f:
        text = f.read().decode(errors="replace")
    os.unlink(out_path)
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"failed: {' '.join(cmd)}\n{text[-2000:]}")
    return seconds, peak, usage.ru_minflt, text


def ours(args, fmt, steps, cores, env):
    name = f"BM_RecordedExport/format:{FORMATS[fmt]}/steps:{steps}"
    _, peak, _, text = run([args.bench, f"--benchmark_filter=^{name}/", "--benchmark_format=json"], cores,
                           env=env)
    result = json.loads(text)["benchmarks"][0]
    if result.get("error_occurred"):
        sys.exit(f"{name}: {result.get('error_message')}")
    return {"s": result["real_time"] / 1000, "peak": peak, "faults": result["minor_faults"],
            "bytes": result["bytes"]}


def reference(args, fmt, steps, cores, recordings):
    refs = os.path.join(recordings, f"refs-{steps}")
    if fmt == "docx":
        cmd, cwd, out = ["pandoc", "guide.md", "-o", "pandoc.docx", "--resource-path=."], os.path.join(refs, "md"), \
            os.path.join(refs, "md", "pandoc.docx")
    elif fmt in ("html", "markdown"):
        out = os.path.join(refs, "floor.html" if fmt == "html" else "floor-md")
        cmd, cwd = [args.floor, fmt, os.path.join(refs, "steps.txt"), out], None
    else:
        profile = subprocess.check_output(["mktemp", "-d", "/tmp/tesmora-bench-profile.XXXXXX"], text=True).strip()
        out = os.path.join(refs, "chromium.pdf")
        cmd = ["chromium", "--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
               "--disable-component-update", "--disable-sync", "--host-resolver-rules=MAP * ~NOTFOUND",
               f"--user-data-dir={profile}", "--no-pdf-header-footer", f"--print-to-pdf={out}",
               "file://" + os.path.join(refs, "print", "export.html")]
        if os.geteuid() == 0:
            cmd.insert(1, "--no-sandbox")
        cwd = None
    seconds, peak, faults, _ = run(cmd, cores, cwd=cwd)
    if fmt == "pdf":
        subprocess.run(["rm", "-rf", profile], check=False)
    size = sum(os.path.getsize(os.path.join(out, f)) for f in os.listdir(out)) if os.path.isdir(out) \
        else os.path.getsize(out)
    return {"s": seconds, "peak": peak, "faults": faults, "bytes": size}


def spread(values, fmt="{:.2f}"):
    lo, hi = min(values), max(values)
    return fmt.format(lo) if fmt.format(lo) == fmt.format(hi) else f"{fmt.format(lo)}–{fmt.format(hi)}"


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--build", default=os.path.join(ROOT, "build", "release"))
    p.add_argument("--recordings", default=os.environ.get("TESMORA_RECORDINGS",
                                                           os.path.join(ROOT, "build", "recordings", "screens")))
    p.add_argument("--rounds", type=int, default=3)
    p.add_argument("--one", default="2", help="the CPU of the 1-core runs")
    p.add_argument("--two", default="2,3", help="the CPUs of the 2-core runs")
    p.add_argument("--steps", default="100,1000")
    p.add_argument("--formats", default="docx,html,markdown,pdf")
    p.add_argument("--pdf-cores", default="2", help="PDF on these core counts only (1,2)")
    args = p.parse_args()
    args.bench = os.path.join(args.build, "tesmora_bench")
    args.floor = os.path.join(args.build, "tesmora_export_floor")
    steps = [int(s) for s in args.steps.split(",")]

    shots = [f for f in os.listdir(args.recordings) if f.startswith("shot-")] if os.path.isdir(args.recordings) else []
    if len(shots) < max(steps):
        subprocess.run(["bash", os.path.join(ROOT, "bench", "record-screens.sh"), args.recordings, str(max(steps))],
                       check=True)
    env = dict(os.environ, TESMORA_RECORDINGS=args.recordings)
    subprocess.run([args.bench, "--benchmark_filter=BM_RecordedReferenceInputs"], env=env, check=True,
                   stdout=subprocess.DEVNULL)

    cores = {1: args.one, 2: args.two}
    pdf_cores = [int(c) for c in args.pdf_cores.split(",")]
    jobs = [(fmt, n, c) for fmt in args.formats.split(",") for n in steps for c in (2, 1)
            if fmt != "pdf" or c in pdf_cores]
    results = {job: {"ours": [], "ref": []} for job in jobs}
    for r in range(args.rounds):
        for job in jobs:
            fmt, n, c = job
            order = ["ours", "ref"] if r % 2 == 0 else ["ref", "ours"]
            for who in order:
                res = ours(args, fmt, n, cores[c], env) if who == "ours" else \
                    reference(args, fmt, n, cores[c], args.recordings)
                results[job][who].append(res)
                print(f"round {r + 1} {fmt} {n} steps {c} core(s) {who}: {res['s']:.2f} s, "
                      f"{res['peak'] / 1e6:.0f} MB, {res['faults']} faults", file=sys.stderr, flush=True)

    library = os.path.join(args.recordings, "library", "projects")
    stored = [os.path.join(d, f) for d, _, files in os.walk(library) for f in files if f.endswith(".png")]
    mean_shot = statistics.mean(os.path.getsize(f) for f in stored[:max(steps)])
    print(f"\n{args.rounds} rounds; screenshots {mean_shot / 1e3:.0f} KB on average as the recorder stores them; "
          f"1 core: CPU {args.one}, 2 cores: CPUs {args.two}\n")
    print("| export | steps | cores | reference | ours | ratio | output (ours / ref) | our faults | peak ours "
          "(goal: 2 × output + 100 MB) | peak ref |")
    print("|---|---|---|---|---|---|---|---|---|---|")
    for job in jobs:
        fmt, n, c = job
        o, rf = results[job]["ours"], results[job]["ref"]
        ratio = statistics.median(x["s"] for x in o) / statistics.median(x["s"] for x in rf)
        ratios = [a["s"] / b["s"] for a, b in zip(o, rf)]
        out_mb = o[0]["bytes"] / 1e6
        goal = 2 * out_mb + 100
        peak = max(x["peak"] for x in o) / 1e6
        print(f"| {fmt} | {n:,} | {c} | {REFERENCE[fmt]} {spread([x['s'] for x in rf])} s "
              f"| {spread([x['s'] for x in o])} s | {ratio:.2f} × ({spread(ratios)}) "
              f"| {out_mb:.0f} / {rf[0]['bytes'] / 1e6:.0f} MB | {spread([x['faults'] for x in o], '{:.0f}')} "
              f"| {peak:.0f} MB ({goal:.0f}: {'met' if peak <= goal else 'not met'}) "
              f"| {max(x['peak'] for x in rf) / 1e6:.0f} MB |")
    print("\nminor faults, 1,000 steps / 100 steps (goal ≤ 2):")
    for fmt in args.formats.split(","):
        for c in (2, 1):
            if (fmt, 100, c) in results and (fmt, 1000, c) in results:
                f100 = statistics.median(x["faults"] for x in results[(fmt, 100, c)]["ours"])
                f1000 = statistics.median(x["faults"] for x in results[(fmt, 1000, c)]["ours"])
                print(f"- {fmt}, {c} core(s): {f1000:.0f} / {f100:.0f} = {f1000 / max(f100, 1):.2f}")


if __name__ == "__main__":
    main()
