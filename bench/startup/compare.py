#!/usr/bin/env python3
"""Start-up of the program's window against a bare Qt window with the same number of
widgets, measured side by side in one run: wall time from start to an idle event loop, and
peak resident memory. Usage: compare.py BUILD_DIR [RUNS]"""
import os
import statistics
import sys
import time


def run_once(exe, cwd):
    start = time.perf_counter()
    pid = os.fork()
    if pid == 0:
        os.chdir(cwd)
        devnull = os.open(os.devnull, os.O_WRONLY)
        os.dup2(devnull, 1)
        os.dup2(devnull, 2)
        os.execv(exe, [exe])
    _, status, usage = os.wait4(pid, 0)
    elapsed = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"{exe} failed with status {status}")
    return elapsed, usage.ru_maxrss  # seconds, KiB


def main():
    build = os.path.abspath(sys.argv[1])
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 20
    probes = {
        "window": os.path.join(build, "bench/startup/startup_app_probe"),
        "bare": os.path.join(build, "bench/startup/startup_bare_probe"),
    }
    cwd = os.path.join(build, "app")  # where Vok_ini.txt lies
    results = {name: ([], []) for name in probes}
    for name, exe in probes.items():  # one warm-up run each (file cache, font cache)
        run_once(exe, cwd)
    for _ in range(runs):  # alternate, so that both see the same machine state
        for name, exe in probes.items():
            t, m = run_once(exe, cwd)
            results[name][0].append(t)
            results[name][1].append(m)
    platform = os.environ.get("QT_QPA_PLATFORM") or ("xcb" if os.environ.get("DISPLAY") else "default")
    print(f"platform {platform}, {runs} runs each, medians:")
    med = {}
    for name, (times, mems) in results.items():
        med[name] = (statistics.median(times), statistics.median(mems))
        print(f"  {name:6s}  {med[name][0] * 1000:7.1f} ms  {med[name][1] / 1024:6.1f} MiB")
    print(f"  ratio   time {med['window'][0] / med['bare'][0]:.2f}  memory {med['window'][1] / med['bare'][1]:.2f}")
    # Each window run against the bare run just before it: a slower spell of the machine
    # (another process, the CPU's clock) then weighs on both sides of a ratio alike.
    paired = [w / b for w, b in zip(results["window"][0], results["bare"][0])]
    print(f"  paired  time {statistics.median(paired):.2f} (median of {runs} run-by-run ratios)")


if __name__ == "__main__":
    main()
