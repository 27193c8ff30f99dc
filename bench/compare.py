"""Lumiroll side by side with its peers, as bench/compare.sh runs it (see there for the settings).

Every contender is a long-lived process answering timed requests (Lumiroll's `lumiroll_measure
serve`, libvips in-process `vips_peer serve`, Pillow and OpenCV through `peers.py serve`), plus the
vips and ImageMagick command lines timed whole. Each round asks every contender once, in an order that
rotates from round to round, so a burst of load on the shared machine falls on all of them alike; a
figure is the fastest over all rounds. "1 thread" is one thread for every library at once: each
process pinned to one core with taskset, and VIPS_CONCURRENCY, LUMIROLL_IMAGE_THREADS and
OMP_NUM_THREADS at 1 (OpenCV's own setting through cv2.setNumThreads, libvips' through
vips_concurrency_set).
"""
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

import peers

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BIN = os.path.join(ROOT, "build", "bench", "bin")
LUMIROLL = os.path.join(ROOT, "build", "bench", "bin", "lumiroll")
PY = "/usr/bin/python3"
ROUNDS = int(os.environ.get("ROUNDS", "7"))
ALL = int(os.environ.get("THREADS", str(os.cpu_count())))
CORE = os.environ.get("CORE", str(os.cpu_count() - 1))
RADII = (2, 5, 10, 40)
NAMES = ["Lumiroll", "OpenCV", "libvips", "Pillow", "vips CLI", "ImageMagick CLI"]
PARTS = os.environ.get("PARTS", "blur,switch,host").split(",")  # which parts of the report to run


def part(name):
    return name in PARTS
SCREEN = (1242, 2208)
REPS = 2  # timed repetitions per request, after one untimed


def load_average():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


def thread_env(threads):
    env = dict(os.environ)
    for name in ("VIPS_CONCURRENCY", "LUMIROLL_IMAGE_THREADS", "OMP_NUM_THREADS"):
        env[name] = str(threads)
    return env


def pinned(threads, command):
    return (["taskset", "-c", CORE] if threads == 1 else []) + command


class Worker:
    """One contender's process, asked one request at a time."""

    def __init__(self, name, command, threads):
        self.name = name
        self.process = subprocess.Popen(pinned(threads, command), stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        text=True, env=thread_env(threads), cwd=os.path.join(ROOT, "bench"))

    def ask(self, request):
        self.process.stdin.write(request + "\n")
        self.process.stdin.flush()
        answer = self.process.stdout.readline().strip()
        if not answer or answer.startswith("error"):
            raise RuntimeError(f"{self.name}: {request}: {answer or 'no answer'}")
        return answer

    def close(self):
        self.process.stdin.close()
        self.process.wait()


def workers(threads, with_pillow=True):
    found = [Worker("Lumiroll", [os.path.join(BIN, "lumiroll_measure"), "serve"], threads),
             Worker("OpenCV", [PY, "peers.py", "serve", "opencv"], threads),
             Worker("libvips", [os.path.join(BIN, "vips_peer"), "serve"], threads)]
    if with_pillow:
        found.append(Worker("Pillow", [PY, "peers.py", "serve", "pillow"], threads))
    return found


def timed_command(command, threads):
    start = time.perf_counter()
    subprocess.run(pinned(threads, command), check=True, stdout=subprocess.DEVNULL, env=thread_env(threads))
    return (time.perf_counter() - start) * 1000


def interleaved(contenders, rounds):
    """contenders: name -> a function giving one time in ms. The median of each over the rounds: the
    machine is shared, and a median is what a burst of others' load moves least."""
    times = {name: [] for name in contenders}
    names = list(contenders)
    for r in range(rounds):
        for name in names[r % len(names):] + names[:r % len(names)]:
            times[name].append(contenders[name]())
    return {name: statistics.median(t) for name, t in times.items()}


def huge_pages():
    """The machine's transparent huge-page settings, as the kernel shows them ([the one in force])."""
    found = []
    for name in ("enabled", "defrag"):
        try:
            with open(f"/sys/kernel/mm/transparent_hugepage/{name}") as f:
                found.append(f"{name} {f.read().strip()}")
        except OSError:
            found.append(f"{name} unknown")
    return "transparent huge pages: " + "; ".join(found)


def fmt(ms):
    return f"{ms:.2f}" if ms < 100 else f"{ms:.0f}"


def fastest_peer(times):
    name = min((n for n in times if n != "Lumiroll"), key=lambda n: times[n])
    return name, times[name]


# ---------------------------------------------------------------------------------------------- blur

def blur(work):
    photo = f"{work}/photo.png"
    results = {}  # (threads, radius) -> name -> ms
    accuracy_of = {}  # (name, radius) -> (dB, inside, worst)
    for threads in (1, ALL):
        crowd = workers(threads, with_pillow=True)
        try:
            for w in crowd:
                w.ask(f"load {photo}")
            for radius in RADII:
                contenders = {}
                for w in crowd:
                    # The one-thread requests also save their result, for the accuracy.
                    save = f" {work}/{w.name}-r{radius}.png" if threads == 1 else ""
                    contenders[w.name] = lambda w=w, radius=radius, save=save: float(
                        w.ask(f"blur {radius} {threads} {REPS}{save}"))
                contenders["vips CLI"] = lambda radius=radius: timed_command(
                    ["vips", "gaussblur", f"{work}/photo.v", f"{work}/cli.v", str(radius)], threads)
                contenders["ImageMagick CLI"] = lambda radius=radius: timed_command(
                    ["convert", "-limit", "thread", str(threads), f"{work}/photo.ppm", "-blur", f"0x{radius}",
                     f"{work}/im-r{radius}.ppm"], threads)
                results[(threads, radius)] = interleaved(contenders, ROUNDS)
        finally:
            for w in crowd:
                w.close()
    for radius in RADII:
        for name in ("Lumiroll", "OpenCV", "libvips", "Pillow"):
            accuracy_of[(name, radius)] = peers.accuracy(photo, f"{work}/{name}-r{radius}.png", radius,
                                                         "linear" if name == "Lumiroll" else "levels")
        accuracy_of[("ImageMagick CLI", radius)] = peers.accuracy(photo, f"{work}/im-r{radius}.ppm", radius, "levels")
    return results, accuracy_of


def floors(work):
    w = Worker("Lumiroll", [os.path.join(BIN, "lumiroll_measure"), "serve"], 1)
    try:
        w.ask(f"load {work}/photo.png")
        cache = min(float(w.ask("copy 20")) for _ in range(3))
        bandwidth = max(float(w.ask("dram 512 3")) for _ in range(2))
    finally:
        w.close()
    image_bytes = SCREEN[0] * SCREEN[1] * 3
    # The least any blur must do: read the image once and write it once, at one core's DRAM pace.
    dram_floor = 2 * image_bytes / (bandwidth * 1e6)
    return cache, bandwidth, dram_floor


# -------------------------------------------------------------------------------------------- switch

def switch(work):
    camera = f"{work}/camera.jpg"
    w, h = SCREEN
    results = {}  # (threads, radius) -> name -> ms
    for threads in (1, ALL):
        crowd = workers(threads, with_pillow=True)
        try:
            for radius in (40, 0):
                contenders = {}
                for wk in crowd:
                    contenders[wk.name] = lambda wk=wk, radius=radius: float(
                        wk.ask(f"switch {camera} {work}/{wk.name}-switch.jpg {w} {h} {radius} {REPS}"))
                vips_steps = (f"vips thumbnail {camera} {work}/t.v {w} --height {h} --size down && " +
                              (f"vips gaussblur {work}/t.v {work}/b.v {radius} && vips jpegsave {work}/b.v "
                               if radius else f"vips jpegsave {work}/t.v ") + f"{work}/v.jpg --Q 90")
                contenders["vips CLI"] = lambda s=vips_steps: timed_command(["sh", "-c", s], threads)
                im = ["convert", "-limit", "thread", str(threads), "-define", f"jpeg:size={2 * w}x{2 * h}", camera,
                      "-resize", f"{w}x{h}"] + (["-blur", f"0x{radius}"] if radius else []) + \
                     ["-quality", "90", f"{work}/m.jpg"]
                contenders["ImageMagick CLI"] = lambda im=im: timed_command(im, threads)
                results[(threads, radius)] = interleaved(contenders, ROUNDS)
        finally:
            for wk in crowd:
                wk.close()
    return results


MONITORS = ((2560, 1440), (3840, 2160))
# More monitor copies, each from (photo, size): the larger camera photos onto the largest monitor, and
# one picture spanning two 2560x1440 monitors side by side.
MORE_COPIES = (("camera24.jpg", (3840, 2160), "24 MP"), ("camera48.jpg", (3840, 2160), "48 MP"),
               ("camera.jpg", (5120, 1440), "12 MP, spanning two 2560x1440"))


def limits(work):
    """The least each one-thread task must do, from Lumiroll's `limit` request: libjpeg's decode at the
    fastest DCT scale covering the output plus the encode alone. (screen or monitor) -> ms."""
    w = Worker("Lumiroll", [os.path.join(BIN, "lumiroll_measure"), "serve"], 1)
    found = {}
    try:
        # Keyed by the size for the 12 MP photo's screen and monitors, by (photo, size) for MORE_COPIES.
        cases = [(SCREEN, "camera.jpg", SCREEN, "")] + [(m, "camera.jpg", m, " fill") for m in MONITORS] + \
                [((photo, size), photo, size, " fill") for photo, size, _ in MORE_COPIES]
        for key, photo, size, fill in cases:
            parts = [tuple(map(float, w.ask(f"limit {work}/{photo} {work}/limit.jpg {size[0]} {size[1]} {REPS}{fill}")
                               .split())) for _ in range(max(3, ROUNDS // 2))]
            found[key] = statistics.median(d + e for d, e in parts)
    finally:
        w.close()
    return found


def monitors(work):
    """A desktop monitor's copy (covering it, cropped around the centre, JPEG q92) of the camera photo,
    one thread, every contender interleaved. (w, h) or (photo, (w, h)) -> name -> ms."""
    results = {}
    crowd = workers(1, with_pillow=True)
    try:
        for key, photo, (w, h) in [(m, "camera.jpg", m) for m in MONITORS] + [((p, size), p, size) for p, size, _ in MORE_COPIES]:
            contenders = {wk.name: (lambda wk=wk, w=w, h=h, photo=photo: float(
                wk.ask(f"monitor {work}/{photo} {work}/{wk.name}-m.jpg {w} {h} {REPS}"))) for wk in crowd}
            results[key] = interleaved(contenders, ROUNDS)
    finally:
        for wk in crowd:
            wk.close()
    return results


def switch_accuracy(work):
    """Each contender's switch image before its JPEG encode (fitsave) against the same pipeline done
    exactly in float64: the whole photo decoded, fitted with a Lanczos-3 kernel, blurred in linear
    light. (name, radius) -> (dB, worst 8x8 block mean off, worst level off)."""
    camera = f"{work}/camera.jpg"
    found = {}
    crowd = workers(1, with_pillow=True)
    try:
        for radius in (0, 40):
            for wk in crowd:
                wk.ask(f"fitsave {camera} {work}/{wk.name}-fit-r{radius}.png {SCREEN[0]} {SCREEN[1]} {radius} 0")
    finally:
        for wk in crowd:
            wk.close()
    for radius in (0, 40):
        want = peers.exact_switch(camera, SCREEN, radius)
        for wk in crowd:
            found[(wk.name, radius)] = peers.compare_levels(f"{work}/{wk.name}-fit-r{radius}.png", want)
    return found


def peak_mb(command, threads, stdin=None):
    """Peak resident memory of one run, from /usr/bin/time."""
    r = subprocess.run(["/usr/bin/time", "-f", "%M"] + pinned(threads, command), input=stdin, text=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env=thread_env(threads),
                       cwd=os.path.join(ROOT, "bench"), check=True)
    return int(r.stderr.strip().splitlines()[-1]) / 1024


def peak_memory(work):
    camera = f"{work}/camera.jpg"
    w, h = SCREEN
    peaks = {}
    for radius in (40, 0):
        req = f"switch {camera} {work}/pm.jpg {w} {h} {radius} 0\n"
        vips_cli = [
            ["vips", "thumbnail", camera, f"{work}/t.v", str(w), "--height", str(h), "--size", "down"],
            ["vips", "gaussblur", f"{work}/t.v", f"{work}/b.v", str(radius or 0.01)],
            ["vips", "jpegsave", f"{work}/b.v", f"{work}/v.jpg", "--Q", "90"]]
        peaks[radius] = {
            "Lumiroll": peak_mb([os.path.join(BIN, "lumiroll_measure"), "switch", camera, f"{work}/pm.jpg", str(w),
                                 str(h), str(radius), "0"], 1),
            "libvips": peak_mb([os.path.join(BIN, "vips_peer"), "serve"], 1, stdin=req),
            "Pillow": peak_mb([PY, "peers.py", "switch-pillow", camera, f"{work}/pp.jpg", str(w), str(h), str(radius)], 1),
            "OpenCV": peak_mb([PY, "peers.py", "switch-opencv", camera, f"{work}/po.jpg", str(w), str(h), str(radius),
                               "1"], 1),
            "vips CLI": max(peak_mb(step, 1) for step in vips_cli),
            "ImageMagick CLI": peak_mb(["convert", "-limit", "thread", "1", "-define", f"jpeg:size={2 * w}x{2 * h}",
                                        camera, "-resize", f"{w}x{h}"] +
                                       (["-blur", f"0x{radius}"] if radius else []) + [f"{work}/m.jpg"], 1),
        }
    return peaks


# ------------------------------------------------------------------------------------ the real host

class Host:
    """`lumiroll springboard` on a device root, fed commands, its event lines read as they come."""

    def __init__(self, root, env=None):
        env = dict(env or os.environ)
        env.pop("DBUS_SESSION_BUS_ADDRESS", None)  # a host of its own, not on the user's bus
        self.started = time.perf_counter()
        self.process = subprocess.Popen([LUMIROLL, "springboard", "--root", root, "--screen", f"{SCREEN[0]}x{SCREEN[1]}",
                                         "--seed", "1", "--no-warnings"],
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                        text=True, env=env)
        self.lines = []
        self.seen = threading.Condition()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.process.stdout:
            with self.seen:
                self.lines.append((time.perf_counter(), line))
                self.seen.notify_all()

    def send(self, *commands):
        self.process.stdin.write("".join(c + "\n" for c in commands))
        self.process.stdin.flush()

    def wait_for(self, event, after, timeout=60):
        """When the first `event` line read after index `after` came."""
        pattern = f'"event":"{event}"'
        deadline = time.perf_counter() + timeout
        with self.seen:
            while True:
                for i in range(after, len(self.lines)):
                    if pattern in self.lines[i][1]:
                        return self.lines[i][0]
                left = deadline - time.perf_counter()
                if left <= 0:
                    raise RuntimeError(f"no {event} event from the host")
                self.seen.wait(left)

    def count(self):
        with self.seen:
            return len(self.lines)

    def main_thread_cpu_ms(self):
        pid = self.process.pid
        with open(f"/proc/{pid}/task/{pid}/sched") as f:
            return float(re.search(r"se\.sum_exec_runtime\s*:\s*([\d.]+)", f.read()).group(1))

    def status(self, field):
        with open(f"/proc/{self.process.pid}/status") as f:
            return int(re.search(rf"^{field}:\s*(\d+)", f.read(), re.M).group(1))

    def quit(self):
        self.send("quit")
        self.process.stdin.close()
        self.process.wait(timeout=60)


def device_root(work, name, camera, huge=0):
    root = f"{work}/{name}"
    albums = f"{root}/var/mobile/Media/Albums"
    os.makedirs(f"{albums}/Camera")
    for i in range(3):
        shutil.copy(camera, f"{albums}/Camera/IMG_{1000 + i}.JPG")
    if huge:
        os.makedirs(f"{albums}/Everything")
        for i in range(huge):
            open(f"{albums}/Everything/IMG_{i:06d}.JPG", "wb").close()
    return root


def prepared_lock(work):
    """A lock with the next photo prepared ahead: time from the `lock` to the `wallpaper` event, and the
    host's main-thread CPU for it."""
    host = Host(device_root(work, "lock-device", f"{work}/camera.jpg"))
    try:
        host.send("set albumNameLockscreenLumiroll string Camera", "set wallpaperModeLumiroll int 2",
                  "set blurEnabledLumiroll bool true", "set blurStrengthLumiroll int 40",
                  "post com.dervaki.lumiroll/reloadLumirollSettings", "unlock")
        time.sleep(1)
        seen = host.count()
        host.send("lock")
        host.wait_for("wallpaper", seen)
        walls, cpus = [], []
        for _ in range(max(ROUNDS, 5)):
            host.send("unlock")
            time.sleep(1.5)  # the worker prepares the next photo meanwhile
            seen = host.count()
            cpu = host.main_thread_cpu_ms()
            sent = time.perf_counter()
            host.send("lock")
            came = host.wait_for("wallpaper", seen)
            time.sleep(0.3)  # the rest of the lock's main-thread work after the event
            walls.append((came - sent) * 1000)
            cpus.append(host.main_thread_cpu_ms() - cpu)
        return min(walls), sorted(walls)[len(walls) // 2], min(cpus), sorted(cpus)[len(cpus) // 2]
    finally:
        host.quit()


def host_start(work, huge):
    """Time from the host's start to its first answer (a `state`), its resident memory then, and, once
    idle (3 s on, when any album scan it started has long ended), its peak resident memory and threads."""
    root = device_root(work, f"start-device-{huge}", f"{work}/camera.jpg", huge)
    best = None
    for _ in range(3):
        host = Host(root)
        try:
            host.send("state")
            came = host.wait_for("state", 0)
            rss = host.status("VmRSS") / 1024
            time.sleep(3)
            figures = ((came - host.started) * 1000, rss, host.status("VmHWM") / 1024, host.status("Threads"))
            best = figures if best is None or figures[0] < best[0] else best
        finally:
            host.quit()
    return best


# --------------------------------------------------------------------------------------------- main

def table(header, rows):
    widths = [max(len(str(r[i])) for r in [header] + rows) for i in range(len(header))]
    line = lambda r: "| " + " | ".join(str(c).ljust(widths[i]) for i, c in enumerate(r)) + " |"
    print(line(header))
    print("|" + "|".join("-" * (w + 2) for w in widths) + "|")
    for r in rows:
        print(line(r))


def main():
    work = tempfile.mkdtemp(prefix="lumiroll-compare-")
    try:
        peers.make_inputs(work)
        subprocess.run(["vips", "copy", f"{work}/photo.png", f"{work}/photo.v"], check=True)
        print(f"machine: {os.cpu_count()} cores, load average {load_average()} at the start; "
              f"all threads = {ALL}; 1 thread = core {CORE} (taskset) for every library; median of {ROUNDS} rounds "
              f"(each the fastest of {REPS} repetitions after one untimed), contenders interleaved")
        print(huge_pages())
        print()
        if part("blur"):
            cache, bandwidth, dram_floor = floors(work)
            blurs, acc = blur(work)
            print("1242x2208 RGB blur, in-process (ms; ratio = Lumiroll / fastest peer, below 1 Lumiroll is faster)")
            rows = []
            for threads in (1, ALL):
                label = "1 thread" if threads == 1 else f"{threads} threads"
                lum = [blurs[(threads, r)]["Lumiroll"] for r in RADII]
                best = [fastest_peer(blurs[(threads, r)]) for r in RADII]
                rows.append([f"{label}, ms (Lumiroll / fastest peer)"] +
                            [f"{fmt(l)} / {fmt(b[1])} {b[0]}" for l, b in zip(lum, best)])
                rows.append([f"{label}, ratio"] + [f"{l / b[1]:.2f}" for l, b in zip(lum, best)])
            rows.append(["1 thread, Lumiroll / DRAM floor"] +
                        [f"{blurs[(1, r)]['Lumiroll'] / dram_floor:.1f}x" for r in RADII])
            rows.append(["accuracy, Lumiroll (linear light)"] + [f"{acc[('Lumiroll', r)][0]:.1f} dB" for r in RADII])
            table(["blur"] + [f"r{r}" for r in RADII], rows)
            print()
            print("every contender (ms, 1 thread | all threads; accuracy against an exact float64 Gaussian: linear light "
                  "for Lumiroll, the levels for the peers, which blur levels)")
            rows = []
            for n in NAMES:
                cells = []
                for r in RADII:
                    a = acc.get((n, r)) or (acc.get(("libvips", r)) if n == "vips CLI" else None)
                    cells.append(f"{fmt(blurs[(1, r)][n])} | {fmt(blurs[(ALL, r)][n])}" +
                                 (f"; {a[0]:.1f} dB, worst {a[2]:.1f}" if a else ""))
                rows.append([n] + cells)
            table(["contender"] + [f"r{r}" for r in RADII], rows)
            print("(Pillow blurs on one thread whatever it is asked; the command lines include reading and writing "
                  "their files)")
            print()
            print(f"memory floors: a copy of the 8.2 MB image, cache-warm {cache:.2f} ms; one core's DRAM copy "
                  f"bandwidth {bandwidth:.1f} GB/s (512 MB buffers), so reading and writing the image once from DRAM "
                  f"takes {dram_floor:.2f} ms")
            print()
        if part("switch"):
            switches = switch(work)
            lim = limits(work)
            mons = monitors(work)
            acc_switch = switch_accuracy(work)
            print(f"ratios on 1 thread (medians of {ROUNDS} interleaved rounds): Lumiroll / fastest peer, and Lumiroll / the "
                  "limit (libjpeg's decode alone at the fastest DCT scale covering the output, plus the encode alone)")
            rows = []
            for radius in (0, 40):
                t = switches[(1, radius)]
                peer, ms = fastest_peer(t)
                rows.append([f"switch {'blur 40' if radius else 'no blur'}, 4000x3000 into {SCREEN[0]}x{SCREEN[1]}",
                             fmt(t["Lumiroll"]), f"{fmt(ms)} {peer}", f"{t['Lumiroll'] / ms:.2f}", fmt(lim[SCREEN]),
                             f"{t['Lumiroll'] / lim[SCREEN]:.2f}"])
            for size in MONITORS:
                t = mons[size]
                peer, ms = fastest_peer(t)
                rows.append([f"monitor copy {size[0]}x{size[1]} (cover, crop, q92)", fmt(t["Lumiroll"]), f"{fmt(ms)} {peer}",
                             f"{t['Lumiroll'] / ms:.2f}", fmt(lim[size]), f"{t['Lumiroll'] / lim[size]:.2f}"])
            for photo, size, label in MORE_COPIES:
                t = mons[(photo, size)]
                peer, ms = fastest_peer(t)
                rows.append([f"monitor copy {size[0]}x{size[1]} from {label}", fmt(t["Lumiroll"]), f"{fmt(ms)} {peer}",
                             f"{t['Lumiroll'] / ms:.2f}", fmt(lim[(photo, size)]), f"{t['Lumiroll'] / lim[(photo, size)]:.2f}"])
            table(["1 thread", "Lumiroll ms", "fastest peer ms", "ratio", "limit ms", "ratio to limit"], rows)
            print("(the blurred switch's limit is the unblurred one's: the blur is on top)")
            print("chroma: Lumiroll, libvips (Q 90 and 92), Pillow (subsampling=0) and ImageMagick (quality >= 90) write "
                  "4:4:4; OpenCV 4.6 has no setting for it and writes 4:2:0, half the chroma to encode")
            print()
            print("monitor copies, every contender (ms, 1 thread): " + "; ".join(
                f"{w}x{h}: " + ", ".join(f"{n} {fmt(v)}" for n, v in mons[(w, h)].items()) for w, h in MONITORS) +
                  "; " + "; ".join(f"{size[0]}x{size[1]} from {label}: " +
                                   ", ".join(f"{n} {fmt(v)}" for n, v in mons[(photo, size)].items())
                                   for photo, size, label in MORE_COPIES))
            print()
            print("accuracy of the switch's image before its JPEG encode, against the same pipeline done exactly in "
                  "float64 (the whole photo decoded, fitted with Lanczos-3, blurred in linear light): dB, worst 8x8 "
                  "block mean off, worst level off")
            rows = []
            for name in ("Lumiroll", "OpenCV", "libvips", "Pillow"):
                rows.append([name] + [f"{acc_switch[(name, r)][0]:.1f} dB, {acc_switch[(name, r)][1]:.2f}, "
                                      f"{acc_switch[(name, r)][2]:.0f}" for r in (0, 40)])
            table(["contender", "no blur", "blur 40"], rows)
            print()
            peaks = peak_memory(work)
            print(f"whole switch: 4000x3000 JPEG q90 fitted into {SCREEN[0]}x{SCREEN[1]} (1242x932), blurred at 40 or not, "
                  "JPEG q90 (ms; peak MB of one run on 1 thread)")
            rows = []
            for radius in (40, 0):
                for threads in (1, ALL):
                    t = switches[(threads, radius)]
                    peer, ms = fastest_peer(t)
                    rows.append([f"blur {radius}" if radius else "no blur", "1 thread" if threads == 1 else f"{threads} threads",
                                 fmt(t["Lumiroll"]), f"{fmt(ms)} {peer}", f"{t['Lumiroll'] / ms:.2f}",
                                 f"{fmt(t['Pillow'])}", f"{t['Lumiroll'] / t['Pillow']:.2f}"])
                p = peaks[radius]
                lean = min((n for n in p if n != "Lumiroll"), key=lambda n: p[n])
                rows.append([f"blur {radius}" if radius else "no blur", "peak MB", f"{p['Lumiroll']:.1f}",
                             f"{p[lean]:.1f} {lean}", f"{p['Lumiroll'] / p[lean]:.2f}", f"{p['Pillow']:.1f}",
                             f"{p['Lumiroll'] / p['Pillow']:.2f}"])
            table(["switch", "", "Lumiroll", "fastest (leanest) peer", "ratio", "Pillow", "ratio to Pillow"], rows)
            rows = []
            for radius in (40, 0):
                for threads in (1, ALL):
                    t = switches[(threads, radius)]
                    rows.append([f"{'blur 40' if radius else 'no blur'}, {'1 thread' if threads == 1 else f'{threads} threads'}"]
                                + [fmt(t[n]) for n in NAMES])
                rows.append([f"{'blur 40' if radius else 'no blur'}, peak MB"] + [f"{peaks[radius][n]:.1f}" for n in NAMES])
            table(["switch, every contender"] + NAMES, rows)
            print()
        if part("host"):
            wall, wall_median, cpu, cpu_median = prepared_lock(work)
            print(f"prepared lock (lumiroll springboard, camera photos, blur 40, lock screen): lock -> wallpaper event "
                  f"{wall:.1f} ms (median {wall_median:.1f}), main-thread CPU {cpu:.2f} ms (median {cpu_median:.2f})")
            plain = host_start(work, 0)
            huge = host_start(work, 100_000)
            print(f"host start to its first answer: {plain[0]:.0f} ms, {plain[1]:.1f} MB resident then, peak "
                  f"{plain[2]:.1f} MB, {plain[3]} threads idle; with a 100,000-photo album: {huge[0]:.0f} ms, "
                  f"{huge[1]:.1f} MB (+{huge[1] - plain[1]:.1f}), peak {huge[2]:.1f} MB (+{huge[2] - plain[2]:.1f}), "
                  f"{huge[3]} threads idle")
            print()
        print(f"load average at the end: {load_average()}")
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
