#!/usr/bin/env python3
"""Benchmarks of the Norvane kit against the tools a user would pick instead.

    python3 bench/run.py --quick     # seconds, for trying
    python3 bench/run.py --full      # minutes, for the record: bench/results/latest.md

Builds what it needs (CMake and Ninja, into build-bench/ unless --build says
otherwise), runs every figure with warm-up and repeated runs, prints one table
and writes it to a file. Every figure is a ratio against a peer measured in
the same run: our cost divided by the peer's (time or memory), so a ratio
above 1 means we are behind. A figure whose runtime piece is not there yet is
listed as skipped, with the reason.

Times are CPU time (user + system) unless --clock wall is given: the machines
these run on are shared, and CPU time is what the code itself costs.
"""
import argparse
import datetime
import json
import os
import platform
import re
import shutil
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gen_xml  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
LLVM_BIN = "/usr/lib/llvm-19/bin"

MODES = {
    "quick": dict(runs=5, warmup=1, guest_calls=10000, native_calls=50000, printf_mb=2, printf_runs=3,
                  gb_reps=3, gb_min_time=0.02, gb_warmup=0.01, xml_mb=2, xml_reps=3, xml_min_time=0.05,
                  peak_runs=1, driver_runs=3, input_lines=20000, frames=300, doom_runs=3),
    "full": dict(runs=15, warmup=3, guest_calls=200000, native_calls=500000, printf_mb=100, printf_runs=5,
                 gb_reps=9, gb_min_time=0.3, gb_warmup=0.1, xml_mb=20, xml_reps=5, xml_min_time=1.0,
                 peak_runs=5, driver_runs=9, input_lines=200000, frames=3000, doom_runs=15),
}


def driver_commands():
    """The compile and link words of trelk-cpp-tui, read from the driver's own
    constants in driver/main.cpp, so its flags are written down once."""
    text = open(os.path.join(ROOT, "driver", "main.cpp")).read()
    macros = {"TRELK_COMPILER": "clang++", "TRELK_STANDARD": "-std=c++11"}

    def const(name):
        body = re.search(r"static const char %s\[\] =(.*?);" % name, text, re.S).group(1)
        return "".join(lit if lit else macros[word] for lit, word in re.findall(r'"([^"]*)"|(\w+)', body))
    return (const("compile_head") + const("compile_options")).split(), const("link_head").split()


class Skip(Exception):
    """A figure that cannot be measured yet; the message says why."""


class Bench:
    def __init__(self, args):
        self.mode = "full" if args.full else "quick"
        self.m = MODES[self.mode]
        self.build = os.path.abspath(args.build)
        self.bench = os.path.join(self.build, "bench")
        self.kit = os.path.join(self.build, "kit")
        self.clock = args.clock
        self.rows = []
        self.notes = []
        os.makedirs(os.path.join(self.bench, "logs"), exist_ok=True)

    # --- building -----------------------------------------------------------
    def configure(self):
        log = os.path.join(self.build, "bench-configure.log")
        os.makedirs(self.build, exist_ok=True)
        with open(log, "w") as f:
            r = subprocess.run(["cmake", "-S", ROOT, "-B", self.build, "-G", "Ninja"], stdout=f, stderr=subprocess.STDOUT)
        if r.returncode != 0:
            sys.exit(f"bench: configuring {self.build} failed; see {log}")

    def has_target(self, target):
        r = subprocess.run(["ninja", "-C", self.build, "-t", "query", target], capture_output=True)
        return r.returncode == 0

    def make(self, fig, *targets):
        """Builds the targets; Skip with the first error line when that fails."""
        for t in targets:
            if not self.has_target(t):
                raise Skip(f"no build target {t}")
        log = os.path.join(self.bench, "logs", f"build-{fig}.log")
        with open(log, "w") as f:
            r = subprocess.run(["ninja", "-C", self.build, "-j2", *targets], stdout=f, stderr=subprocess.STDOUT)
        if r.returncode != 0:
            text = open(log).read()
            first = next((ln for ln in text.splitlines() if re.search(r"error|undefined", ln)), "see the log")
            raise Skip(f"build failed ({first.strip()[:110]}); log: {os.path.relpath(log, self.build)}")

    def need_symbols(self, obj, *symbols):
        """Skip unless the shipped object defines every symbol (the piece exists)."""
        path = os.path.join(self.kit, "obj-tui", obj)
        if not os.path.exists(path):
            raise Skip(f"{obj} does not exist yet")
        out = subprocess.run([f"{LLVM_BIN}/llvm-nm", "--defined-only", "--extern-only", "--just-symbol-name", path],
                             capture_output=True, text=True).stdout.split()
        missing = [s for s in symbols if s not in out]
        if missing:
            raise Skip(f"{', '.join(missing)} not yet in {obj}")

    # --- running ------------------------------------------------------------
    def spawntime(self, cases, runs, warmup, cwd=None, env=None, extra=()):
        """Times whole commands; returns {case: [seconds per run]} on the chosen clock."""
        cmd = [os.path.join(self.bench, "bench_spawntime"), "--runs", str(runs), "--warmup", str(warmup), *extra]
        if cwd:
            cmd += ["--cwd", cwd]
        for name, commands in cases:
            cmd += ["--case", name]
            for i, c in enumerate(commands):
                cmd += (["--then"] if i else []) + c
        r = subprocess.run(cmd, capture_output=True, text=True, env=env)
        if r.returncode != 0:
            raise Skip(f"a run failed: {r.stderr.strip().splitlines()[-1] if r.stderr.strip() else r.returncode}")
        out = {}
        for line in r.stdout.splitlines():
            name, *pairs = line.split()
            wall_cpu = [p.split(":") for p in pairs]
            out[name] = [int(w if self.clock == "wall" else c) / 1e9 for w, c in wall_cpu]
        return out

    def gbench(self, binary, reps, min_time, extra=()):
        """Runs a Google Benchmark program; returns {run_name: median aggregate}."""
        cmd = [os.path.join(self.bench, binary), "--benchmark_format=json",
               f"--benchmark_repetitions={reps}", f"--benchmark_min_time={min_time}",
               f"--benchmark_min_warmup_time={self.m['gb_warmup']}",
               "--benchmark_enable_random_interleaving=true", "--benchmark_report_aggregates_only=true", *extra]
        r = subprocess.run(cmd, capture_output=True, text=True)
        if r.returncode != 0:
            raise Skip(f"{binary} failed: {r.stderr.strip()[-200:]}")
        for line in r.stderr.splitlines():
            if "warning" in line.lower() and "DEBUG" not in line:
                self.notes.append(line.strip())
        scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}
        out = {}
        for b in json.loads(r.stdout)["benchmarks"]:
            if b.get("error_occurred"):
                raise Skip(f"{b['name']}: {b.get('error_message', 'failed')}")
            if b.get("aggregate_name") == "median":
                b["seconds"] = b["cpu_time" if self.clock == "cpu" else "real_time"] * scale[b["time_unit"]]
                b["manual_seconds"] = b["real_time"] * scale[b["time_unit"]]
                out[b["run_name"]] = b
        return out

    def row(self, fig, what, ours, peer, peer_name, ratio, runs, fmt):
        self.rows.append(dict(fig=fig, what=what, ours=fmt(ours), peer=f"{peer_name}: {fmt(peer)}",
                              ratio=f"{ratio:.2f}", runs=runs))

    def skip(self, fig, what, why):
        self.rows.append(dict(fig=fig, what=what, ours="skipped", peer="", ratio="", runs=why))

    def runs_text(self, runs, warmup):
        return f"median of {runs}, {warmup} warm-up"

    def gb_runs_text(self, reps, min_time):
        return f"median of {reps} × ≥{min_time:g} s, warm-up"

    # --- the figures -------------------------------------------------------
    def fig1_syscall(self):
        self.make("1", "norvane-run", "bench_syscall_loop", "bench_getpid_loop", "bench_spawntime")
        run, loop, native = os.path.join(self.kit, "bin", "norvane-run"), self.path("bench_syscall_loop.elf"), \
            self.path("bench_getpid_loop")
        ng, nn = self.m["guest_calls"], self.m["native_calls"]
        t = self.spawntime([("g0", [[run, loop, "0"]]), ("gN", [[run, loop, str(ng)]]),
                            ("n0", [[native, "0"]]), ("nN", [[native, str(nn)]])], self.m["runs"], self.m["warmup"])
        med = {k: statistics.median(v) for k, v in t.items()}
        ours = (med["gN"] - med["g0"]) / ng
        peer = (med["nN"] - med["n0"]) / nn
        self.row("1", f"System-call round trip: 3801 from an image under norvane-run, per call "
                 f"({ng:,} calls less an empty run)", ours, peer, f"Linux getpid, native ({nn:,} calls)", ours / peer,
                 self.runs_text(self.m["runs"], self.m["warmup"]), fmt_time)

    def fig2_hello(self):
        self.make("2", "norvane-run", "bench_hello", "bench_hello_static", "bench_spawntime")
        run = os.path.join(self.kit, "bin", "norvane-run")
        t = self.spawntime([("ours", [[run, self.path("bench_hello.elf")]]),
                            ("peer", [[self.path("bench_hello_static")]])], self.m["runs"] * 2, self.m["warmup"])
        ours, peer = statistics.median(t["ours"]), statistics.median(t["peer"])
        self.row("2", "Start to exit: examples/hello.cpp under norvane-run", ours, peer, "static native hello",
                 ours / peer, self.runs_text(self.m["runs"] * 2, self.m["warmup"]), fmt_time)

    def fig8_confine(self):
        self.make("8", "norvane-run", "bench_syscall_loop", "bench_hello", "bench_spawntime")
        run, loop, hello = os.path.join(self.kit, "bin", "norvane-run"), self.path("bench_syscall_loop.elf"), \
            self.path("bench_hello.elf")
        ng, runs = self.m["guest_calls"], self.m["runs"] * 2
        t = self.spawntime([("c0", [[run, loop, "0"]]), ("cN", [[run, loop, str(ng)]]),
                            ("u0", [[run, "--unconfined", loop, "0"]]), ("uN", [[run, "--unconfined", loop, str(ng)]]),
                            ("ch", [[run, hello]]), ("uh", [[run, "--unconfined", hello]])], runs, self.m["warmup"])
        med = {k: statistics.median(v) for k, v in t.items()}
        ours, peer = (med["cN"] - med["c0"]) / ng, (med["uN"] - med["u0"]) / ng
        self.row("8", f"Confinement: system-call round trip (3801, {ng:,} calls) confined", ours, peer,
                 "--unconfined", ours / peer, self.runs_text(runs, self.m["warmup"]), fmt_time)
        self.row("8", "Confinement: start to exit (examples/hello.cpp) confined", med["ch"], med["uh"],
                 "--unconfined", med["ch"] / med["uh"], self.runs_text(runs, self.m["warmup"]), fmt_time)

    def fig3_printf(self):
        self.make("3", "kit")
        self.need_symbols("termcalls.cpp.o", "napi_Printf")
        self.make("3", "norvane-run", "bench_printf_flood", "bench_printf_native", "bench_spawntime")
        mb = self.m["printf_mb"]
        run = os.path.join(self.kit, "bin", "norvane-run")
        for extra, where in (((), "/dev/null"), (("--stdout-pipe",), "a pipe")):
            t = self.spawntime([("ours", [[run, self.path("bench_printf_flood.elf"), str(mb)]]),
                                ("peer", [[self.path("bench_printf_native"), str(mb)]])], self.m["printf_runs"], 1,
                               extra=extra)
            ours, peer = statistics.median(t["ours"]), statistics.median(t["peer"])
            self.row("3", f"Console output: {mb} MB of formatted 64-character lines, napi_Printf under norvane-run "
                     f"to {where} (MB/s)", mb / ours, mb / peer, "glibc printf, native", ours / peer,
                     self.runs_text(self.m["printf_runs"], 1), fmt_rate)

    def fig4_strings(self):
        self.make("4", "kit")
        self.need_symbols("rtcore.cpp.o", "memcpy", "memset", "strlen", "strcmp")
        self.make("4", "bench_strings")
        reps, mt = self.m["gb_reps"], self.m["gb_min_time"]
        res = self.gbench("bench_strings", reps, mt)
        for fn in ("memcpy", "memset", "strlen", "strcmp"):
            for size, label in ((16, "16 B"), (4096, "4 KiB"), (1 << 20, "1 MiB")):
                ours = res[f"BM_{fn}/ours/{size}"]["seconds"]
                peer = res[f"BM_{fn}/glibc/{size}"]["seconds"]
                self.row("4", f"`{fn}` {label} (per call)", ours, peer, "glibc", ours / peer,
                         self.gb_runs_text(reps, mt), fmt_time)

    def fig5_snprintf(self):
        self.make("5", "kit")
        self.need_symbols("rtcore.cpp.o", "snprintf")
        self.make("5", "bench_snprintf")
        reps, mt = self.m["gb_reps"], self.m["gb_min_time"]
        res = self.gbench("bench_snprintf", reps, mt)
        for case, label in (("integers", "integer-heavy mix of 10 conversions"), ("strings", "5 strings, padded")):
            ours = res[f"BM_{case}/ours"]["seconds"]
            for peer_key, peer_name in (("glibc", "glibc snprintf"), ("stb", "stb_sprintf")):
                peer = res[f"BM_{case}/{peer_key}"]["seconds"]
                self.row("5", f"`snprintf`, {label} (per call)", ours, peer, peer_name, ours / peer,
                         self.gb_runs_text(reps, mt), fmt_time)

    def fig6_xml(self):
        self.make("6", "kit")
        self.need_symbols("napi_xml.cpp.o", "napi_parseXml", "napi_freeXmlTree")
        self.make("6", "bench_xml")
        mb = self.m["xml_mb"]
        docs = gen_xml.write(os.path.join(self.bench, "data"), mb)
        reps, mt = self.m["xml_reps"], self.m["xml_min_time"]
        # Manual time: the parse alone, on the thread's CPU clock (or the wall clock).
        res = self.gbench("bench_xml", reps, mt, [f"--clock={self.clock}", *docs])
        peaks, cold = {}, {}
        for _ in range(self.m["peak_runs"]):
            r = subprocess.run([self.path("bench_xml"), "--peak", f"--clock={self.clock}", *docs],
                               capture_output=True, text=True)
            if r.returncode != 0:
                raise Skip(f"peak memory run failed: {r.stderr.strip()[-200:]}")
            for line in r.stdout.splitlines():
                _, parser, doc, n, t = line.split()
                peaks.setdefault((parser, doc), []).append(int(n))
                cold.setdefault((parser, doc), []).append(float(t))
        peer_names = {"pugixml": "pugixml", "tinyxml2": "tinyxml2", "expat": "expat (no tree, counts only)"}
        runs = self.gb_runs_text(reps, mt)
        n = self.m["peak_runs"]
        fresh = f"median of {n} fresh process{'es' if n > 1 else ''}"
        for path in docs:
            doc = os.path.basename(path).split(".")[0]
            size = os.path.getsize(path) / 1e6
            t = {p: res[f"xml/{doc}/{p}/manual_time"] for p in ("ours", *peer_names)}
            for p, name in peer_names.items():
                ours, peer = t["ours"]["manual_seconds"], t[p]["manual_seconds"]
                self.row("6", f"XML parse, {doc} {size:.0f} MB, repeated in one process (MB/s)", size / ours,
                         size / peer, name, ours / peer, runs, fmt_rate)
            for p, name in peer_names.items():
                ours = statistics.median(cold[("ours", doc)])
                peer = statistics.median(cold[(p, doc)])
                self.row("6", f"XML parse, {doc}, first parse in a fresh process (MB/s)", size / ours, size / peer,
                         name, ours / peer, fresh, fmt_rate)
            for p, name in peer_names.items():
                ours = statistics.median(peaks[("ours", doc)])
                peer = statistics.median(peaks[(p, doc)])
                self.row("6", f"XML peak memory, {doc} (resident growth during the first parse)", ours, peer, name,
                         ours / peer, fresh, fmt_bytes)
            for p in ("pugixml", "tinyxml2"):
                ours, peer = t["ours"]["free_s"], t[p]["free_s"]
                self.row("6", f"XML freeing the tree, {doc}", ours, peer, p, ours / peer, runs, fmt_time)

    def fig7_driver(self):
        if not self.has_target("trelk-cpp-tui"):
            raise Skip("the driver trelk-cpp-tui is not built here yet")
        self.make("7", "kit", "trelk-cpp-tui", "bench_spawntime")
        src = os.path.join(ROOT, "examples", "hello.cpp")
        out = self.path("driver-hello.elf")
        direct = self.path("driver-direct")
        os.makedirs(direct, exist_ok=True)
        env = dict(os.environ, PATH=f"{LLVM_BIN}:{os.environ.get('PATH', '')}")
        driver = [os.path.join(self.kit, "bin", "trelk-cpp-tui"), src, "-o", out]
        # The driver exits 0 even when a step fails: check that it made the image.
        if os.path.exists(out):
            os.remove(out)
        subprocess.run(driver, cwd=self.kit, env=env, capture_output=True)
        if not os.path.exists(out):
            raise Skip("the driver produced no image")
        obj = os.path.join(direct, "hello.cpp.o")
        compile_words, link_words = driver_commands()
        compile_cmd = compile_words + [src, "-o", obj]
        objs = sorted(os.path.join(d, f).replace(self.kit, ".", 1)
                      for d, _, fs in os.walk(os.path.join(self.kit, "obj-tui")) for f in fs
                      if f.endswith(".o") and f not in ("start.cpp.o", "termentry.cpp.o"))
        link_cmd = [*link_words, *objs,
                    "./obj-tui/liballoc-x86_64.a", "./obj-tui/termentry.cpp.o", obj, "-o", self.path("direct.elf")]
        runs = self.m["driver_runs"]
        t = self.spawntime([("ours", [driver]), ("peer", [compile_cmd, link_cmd])], runs, 1, cwd=self.kit, env=env)
        ours, peer = statistics.median(t["ours"]), statistics.median(t["peer"])
        self.row("7", "Driver: trelk-cpp-tui building examples/hello.cpp", ours, peer,
                 "the same clang++ and lld commands run directly", ours / peer, self.runs_text(runs, 1), fmt_time)

    # The porting corpus's programs (tests/stdc), built by the tests at -O2
    # with trelk-std-cc and natively with the host's gcc; run one after another.
    CORPUS_PROGRAMS = [("corpus_aes", []), ("corpus_des", []), ("corpus_sha256", []), ("corpus_md5", []),
                       ("corpus_blowfish", []), ("corpus_jsmn_tests", []), ("corpus_re_test1", []),
                       ("corpus_re_test2", []), ("corpus_png_encode", ["out.png"]),
                       ("corpus_png_decode", ["out.png"])]

    def fig9_corpus(self):
        names = [n for n, _ in self.CORPUS_PROGRAMS]
        self.make("9", "norvane-run", "bench_spawntime", *names, *[f"native_{n}" for n in names])
        run = os.path.join(self.kit, "bin", "norvane-run")
        where = os.path.join(self.build, "tests", "stdc")
        scratch = self.path("corpus-run")
        os.makedirs(scratch, exist_ok=True)
        ours = [[run, "--root", scratch, os.path.join(where, f"{n}.elf"), *a] for n, a in self.CORPUS_PROGRAMS]
        peer = [[os.path.join(where, f"native_{n}"), *a] for n, a in self.CORPUS_PROGRAMS]
        runs = self.m["runs"]
        t = self.spawntime([("ours", ours), ("peer", peer)], runs, self.m["warmup"], cwd=scratch)
        ours, peer = statistics.median(t["ours"]), statistics.median(t["peer"])
        self.row("9", f"Porting corpus: {len(names)} of its test and example programs at -O2 (trelk-std-cc) "
                 "under norvane-run, one after another", ours, peer, "the same sources, gcc -O2, native",
                 ours / peer, self.runs_text(runs, self.m["warmup"]), fmt_time)

    def fig10_input(self):
        self.make("10", "norvane-run", "bench_input_lines", "bench_fgets_lines", "bench_spawntime")
        run = os.path.join(self.kit, "bin", "norvane-run")
        lines = self.m["input_lines"]
        text = self.path("input_lines.txt")
        with open(text, "w") as f:  # lines of 10 to 90 characters, about 50 on average
            for i in range(lines):
                f.write(f"{i:08d} " + "x" * (i * 37 % 81) + "\n")
        mb = os.path.getsize(text) / 1e6
        runs = self.m["runs"]
        for how, option in (("a pipe", "--stdin-pipe"), ("a regular file", "--stdin")):
            t = self.spawntime([("ours", [[run, self.path("bench_input_lines.elf")]]),
                                ("peer", [[self.path("bench_fgets_lines")]])], runs, self.m["warmup"],
                               extra=[option, text])
            ours, peer = statistics.median(t["ours"]), statistics.median(t["peer"])
            self.row("10", f"Console input: {lines:,} lines ({mb:.1f} MB) from {how}, napi_Input under norvane-run "
                     "(MB/s)", mb / ours, mb / peer, "fgets, native", ours / peer,
                     self.runs_text(runs, self.m["warmup"]), fmt_rate)

    def fig11_frames(self):
        self.make("11", "norvane-run", "bench_frame_loop", "bench_frame_memcpy", "bench_spawntime")
        run, loop, peer = os.path.join(self.kit, "bin", "norvane-run"), self.path("bench_frame_loop.elf"), \
            self.path("bench_frame_memcpy")
        n, runs = self.m["frames"], self.m["runs"]
        t = self.spawntime([("g0", [[run, loop, "0"]]), ("gN", [[run, loop, str(n)]]),
                            ("n0", [[peer, "0"]]), ("nN", [[peer, str(n)]])], runs, self.m["warmup"])
        med = {k: statistics.median(v) for k, v in t.items()}
        mb = 640 * 400 * 3 / 1e6
        ours, peer = (med["gN"] - med["g0"]) / n, (med["nN"] - med["n0"]) / n
        self.row("11", f"Frame path: a 640 × 400 frame of NCOLORs through napi_WriteBuffer + napi_RefreshWindow, "
                 f"headless ({n:,} frames less none; MB/s of the program's buffer)", mb / ours, mb / peer,
                 "memcpy of the same bytes, native", ours / peer, self.runs_text(runs, self.m["warmup"]), fmt_rate)

    # The game doomgeneric (tests/doom): its timed demo from game tic 1 to
    # DOOM_TICS, whole runs less runs that stop at tic 1 (start-up, data).
    DOOM_TICS = 1500

    def fig12_doom(self):
        wad = "/usr/share/games/doom/freedoom1.wad"
        if not os.path.exists(wad):
            raise Skip("no freedoom1.wad (scripts/setup.sh installs freedoom)")
        self.make("12", "norvane-run", "doom_image", "native_doom", "bench_spawntime")
        run, image = os.path.join(self.kit, "bin", "norvane-run"), os.path.join(self.build, "tests", "doom.elf")
        native = os.path.join(self.build, "tests", "native_doom")
        root = self.path("doom-root")
        os.makedirs(root, exist_ok=True)
        if not os.path.exists(os.path.join(root, "freedoom1.wad")):
            shutil.copy(wad, os.path.join(root, "freedoom1.wad"))
        game = ["-iwad", "/freedoom1.wad", "-nogui", "-timedemo", "demo1"]
        ways = {"native": [native, *game[:1], os.path.join(root, "freedoom1.wad"), *game[2:], "-nowindow"],
                "nothing": [run, "--root", root, image, *game, "-nowindow"],
                "window": [run, "--root", root, image, *game]}
        cases = []
        for name, cmd in ways.items():
            cases += [(name + "1", [cmd + ["-stopat", "1"]]), (name + "N", [cmd + ["-stopat", str(self.DOOM_TICS)]])]
        runs = self.m["doom_runs"]
        t = self.spawntime(cases, runs, 1, cwd=root)
        # On a shared machine a run is only ever slowed by its neighbours (the
        # same run's CPU time moves by half from one run to the next), so the
        # figure takes each case's fastest runs (best of N); the ratio of the
        # medians stands beside it, to show how much the machine moved.
        def fps(n, pick):
            return (self.DOOM_TICS - 1) / (pick(t[n + "N"]) - pick(t[n + "1"]))
        best = {n: fps(n, min) for n in ways}
        med = {n: fps(n, statistics.median) for n in ways}

        def runs_text(slow, fast):
            return f"best of {runs}, 1 warm-up (of the medians: {med[fast] / med[slow]:.2f})"

        what = f"Game: doomgeneric's timed demo (freedoom1, tics 1 to {self.DOOM_TICS}), frames/s"
        self.row("12", f"{what}, ours drawing nothing (trelk-std-cc -O2 under norvane-run)", best["nothing"],
                 best["native"], "gcc -O2, native, drawing nothing", best["native"] / best["nothing"],
                 runs_text("nothing", "native"), fmt_fps)
        self.row("12", f"{what}, ours through the window path (WriteBuffer + RefreshWindow, headless)",
                 best["window"], best["nothing"], "ours drawing nothing (goal: ratio ≤ 1.11, i.e. ≥ 90 %)",
                 best["nothing"] / best["window"], runs_text("window", "nothing"), fmt_fps)

    # The standard C library: each operation of bench/guest/libc_loop.c, built
    # with trelk-std-cc -O2 under norvane-run and with gcc -O2 against glibc,
    # runs with N steps less runs with none; then a ported program, Lua 5.4
    # (tests/stdposix/lua, built with trelk-std-cc) against Debian's lua5.4
    # on bench/guest/strings.lua: its time and its peak resident memory.
    LIBC_OPS = [("g17", 'snprintf "%.17g" of a double', 200000, 1.5),
                ("f2", 'snprintf "%.2f" of a double', 200000, 1.5),
                ("strtod", "strtod of 6 to 17 digits", 500000, 1.5),
                ("malloc", "malloc of 100 KB, written, freed", 20000, 2.0),
                ("grow", "realloc a byte at a time to 200 KB", 20, 2.0),
                ("strlen", "strlen of 1 MiB", 2000, 1.2),
                ("memmove", "memmove of 1 MiB by one byte (overlapping)", 2000, 1.2),
                ("memset", "memset of 1 MiB", 4000, 1.2),
                ("pow", "pow, 1000 calls", 2000, 1.5),
                ("exp", "exp, 1000 calls", 5000, 1.5),
                ("log", "log, 1000 calls", 5000, 1.5)]

    def fig13_libc(self):
        self.make("13", "norvane-run", "bench_libc_loop", "bench_libc_loop_native", "bench_spawntime")
        run, ours, peer = os.path.join(self.kit, "bin", "norvane-run"), self.path("bench_libc_loop.elf"), \
            self.path("bench_libc_loop_native")
        runs, scale = self.m["runs"], 1 if self.mode == "full" else 10
        for op, what, n, goal in self.LIBC_OPS:
            n = max(1, n // scale)
            t = self.spawntime([("g0", [[run, ours, op, "0"]]), ("gN", [[run, ours, op, str(n)]]),
                                ("n0", [[peer, op, "0"]]), ("nN", [[peer, op, str(n)]])], runs, self.m["warmup"])
            med = {k: statistics.median(v) for k, v in t.items()}
            o, p = (med["gN"] - med["g0"]) / n, (med["nN"] - med["n0"]) / n
            self.row("13", f"Standard C library: {what} (trelk-std-cc -O2 under norvane-run; {n:,} less none, "
                     "per step)", o, p, f"glibc, gcc -O2, native (goal: ratio ≤ {goal:g})", o / p,
                     self.runs_text(runs, self.m["warmup"]), fmt_time)
        self.fig13_lua()

    def fig13_lua(self):
        lua = shutil.which("lua5.4")
        if not lua:
            raise Skip("no lua5.4 (scripts/setup.sh installs it)")
        self.make("13", "lua")
        image = os.path.join(self.build, "tests", "stdc", "lua.elf")
        root = self.path("lua-root")
        os.makedirs(root, exist_ok=True)
        shutil.copy(os.path.join(ROOT, "bench", "guest", "strings.lua"), os.path.join(root, "strings.lua"))
        rounds, runs = (20 if self.mode == "full" else 4), self.m["runs"]
        ours = [os.path.join(self.kit, "bin", "norvane-run"), "--root", root, image, "/strings.lua"]
        peer = [lua, os.path.join(root, "strings.lua")]
        t = self.spawntime([("g0", [ours + ["0"]]), ("gN", [ours + [str(rounds)]]), ("n0", [peer + ["0"]]),
                            ("nN", [peer + [str(rounds)]])], runs, self.m["warmup"])
        med = {k: statistics.median(v) for k, v in t.items()}
        o, p = med["gN"] - med["g0"], med["nN"] - med["n0"]
        self.row("13", f"A ported program: Lua 5.4 building strings ({rounds} rounds of bench/guest/strings.lua less "
                 "none; trelk-std-cc -O2 under norvane-run)", o, p, "Debian's lua5.4, native", o / p,
                 self.runs_text(runs, self.m["warmup"]), fmt_time)
        # GNU time starts each run: a child of this Python process would carry
        # its peak over into the program's.
        peaks = {"ours": [], "peer": []}
        for _ in range(self.m["peak_runs"]):
            for name, cmd in (("ours", ours), ("peer", peer)):
                r = subprocess.run(["/usr/bin/time", "-f", "peak %M", *cmd, str(rounds)], stdout=subprocess.DEVNULL,
                                   stderr=subprocess.PIPE, text=True)
                kb = re.findall(r"^peak (\d+)$", r.stderr, re.M)
                if r.returncode or not kb:
                    raise Skip(f"{name} Lua run failed: {r.stderr.strip()[-200:]}")
                peaks[name].append(int(kb[-1]) * 1024)
        o, p = statistics.median(peaks["ours"]), statistics.median(peaks["peer"])
        self.row("13", "A ported program: Lua 5.4 building strings, peak resident memory of the whole run "
                 "(norvane-run with the program)", o, p, "Debian's lua5.4, native (goal: close to native)", o / p,
                 f"median of {self.m['peak_runs']} runs", fmt_bytes)

    def path(self, name):
        return os.path.join(self.bench, name)

    FIGURES = [("1", "System-call round trip", fig1_syscall), ("2", "Start to exit", fig2_hello),
               ("3", "Console output", fig3_printf), ("4", "Memory and string functions", fig4_strings),
               ("5", "snprintf", fig5_snprintf), ("6", "XML reader", fig6_xml), ("7", "Driver", fig7_driver),
               ("8", "Confinement", fig8_confine), ("9", "Porting corpus", fig9_corpus),
               ("10", "Console input", fig10_input), ("11", "Frame path", fig11_frames),
               ("12", "Game", fig12_doom), ("13", "Standard C library", fig13_libc)]

    def run(self, only):
        self.configure()
        for fig, name, fn in self.FIGURES:
            if only and fig not in only:
                continue
            print(f"bench: {fig}. {name} ...", end="", file=sys.stderr, flush=True)
            t0 = time.monotonic()
            try:
                fn(self)
            except Skip as e:
                self.skip(fig, name, str(e))
            except (KeyError, ValueError, IndexError) as e:
                self.skip(fig, name, f"unexpected output from a benchmark program ({type(e).__name__}: {e})")
            print(f" {time.monotonic() - t0:.1f} s", file=sys.stderr, flush=True)

    # --- the table ---------------------------------------------------------
    def table(self):
        clock = ("CPU time (user + system, of the process and every process it waited for)" if self.clock == "cpu"
                 else "wall-clock time")
        lines = [f"Benchmarks ({self.mode}), {datetime.datetime.now().strftime('%Y-%m-%d %H:%M')}, on {machine()}.",
                 f"Times are {clock}. Ratio = ours ÷ peer (time or memory; for MB/s the peer's rate ÷ ours): "
                 "above 1 means we are behind.", "",
                 "| # | Figure | Ours | Peer | Ratio | Runs |", "|---|---|---|---|---|---|"]
        for r in self.rows:
            lines.append(f"| {r['fig']} | {r['what']} | {r['ours']} | {r['peer']} | {r['ratio']} | {r['runs']} |")
        if self.notes:
            lines += ["", *[f"- {n}" for n in dict.fromkeys(self.notes)]]
        return "\n".join(lines) + "\n"


def fmt_time(s):
    for unit, scale in (("s", 1), ("ms", 1e-3), ("µs", 1e-6), ("ns", 1e-9)):
        if s >= scale or unit == "ns":
            v = s / scale
            return f"{v:.3g} {unit}" if v < 100 else f"{v:.0f} {unit}"


def fmt_rate(mb_per_s):
    return f"{mb_per_s:.3g} MB/s" if mb_per_s < 100 else f"{mb_per_s:.0f} MB/s"


def fmt_fps(f):
    return f"{f:,.0f} frames/s"


def fmt_bytes(n):
    return f"{n / 1e6:.3g} MB" if n < 1e8 else f"{n / 1e6:.0f} MB"


def machine():
    cpu = "unknown processor"
    try:
        cpu = next(ln.split(":", 1)[1].strip() for ln in open("/proc/cpuinfo") if ln.startswith("model name"))
    except (OSError, StopIteration):
        pass
    distro = ""
    try:
        distro = next(ln.split("=", 1)[1].strip().strip('"') for ln in open("/etc/os-release")
                      if ln.startswith("PRETTY_NAME="))
    except (OSError, StopIteration):
        pass
    try:
        if any(ln.startswith("flags") and " hypervisor" in ln for ln in open("/proc/cpuinfo")):
            cpu += " (virtual machine)"
    except OSError:
        pass
    libc = " ".join(platform.libc_ver())
    return f"{cpu}, {os.cpu_count()} CPUs, Linux {platform.release()}, {distro}, {libc}"


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    mode = ap.add_mutually_exclusive_group()
    mode.add_argument("--quick", action="store_true", help="small sizes and few runs (the default)")
    mode.add_argument("--full", action="store_true", help="full sizes and more runs, written to bench/results/latest.md")
    ap.add_argument("--build", default=os.path.join(ROOT, "build-bench"), help="build folder (default: build-bench/)")
    ap.add_argument("--out", help="file for the table (default: bench/results/latest.md for --full, "
                                  "<build>/bench/quick.md for --quick)")
    ap.add_argument("--only", help="comma-separated figure numbers, e.g. 1,4")
    ap.add_argument("--clock", choices=("cpu", "wall"), default="cpu", help="what a time is (default: cpu)")
    args = ap.parse_args()
    for tool in ("cmake", "ninja"):
        if not shutil.which(tool):
            sys.exit(f"bench: {tool} is missing; run scripts/setup.sh first")
    b = Bench(args)
    b.run(set(args.only.split(",")) if args.only else None)
    text = b.table()
    out = args.out or (os.path.join(ROOT, "bench", "results", "latest.md") if b.mode == "full"
                       else os.path.join(b.bench, "quick.md"))
    os.makedirs(os.path.dirname(os.path.abspath(out)), exist_ok=True)
    with open(out, "w") as f:
        f.write(text)
    print(text)
    print(f"bench: table written to {out}", file=sys.stderr)
    if b.mode == "full" and not args.out and not args.only and update_docs(text):
        print(f"bench: table updated in {os.path.relpath(DOCS, ROOT)}", file=sys.stderr)


DOCS = os.path.join(ROOT, "docs", "bench.md")
START, END = "<!-- bench-table-start -->", "<!-- bench-table-end -->"


def update_docs(text):
    """Puts the table of a full run between the markers of docs/bench.md."""
    try:
        doc = open(DOCS).read()
    except OSError:
        return False
    a, b = doc.find(START), doc.find(END)
    if a < 0 or b < a:
        return False
    with open(DOCS, "w") as f:
        f.write(doc[:a + len(START)] + "\n" + text + doc[b:])
    return True


if __name__ == "__main__":
    main()
