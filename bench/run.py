#!/usr/bin/env python3
"""Benchmarks of arfolyam, each against a baseline measured in the same run.

    python3 bench/run.py import   [--runs N]   history year import in-process vs the minimal OO-API program
    python3 bench/run.py catchup  [--runs N]   catch-up of a year and of a missing week vs the same program
    python3 bench/run.py run      [--runs N]   whole unattended history run (a process) vs the minimal program
    python3 bench/run.py startup  [--runs N]   start-up to first paint vs attach-and-show-an-empty-wizard
    python3 bench/run.py startup --instructions
                                               the same in instructions counted by valgrind's callgrind,
                                               which the machine's load does not disturb
    python3 bench/run.py memory   [--runs N]   peak resident memory of a current and a history run vs the same
    python3 bench/run.py parse    [--runs N]   central-bank answer and OTP download to records vs bare scans,
                                               and the same answer through Python's ElementTree; the
                                               European Central Bank's whole history vs ElementTree
    python3 bench/run.py answer   [--runs N] [--before PROGRAM]
                                               peak resident memory of unattended runs that take an answer at
                                               the 16 MiB cap and one of 1 MB, per bank; with --before, the
                                               same runs of another build's program, alternating
    python3 bench/run.py list     [--runs N]   100 company databases caught up by one run over a list vs
                                               100 separate runs with /d; cost per database at 10, 100, 300
    python3 bench/run.py all      [--runs N]

Needs a build configured with -DARFOLYAM_BENCH=ON (BUILD_DIR, default build). Starts its own private
Firebird server and bank stand-ins on 127.0.0.1 and stops them by PID. The machines are shared: every
figure is a median of alternating runs, and only the ratios are compared with the targets.
"""

import argparse
import json
import os
import re
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time
import xml.etree.ElementTree as ET

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BIN = os.path.join(ROOT, os.environ.get("BUILD_DIR", "build"), "bin")


def tool(name):
    path = os.path.join(BIN, name)
    if not os.path.exists(path):
        sys.exit(f"bench: {path} is missing; configure with -DARFOLYAM_BENCH=ON and build")
    return path


class Measured:
    def __init__(self, wall, cpu, maxrss_kib, out):
        self.wall, self.cpu, self.maxrss_kib, self.out = wall, cpu, maxrss_kib, out


def measure(args, env=None, cwd=None):
    """Runs one process to its end: wall seconds, CPU seconds, peak resident KiB (of that process alone)."""
    out = tempfile.TemporaryFile()
    start = time.perf_counter()
    proc = subprocess.Popen(args, env=env, cwd=cwd, stdout=out, stderr=subprocess.STDOUT)
    _, status, usage = os.wait4(proc.pid, 0)
    wall = time.perf_counter() - start
    proc.returncode = os.waitstatus_to_exitcode(status)
    out.seek(0)
    text = out.read().decode(errors="replace")
    if proc.returncode != 0:
        sys.exit(f"bench: {' '.join(args)} ended with {proc.returncode}:\n{text}")
    return Measured(wall, usage.ru_utime + usage.ru_stime, usage.ru_maxrss, text)


class Servers:
    """The private Firebird server and, when asked, the bank stand-ins; stopped by PID at the end."""

    def __init__(self, mnb_history=None):
        self.tmp = tempfile.mkdtemp(prefix="arfolyam-bench.")
        self.fb = os.path.join(self.tmp, "fb")
        self.banks_proc = None
        subprocess.run([os.path.join(ROOT, "scripts", "fbserver.sh"), "start", self.fb], check=True,
                       stdout=subprocess.DEVNULL)
        self.env = dict(os.environ, ARFOLYAM_FB_DIR=self.fb, QT_QPA_PLATFORM="offscreen")
        if mnb_history is not None:
            banks = os.path.join(self.tmp, "banks")
            self.banks_proc = subprocess.Popen([tool("bankfixture"), "--dir", banks, "--mnb-history", mnb_history],
                                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            env_file = os.path.join(banks, "env")
            for _ in range(200):
                if os.path.exists(env_file) and os.path.getsize(env_file) > 0:
                    break
                time.sleep(0.05)
            with open(env_file) as f:
                for line in f:
                    m = re.match(r"export (\w+)='(.*)'$", line.strip())
                    if m:
                        self.env[m.group(1)] = m.group(2).replace("'\\''", "'")

    def close(self):
        if self.banks_proc:
            self.banks_proc.send_signal(signal.SIGTERM)
            try:
                self.banks_proc.wait(5)
            except subprocess.TimeoutExpired:
                self.banks_proc.kill()
                self.banks_proc.wait()
        subprocess.run([os.path.join(ROOT, "scripts", "fbserver.sh"), "stop", self.fb], stdout=subprocess.DEVNULL)
        shutil.rmtree(self.tmp, ignore_errors=True)

    def prepare(self, name):
        """A fresh business database and a copy of the program that logs into it."""
        folder = os.path.join(self.tmp, name)
        text = subprocess.run([tool("bench_history_import"), "--prepare", folder], env=self.env, check=True,
                              capture_output=True, text=True).stdout
        info = dict(line.split("=", 1) for line in text.splitlines() if "=" in line)
        info["program"] = os.path.join(folder, "arfolyam")
        return info


def median(values):
    return statistics.median(values)


def mib(kib):
    return kib / 1024.0


def bench_catchup(runs):
    servers = Servers()
    try:
        subprocess.run([tool("bench_history_import"), "--catchup", "1", "--runs", str(runs)], env=servers.env,
                       check=True)
    finally:
        servers.close()


def bench_import(runs):
    servers = Servers()
    try:
        subprocess.run([tool("bench_history_import"), "--runs", str(runs)], env=servers.env, check=True)
    finally:
        servers.close()


# The year of bench_history_import's rates (--write-year), whatever today is: an unattended history run asks
# for its year up to today, so the measured program's clock stands on that year's last day (libfaketime; the
# monotonic clock, which the timings use, is left alone).
HISTORY_YEAR_LAST_DAY = "2024-12-31 18:00:00"
FAKETIME_LIB = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1"


def on_history_year(env):
    if not os.path.exists(FAKETIME_LIB):
        sys.exit(f"bench: {FAKETIME_LIB} is missing (scripts/install-deps.sh installs libfaketime)")
    return dict(env, LD_PRELOAD=FAKETIME_LIB, FAKETIME="@" + HISTORY_YEAR_LAST_DAY, FAKETIME_DONT_FAKE_MONOTONIC="1",
                FAKETIME_FORCE_MONOTONIC_FIX="0")


def year_file(tmp):
    path = os.path.join(tmp, "history-year.xml")
    subprocess.run([tool("bench_history_import"), "--write-year", path], check=True)
    return path


def bench_run(runs, memory_only=False):
    tmp = tempfile.mkdtemp(prefix="arfolyam-year.")
    servers = Servers(mnb_history=year_file(tmp))
    try:
        program, minimal, shown = [], [], []
        for r in range(runs):
            for which in (("program", "minimal") if r % 2 == 0 else ("minimal", "program")):
                info = servers.prepare(f"run{r}{which}")
                if which == "program":
                    m = measure([info["program"], "/d" + info["db"], "/silent", "/history", "/bMNB", "/cross",
                                 "/reversed"], env=on_history_year(servers.env))
                    program.append(m)
                else:
                    # The same preload, so that both pay for it alike.
                    m = measure([tool("bench_history_import"), "--minimal-on", info["db"]],
                                env=on_history_year(servers.env))
                    minimal.append(m)
                print(f"run {r + 1} {which:7} {m.wall:.3f} s wall, {m.cpu:.3f} s cpu, "
                      f"peak {mib(m.maxrss_kib):.1f} MiB", flush=True)
            info = servers.prepare(f"run{r}shown")
            shown.append(measure([tool("bench_startup_minimal"), info["connection"], info["user"], info["password"]],
                                 env=servers.env))
        p, m = median([x.wall for x in program]), median([x.wall for x in minimal])
        print(f"whole unattended history run: program median {p:.3f} s (the 2.5 s close included), "
              f"minimal writer {m:.3f} s, ratio {p / m:.2f}x")
        return program, shown
    finally:
        servers.close()
        shutil.rmtree(tmp, ignore_errors=True)


def callgrind_instructions(args, env, folder, name):
    """Instructions the process executed up to its end, all threads, counted by callgrind."""
    out = os.path.join(folder, f"callgrind.{name}")
    subprocess.run(["valgrind", "--tool=callgrind", f"--callgrind-out-file={out}"] + args, env=env, check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    with open(out) as f:
        for line in f:
            if line.startswith("summary:") or line.startswith("totals:"):
                return int(line.split()[1])
    sys.exit(f"bench: no instruction total in {out}")


def bench_startup(runs, instructions=False):
    """Wall time of both programs to their first paint, or with instructions their instruction counts."""
    if instructions and not shutil.which("valgrind"):
        sys.exit("bench: --instructions needs valgrind (apt-get install valgrind)")
    servers = Servers()
    try:
        info = servers.prepare("startup")
        env = dict(servers.env, ARFOLYAM_QUIT_AFTER_FIRST_PAINT="1")
        commands = {"program": [info["program"], "/d" + info["db"]],
                    "minimal": [tool("bench_startup_minimal"), info["connection"], info["user"], info["password"]]}
        figures = {"program": [], "minimal": []}
        for r in range(runs):
            for which in (("program", "minimal") if r % 2 == 0 else ("minimal", "program")):
                if instructions:
                    figures[which].append(callgrind_instructions(commands[which], env, servers.tmp, f"{which}{r}"))
                else:
                    figures[which].append(measure(commands[which], env=env).wall)
        p, m = median(figures["program"]), median(figures["minimal"])
        if instructions:
            print(f"start-up to first paint in instructions: program median {p / 1e6:.1f} M, minimal "
                  f"attach-and-show {m / 1e6:.1f} M, ratio {p / m:.2f}x (target <= 1.5x)")
        else:
            print(f"start-up to first paint: program median {p * 1000:.0f} ms, minimal attach-and-show "
                  f"{m * 1000:.0f} ms, ratio {p / m:.2f}x (target <= 1.5x)")
    finally:
        servers.close()


def bench_memory(runs):
    program, shown = bench_run(runs)
    servers = Servers(mnb_history=None)
    try:
        # The current run needs the central bank's current rates: the stand-ins' own defaults.
        banks = os.path.join(servers.tmp, "banks")
        proc = subprocess.Popen([tool("bankfixture"), "--dir", banks], stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        servers.banks_proc = proc
        env_file = os.path.join(banks, "env")
        for _ in range(200):
            if os.path.exists(env_file) and os.path.getsize(env_file) > 0:
                break
            time.sleep(0.05)
        env = dict(servers.env)
        with open(env_file) as f:
            for line in f:
                m = re.match(r"export (\w+)='(.*)'$", line.strip())
                if m:
                    env[m.group(1)] = m.group(2)
        current = []
        for r in range(runs):
            info = servers.prepare(f"current{r}")
            current.append(measure([info["program"], "/d" + info["db"], "/silent", "/bMNB", "/reversed"], env=env))
    finally:
        servers.close()
    base = median([mib(x.maxrss_kib) for x in shown])
    cur = median([mib(x.maxrss_kib) for x in current])
    hist = median([mib(x.maxrss_kib) for x in program])
    print(f"peak resident memory: minimal attach-and-show {base:.1f} MiB, unattended current run {cur:.1f} MiB "
          f"(+{cur - base:.1f}), unattended history year run {hist:.1f} MiB (+{hist - base:.1f}, target <= +25)")


def bench_parse(runs):
    tmp = tempfile.mkdtemp(prefix="arfolyam-parse.")
    try:
        envelope = os.path.join(tmp, "envelope.xml")
        subprocess.run([tool("bench_rates"), "--write-envelope", envelope], check=True)
        subprocess.run([tool("bench_rates"), "--benchmark_repetitions=5", "--benchmark_report_aggregates_only=true"],
                       check=True, env=dict(os.environ, QT_QPA_PLATFORM="offscreen"))
        with open(envelope, "rb") as f:
            data = f.read()

        def element_tree():
            root = ET.fromstring(data)
            result = next(e for e in root.iter() if e.tag.endswith("GetExchangeRatesResult"))
            rates = []
            for day in ET.fromstring(result.text).iter("Day"):
                date = day.get("date")
                for rate in day.iter("Rate"):
                    unit = int(rate.get("unit"))
                    rates.append((rate.get("curr"), date, float(rate.text.replace(",", ".")) / unit))
            return rates

        times = []
        for _ in range(7):
            start = time.perf_counter()
            count = len(element_tree())
            times.append(time.perf_counter() - start)
        print(f"ElementTree, the same envelope to {count} rate tuples: median {median(times) * 1000:.1f} ms "
              f"(compare with BM_MnbEnvelopeToRates_median above)")
        bench_parse_ecb(tmp, runs)
    finally:
        shutil.rmtree(tmp, ignore_errors=True)

CAP = 16 * 1024 * 1024
OTP_CODES = ["EUR", "USD", "GBP", "AUD", "BGN", "CAD", "CHF", "CNY", "CZK", "DKK", "HRK", "JPY", "NOK", "PLN",
             "RON", "RSD", "RUB", "SEK", "TRY", "UAH", "ZAR"]


def otp_answer(path, size):
    """OTP's download of today: the bank's header lines, then versions of 21 currencies up to size bytes as
    served ("###TODAY###" becomes the 10-character date)."""
    with open(os.path.join(ROOT, "tests", "fixtures", "otp", "rates.csv"), encoding="utf-8") as f:
        head = "".join(f.readlines()[:3])
    served = len(head.replace("###TODAY###", "2026.01.01").encode())
    rows, version = [], 0
    while True:
        version += 1
        for code in OTP_CODES:
            row = f"{code};###TODAY### 07:00;1;401,25;384,00;418,50;390,10;412,40;393,22;409,28;{version}\r\n"
            length = len(row) - 1
            if served + length > size:
                with open(path, "w", encoding="utf-8", newline="") as f:
                    f.write(head + "".join(rows))
                return served, len(rows)
            rows.append(row)
            served += length


def mnb_answer(path, size):
    """The central bank's current rates as a document of the weekdays of the last year up to today, with as
    many made-up currencies as keep the served envelope (the document escaped into it) within size: every
    check of an answer passes, and the import finds none of the business database's currencies in it.
    Returns the envelope's size and the number of rates."""
    import datetime
    today = datetime.date.today()
    days, d = [], today - datetime.timedelta(days=364)
    while d <= today:
        if d.weekday() < 5:
            days.append(d.isoformat())
        d += datetime.timedelta(days=1)

    def escaped(text):
        return len(text) + 3 * (text.count("<") + text.count(">")) + 5 * text.count('"')

    per_rate = escaped('<Rate unit="1" curr="QAA">391,23000</Rate>')
    per_day = escaped('<Day date="2026-01-01"></Day>')
    envelope = 600  # the SOAP envelope around the document
    count = (size - envelope - escaped("<MNBExchangeRates></MNBExchangeRates>") - per_day * len(days)) // (
        per_rate * len(days))
    letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
    codes = [p + a + b for p in "QW" for a in letters for b in letters][:count]
    parts = ["<MNBExchangeRates>"]
    for n, day in enumerate(days):
        parts.append(f'<Day date="{day}">')
        for k, code in enumerate(codes):
            parts.append(f'<Rate unit="1" curr="{code}">{100 + k % 97 + n % 13},{k % 100:02d}000</Rate>')
        parts.append("</Day>")
    parts.append("</MNBExchangeRates>")
    text = "".join(parts)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)
    return escaped(text) + envelope, len(codes) * len(days)


def start_banks(folder, args):
    proc = subprocess.Popen([tool("bankfixture"), "--dir", folder] + args, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    env_file = os.path.join(folder, "env")
    for _ in range(600):
        if os.path.exists(env_file) and os.path.getsize(env_file) > 0:
            break
        time.sleep(0.05)
    env = {}
    with open(env_file) as f:
        for line in f:
            m = re.match(r"export (\w+)='(.*)'$", line.strip())
            if m:
                env[m.group(1)] = m.group(2)
    return proc, env


def stop(proc):
    proc.send_signal(signal.SIGTERM)
    try:
        proc.wait(10)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()


def bench_answer(runs, before=None):
    """Peak resident memory of unattended runs taking a large answer, against attach-and-show."""
    servers = Servers()
    programs = {"program": None} if before is None else {"program": None, "before": before}
    try:
        info = servers.prepare("shown")
        shown = [measure([tool("bench_startup_minimal"), info["connection"], info["user"], info["password"]],
                         env=servers.env) for _ in range(runs)]
        base = median([mib(x.maxrss_kib) for x in shown])
        print(f"attach-and-show: peak {base:.1f} MiB", flush=True)
        for bank, size, label in (("OTP", CAP, "16 MiB"), ("OTP", 1000000, "1 MB"), ("MNB", CAP, "16 MiB"),
                                  ("MNB", 1000000, "1 MB")):
            folder = os.path.join(servers.tmp, f"{bank}{size}")
            os.makedirs(folder)
            answer = os.path.join(folder, "answer")
            # Made by a process of its own: a child's peak resident set starts from its parent's at the fork,
            # so this process must stay small.
            served, records = map(int, subprocess.run(
                [sys.executable, os.path.abspath(__file__), "--write-answer", bank, str(size), answer],
                check=True, capture_output=True, text=True).stdout.split())
            if bank == "OTP":
                banks, env = start_banks(os.path.join(folder, "banks"), ["--otp-csv", answer])
                switches = ["/silent", "/exitcode", "/bOTP", "/ct0"]
            else:
                banks, env = start_banks(os.path.join(folder, "banks"), ["--mnb-current", answer])
                switches = ["/silent", "/exitcode", "/bMNB"]
            try:
                peaks = {name: [] for name in programs}
                for r in range(runs):
                    order = list(programs) if r % 2 == 0 else list(reversed(programs))
                    for name in order:
                        run = servers.prepare(f"{bank}{size}{name}{r}")
                        if programs[name]:
                            shutil.copy(programs[name], run["program"])
                        m = measure([run["program"], "/d" + run["db"]] + switches, env=dict(servers.env, **env))
                        peaks[name].append(mib(m.maxrss_kib))
                        print(f"{bank} {label} ({served:,} bytes, {records:,} rates) {name}: peak "
                              f"{peaks[name][-1]:.1f} MiB, {m.wall:.1f} s", flush=True)
                for name in programs:
                    p = median(peaks[name])
                    print(f"{bank} answer of {served:,} bytes ({label}), {name}: peak {p:.1f} MiB (+{p - base:.1f} "
                          f"over attach-and-show), {p * 1024 * 1024 / served:.1f} bytes of memory per byte of answer",
                          flush=True)
            finally:
                stop(banks)
    finally:
        servers.close()


def ecb_element_tree(data):
    """The European Central Bank's file to (day, code, forints per unit) tuples, as EcbReader makes them."""
    cube = "{http://www.ecb.int/vocabulary/2002-08-01/eurofxref}Cube"
    rates = []
    for day in ET.fromstring(data).iter(cube):
        time_ = day.get("time")
        if time_ is None:
            continue
        quotes = [(c.get("currency"), float(c.get("rate"))) for c in day]
        huf = next(r for code, r in quotes if code == "HUF")
        rates.append((time_, "EUR", huf))
        rates.extend((time_, code, huf / r) for code, r in quotes if code != "HUF")
    return rates


def bench_parse_ecb(tmp, runs):
    """The bank's whole history through EcbReader against ElementTree, alternating, medians compared. Both
    are timed in CPU time of their own process: wall time on a shared machine measures the neighbours."""
    history = os.path.join(tmp, "eurofxref-hist.xml")
    subprocess.run([tool("bench_rates"), "--write-ecb-history", history], check=True)
    with open(history, "rb") as f:
        data = f.read()
    program, tree = [], []
    count = 0
    for r in range(max(runs, 3)):
        for which in (("program", "tree") if r % 2 == 0 else ("tree", "program")):
            if which == "program":
                out = subprocess.run([tool("bench_rates"), "--benchmark_filter=^BM_EcbHistoryToRates$",
                                      "--benchmark_repetitions=3", "--benchmark_format=json"],
                                     check=True, capture_output=True, text=True,
                                     env=dict(os.environ, QT_QPA_PLATFORM="offscreen")).stdout
                runs_ms = [b["cpu_time"] for b in json.loads(out)["benchmarks"] if b.get("run_type") == "iteration"]
                program.append(median(runs_ms) / 1000.0)
            else:
                start = time.process_time()
                count = len(ecb_element_tree(data))
                tree.append(time.process_time() - start)
    p, t = median(program), median(tree)
    print(f"European Central Bank's whole history ({len(data) / 1e6:.1f} MB, {count} rates), CPU time: EcbReader "
          f"median {p * 1000:.1f} ms, ElementTree {t * 1000:.1f} ms, ElementTree / EcbReader {t / p:.2f}x "
          f"(target >= 1.0x)")


# The pause a finished unattended run makes before it ends (so that its last page can be read); a run over a
# list makes none per database.
CLOSING_PAUSE_S = 2.5
LIST_SWITCHES = ["/silent", "/catchup", "/bMNB", "/cross", "/reversed"]


def prepare_list(servers, name, count):
    folder = os.path.join(servers.tmp, name)
    text = subprocess.run([tool("bench_history_import"), "--prepare-list", folder, "--count", str(count)],
                          env=servers.env, check=True, capture_output=True, text=True).stdout
    dbs = [line.split("=", 1)[1] for line in text.splitlines() if line.startswith("db=")]
    return os.path.join(folder, "arfolyam"), dbs


def run_list(servers, name, count, env):
    program, dbs = prepare_list(servers, name, count)
    listed = os.path.join(servers.tmp, name + ".txt")
    with open(listed, "w", encoding="utf-8") as f:
        f.write("\n".join(dbs) + "\n")
    m = measure([program, "/list" + listed] + LIST_SWITCHES, env=env)
    rows = [int(x) for x in re.findall(r"^(?!\[)\S.*: MNB \S+: \d+ nap, (\d+) sor$", m.out, re.M)]
    if len(rows) != count:
        sys.exit(f"bench: the list run of {count} summed up {len(rows)} databases:\n{m.out[-2000:]}")
    return m, rows


def bench_list(runs):
    """One run over a list of company databases against a run with /d for each of them."""
    servers = Servers()
    banks_proc, bank_env = start_banks(os.path.join(servers.tmp, "banks"), [])
    env = dict(servers.env, **bank_env, ARFOLYAM_RUN_LOG=os.path.join(servers.tmp, "runs.jsonl"))
    env.pop("QT_QPA_PLATFORM", None)
    try:
        singles, lists = [], []
        for r in range(runs):
            for which in (("single", "list") if r % 2 == 0 else ("list", "single")):
                if which == "list":
                    m, rows = run_list(servers, f"list{r}", 100, env)
                    lists.append((m, rows))
                    print(f"round {r + 1} list of 100: {m.wall:.2f} s wall, {m.cpu:.2f} s cpu, "
                          f"peak {mib(m.maxrss_kib):.1f} MiB, {sum(rows)} rows", flush=True)
                else:
                    program, dbs = prepare_list(servers, f"single{r}", 100)
                    wall, cpu, peak, rows = 0.0, 0.0, 0, []
                    for db in dbs:
                        m = measure([program, "/d" + db, "/exitcode"] + LIST_SWITCHES, env=env)
                        wall, cpu, peak = wall + m.wall, cpu + m.cpu, max(peak, m.maxrss_kib)
                        rows += [int(x) for x in re.findall(r"^MNB \S+: \d+ nap, (\d+) sor$", m.out, re.M)]
                    singles.append((wall, cpu, peak, rows))
                    print(f"round {r + 1} 100 runs with /d: {wall:.2f} s wall ({wall - 100 * CLOSING_PAUSE_S:.2f} s "
                          f"without their pauses), {cpu:.2f} s cpu, peak {mib(peak):.1f} MiB, {sum(rows)} rows",
                          flush=True)
        list_wall = median([m.wall for m, _ in lists])
        single_wall = median([w for w, _, _, _ in singles])
        single_work = single_wall - 100 * CLOSING_PAUSE_S
        if sorted(lists[0][1]) != sorted(singles[0][3]):
            sys.exit("bench: the list run and the single runs wrote different rows")
        print(f"100 databases: list run median {list_wall:.2f} s, 100 runs with /d {single_wall:.2f} s "
              f"({single_work:.2f} s less their {CLOSING_PAUSE_S} s pauses); list / single runs "
              f"{list_wall / single_work:.3f}x (target <= 0.15x), with the pauses {list_wall / single_wall:.3f}x; "
              f"peak RSS of the list run {mib(max(m.maxrss_kib for m, _ in lists)):.1f} MiB (target <= 250 MiB)")
        per = {}
        for count in (10, 100, 300):
            m, rows = run_list(servers, f"scale{count}", count, env)
            per[count] = m.wall / count
            print(f"list of {count}: {m.wall:.2f} s wall, {1000 * per[count]:.1f} ms per database, "
                  f"peak {mib(m.maxrss_kib):.1f} MiB, {sum(rows)} rows", flush=True)
        print(f"cost per database, 100 against 10: {per[100] / per[10]:.2f}x, 300 against 100: "
              f"{per[300] / per[100]:.2f}x (no more than 1x: no faster than linear growth)")
    finally:
        stop(banks_proc)
        servers.close()


def main():
    if len(sys.argv) == 5 and sys.argv[1] == "--write-answer":
        bank, size, path = sys.argv[2], int(sys.argv[3]), sys.argv[4]
        print(*(otp_answer(path, size) if bank == "OTP" else mnb_answer(path, size)))
        return
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("which", choices=["import", "catchup", "run", "startup", "memory", "parse", "answer", "list", "all"])
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--instructions", action="store_true",
                        help="startup only: count instructions with callgrind instead of timing")
    parser.add_argument("--before", help="answer only: another build's arfolyam, measured alternately")
    args = parser.parse_args()
    print(f"machine: {os.cpu_count()} cores, load average {os.getloadavg()[0]:.1f}", flush=True)
    if args.which in ("import", "all"):
        bench_import(args.runs)
    if args.which in ("catchup", "all"):
        bench_catchup(args.runs)
    if args.which == "run":
        bench_run(args.runs)
    if args.which in ("startup", "all"):
        bench_startup(args.runs, instructions=args.which == "startup" and args.instructions)
    if args.which in ("memory", "all"):
        bench_memory(args.runs)
    if args.which in ("parse", "all"):
        bench_parse(args.runs)
    if args.which in ("answer", "all"):
        bench_answer(args.runs, args.before)
    if args.which in ("list", "all"):
        bench_list(1 if args.which == "all" else args.runs)


if __name__ == "__main__":
    main()
