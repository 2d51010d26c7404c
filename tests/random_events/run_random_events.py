#!/usr/bin/python3.11
"""Random run of real pointer and keyboard events over the running program.

    /usr/bin/python3.11 tests/random_events/run_random_events.py --seed 7 --duration 600

starts `build/bin/orvane` on its own virtual display (Xvfb) with a small graph on the canvas, then
sends random clicks, double-clicks, drags, wheel turns, key presses, shortcuts and typed text
(through xdotool, i.e. the X server's own input) to whichever of its windows, menus and dialogs
are on screen, mostly the topmost; drags rows of the Nodes Explorer onto any place of the windows;
answers the open dialog (Escape, i.e. Cancel, most often) and sends windows a window manager's
close request. Every --ping-every seconds it checks that the event loop still answers
(_NET_WM_PING round trip), and after every round of --round-events events that every node still
shows the fields and buttons it means to show. It reports

- crash: the program died from a signal or left with a non-zero status;
- hang: the event loop did not answer within --hang-seconds (a stack of every thread is saved);
- traceback: a Python traceback in the program's log (the root logger, written to a file) or stderr;
- hidden_widgets: embedded widgets of nodes that are no longer shown (node id: widget name).

When the program leaves normally (Quit pressed) it is started again and the run goes on.

The program never touches the user's files: it runs in its own user, mount and network namespaces
where every file system is read-only except a fresh temporary folder that is its HOME (and /tmp),
and without network, so no dialog, save or package install can write or fetch outside it.

Everything needed to reproduce lands in --out (default build/random_events/seed-<seed>): the seed,
events.jsonl (every event, its window and where, as fractions of the window), the program's log and
stderr, findings.json, and a screenshot at each finding. The same seed draws the same choices;
`--replay events.jsonl` sends a logged run again. Exit status 1 when anything was found.
"""
import argparse
import json
import os
import pathlib
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import time

import xwin

HERE = pathlib.Path(__file__).resolve().parent
ROOT = HERE.parents[1]

KEYS = ["Return", "Escape", "Tab", "shift+Tab", "BackSpace", "Delete", "space", "Up", "Down", "Left", "Right",
        "Home", "End", "Page_Up", "Page_Down", "F1", "F2", "F3", "F5", "F11", "Menu"]
MODIFIED = ["ctrl+a", "ctrl+c", "ctrl+v", "ctrl+x", "ctrl+z", "ctrl+shift+z", "ctrl+y", "ctrl+d", "ctrl+s",
            "ctrl+o", "ctrl+n", "ctrl+f", "ctrl+g", "ctrl+l", "ctrl+e", "ctrl+r", "ctrl+w", "ctrl+q",
            "ctrl+Return", "shift+Return", "ctrl+plus", "ctrl+minus", "ctrl+0", "alt+f", "alt+e", "alt+v",
            "alt+g", "alt+h", "alt+n", "alt+t", "alt+w", "alt+F4"]
LETTERS = list("abcdefghijklmnopqrstuvwxyzADFGHLRS0123456789")
TEXTS = ["1", "0.5", "-3", "x", "img", "abc", "[1, 2, 3]", "{'a': 1}", "'text'", "None", "True", "(2, 3)",
         "", "  ", "1e308", "nan", "über", "a" * 300]

# Weights of the kinds of event.
ACTIONS = [("click", 30), ("right_click", 9), ("double_click", 8), ("middle_click", 2), ("drag", 10),
           ("wheel", 6), ("move", 5), ("key", 12), ("shortcut", 7), ("letter", 5), ("type", 6),
           ("explorer_drag", 6), ("close_request", 1), ("run_pan", 2), ("load_close", 1)]
# How the open dialog is answered: Escape is Cancel in every question and file dialog.
# "close" is the close request of the dialog's title bar.
ANSWERS = [("Escape", 5), ("Return", 2), ("Tab Return", 1), ("shift+Tab Return", 1), ("close", 1)]

# Builds the starting graph and sends the root logger to a file; runs through `orvane --run`.
STARTUP = r'''
import logging, random
_handler = logging.FileHandler({log!r})
_handler.setLevel(logging.WARNING)
_handler.setFormatter(logging.Formatter("%(asctime)s %(levelname)s %(name)s: %(message)s"))
logging.getLogger().addHandler(_handler)
logging.getLogger("random_events").warning("program log of the random run (start %d)", {start})
_rng = random.Random({seed})
try:
    plexora.wait_for_loading()
except Exception:
    logging.getLogger("random_events").exception("wait_for_loading failed")
_types = plexora.node_types()
_basic = [t for t in _types if t.startswith("basic.") and not t.startswith("basic.backdrop")]
_others = [t for t in _types if not t.startswith(("basic.", "dialog."))]
_ids = []
for _i, _type in enumerate(_basic + _rng.sample(_others, min(4, len(_others)))):
    try:
        _ids.append(plexora.add_node(_type, 260 * (_i % 5), 180 * (_i // 5)))
    except Exception as _e:
        logging.getLogger("random_events").info("add_node %s: %s", _type, _e)

# A node whose function lets events through for a few seconds, as long user code does: the run
# presses its Run button and pans the canvas meanwhile.
import os as _os, sys as _sys, types as _types
_pumping = _types.ModuleType("random_run_nodes")
exec("""
import time
from PySide6.QtWidgets import QApplication
def pump_events(seconds: float = 3.0):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        QApplication.processEvents()
        time.sleep(0.005)
""", _pumping.__dict__)
_sys.modules["random_run_nodes"] = _pumping
_pump_id = None
try:
    from orvane_ext_plexora.core.library_binder import LibraryBinder as _Binder
    _pump_type = plexora.register_node_classes(
        _Binder("random_run_nodes", "random_run_nodes.functions", ["^pump_events$"], [], 10, None).get_node_classes())[0]
    _pump_id = plexora.add_node(_pump_type, 0, 560)
except Exception:
    logging.getLogger("random_events").exception("the pumping node could not be made")
# A session large enough that its load lasts while the run sends a close request.
_start_session = _os.path.join(_os.environ["HOME"], "random-start.json")
_large_session = _os.path.join(_os.environ["HOME"], "random-large.json")
plexora.save_session(_start_session)
for _i in range(1500):
    plexora.add_node("basic.print.Print", 300 * (_i % 40), 2000 + 200 * (_i // 40))
plexora.save_session(_large_session)
plexora.load_session(_start_session)

# Questions and requests from the run, answered off the GUI thread (the face hands its calls to the
# GUI thread). "run" presses the pumping node's Run button from a thread of its own and answers at
# once; "load" answers when the large session is loaded.
import json as _json, threading as _threading, time as _time
def _press_run():
    try:
        plexora.press_button(_pump_id, "Run")
    except (RuntimeError, KeyError, ValueError) as _error:
        logging.getLogger("random_events").info("Run not pressed: %s", _error)
def _load_large():
    try:
        plexora.load_session(_large_session)
        return "loaded"
    except RuntimeError as _error:
        return "not loaded: " + str(_error)
def _start_run():
    if _pump_id is None:
        return "no pumping node"
    _threading.Thread(target=_press_run, daemon=True).start()
    return "started"
def _serve_requests(request={request!r}, answer={answer!r}):
    questions = {{"check": plexora.widgets_not_shown, "rows": plexora.explorer_rows, "run": _start_run,
                  "load": _load_large}}
    while True:
        _time.sleep(0.05)
        if not _os.path.exists(request):
            continue
        try:
            kind = open(request).read().strip()
            _os.remove(request)
            try:
                result = questions[kind]()
            except RuntimeError as _error:
                # The GUI thread did not take the question (busy): no answer this time.
                logging.getLogger("random_events").info("request %s not answered: %s", kind, _error)
                continue
            open(answer + ".part", "w").write(_json.dumps(result))
            _os.replace(answer + ".part", answer)
        except Exception:
            logging.getLogger("random_events").exception("request of the random run failed")
_threading.Thread(target=_serve_requests, daemon=True).start()
open({ready!r}, "w").write("ready")
'''

SANDBOX = r'''
set -eu
R="$RE_WORK/root"
mkdir -p "$R"
mount --rbind / "$R"
# Every file system read-only, except the kernel's own (proc, sys, dev).
awk '$4 !~ /^ro(,|$)/ {print $2}' /proc/self/mounts | grep -E "^$R(/|$)" | while read -r m; do
  case "$m" in "$R/proc"*|"$R/sys"*|"$R/dev"*) ;; *) mount -o remount,bind,ro "$m" ;; esac
done
mount -t tmpfs -o size=512m tmpfs "$R/tmp"
mkdir -p "$R$RE_WORK" "$R/tmp/.X11-unix"
mount --bind "$RE_WORK" "$R$RE_WORK"
mount --bind /tmp/.X11-unix "$R/tmp/.X11-unix"
mount -t tmpfs tmpfs "$R/dev/shm"
[ -d "$R/var/tmp" ] && mount -t tmpfs tmpfs "$R/var/tmp"
# Refuse to run unconfined.
for probe in "$R/.re_probe" "$R$RE_ROOT/.re_probe" "$R$RE_REAL_HOME/.re_probe"; do
  if (: > "$probe") 2>/dev/null; then rm -f "$probe"; echo "random run: $probe is writable" >&2; exit 97; fi
done
exec chroot "$R" /bin/sh -c 'cd "$RE_WORK/home" && exec "$@"' sh "$@"
'''


def parse_arguments():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--seed", type=int, default=None, help="random seed (default: a new one, printed)")
    parser.add_argument("--duration", type=float, default=300.0, help="seconds of events (default 300)")
    parser.add_argument("--build", type=pathlib.Path, default=ROOT / "build", help="build folder")
    parser.add_argument("--out", type=pathlib.Path, default=None, help="result folder")
    parser.add_argument("--hang-seconds", type=float, default=20.0, help="ping answer time that counts as a hang")
    parser.add_argument("--ping-every", type=float, default=2.0, help="seconds between event loop checks")
    parser.add_argument("--pause", type=float, nargs=2, default=(0.02, 0.15), metavar=("MIN", "MAX"),
                        help="pause between events, seconds")
    parser.add_argument("--replay", type=pathlib.Path, default=None, help="send the events of an events.jsonl")
    parser.add_argument("--keep-going", action="store_true", help="restart after a finding instead of stopping")
    parser.add_argument("--round-events", type=int, default=50,
                        help="events per round; after each, every node must still show its widgets (default 50)")
    parser.add_argument("--restart-every", type=float, default=300.0,
                        help="start the program afresh (a new graph) every so many seconds (default 300; 0: never)")
    return parser.parse_args()


class Program:
    """The program in its sandbox, on `display`."""

    def __init__(self, build, work, display, seed, out):
        self.build, self.work, self.display, self.seed, self.out = build, work, display, seed, out
        self.process = None
        self.starts = 0

    @property
    def log_path(self):
        return self.work / "program.log"

    def start(self):
        self.starts += 1
        home = self.work / "home"
        home.mkdir(exist_ok=True)
        ready = self.work / "ready"
        for stale in (ready, self.request_path, self.answer_path):
            stale.unlink(missing_ok=True)
        startup = self.work / "startup.py"
        startup.write_text(STARTUP.format(log=str(self.log_path), seed=self.seed + self.starts, ready=str(ready),
                                          start=self.starts, request=str(self.request_path),
                                          answer=str(self.answer_path)))
        env = {
            "PATH": "/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin", "DISPLAY": self.display, "HOME": str(home),
            "TMPDIR": "/tmp", "XDG_RUNTIME_DIR": str(self.work / "runtime"), "XDG_CONFIG_HOME": str(home / ".config"),
            "XDG_CACHE_HOME": str(home / ".cache"), "XDG_DATA_HOME": str(home / ".local/share"),
            "LANG": "C.UTF-8", "QT_QPA_PLATFORM": "xcb", "RE_WORK": str(self.work), "RE_ROOT": str(ROOT),
            "RE_REAL_HOME": os.path.expanduser("~"), "PYTHONDONTWRITEBYTECODE": "1",
        }
        (self.work / "runtime").mkdir(mode=0o700, exist_ok=True)
        command = ["unshare", "--user", "--map-root-user", "--mount", "--net", "--propagation", "private",
                   "/bin/sh", "-c", SANDBOX, "sandbox",
                   str(self.build / "bin" / "orvane"), "--run", str(startup)]
        self.stderr = open(self.out / "program-stderr.log", "ab")
        self.stderr.write(f"=== start {self.starts}\n".encode())
        self.stderr.flush()
        self.process = subprocess.Popen(command, env=env, stdout=self.stderr, stderr=self.stderr,
                                        start_new_session=True)
        deadline = time.monotonic() + 180
        while not ready.exists():
            if self.process.poll() is not None:
                raise SystemExit(f"random run: the program left while starting (status {self.process.returncode}),"
                                 f" see {self.out / 'program-stderr.log'}")
            if time.monotonic() > deadline:
                raise SystemExit("random run: the program did not start within 180 s")
            time.sleep(0.2)

    @property
    def request_path(self):
        return self.work / "request"

    @property
    def answer_path(self):
        return self.work / "answer.json"

    def ask(self, kind, timeout):
        """The program's answer to "check" (widgets not shown), "rows" (the explorer's rows on screen),
        "run" (the pumping node's run started) or "load" (the large session loaded), or None when it
        gives none within `timeout` seconds (busy in a long script, or gone)."""
        self.post(kind)
        return self.answer(timeout)

    def post(self, kind):
        """Sends a request without waiting for its answer (see `answer`)."""
        self.answer_path.unlink(missing_ok=True)
        # Whole or not at all: the program's helper thread may look at any moment.
        part = self.request_path.with_suffix(".part")
        part.write_text(kind)
        part.replace(self.request_path)

    def answer(self, timeout):
        """The answer to the request posted last, or None after `timeout` seconds."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline and self.process.poll() is None:
            if self.answer_path.exists():
                return json.loads(self.answer_path.read_text())
            time.sleep(0.05)
        self.request_path.unlink(missing_ok=True)
        return None

    def stop(self):
        if self.process and self.process.poll() is None:
            os.killpg(self.process.pid, signal.SIGKILL)
            self.process.wait()
        if self.process:
            self.stderr.close()

    def stacks(self, path):
        """Saves a stack of every thread of the program (gdb), for a hang."""
        if not shutil.which("gdb"):
            return
        with open(path, "w") as out:
            subprocess.run(["gdb", "-p", str(self.process.pid), "-batch", "-ex", "thread apply all bt"],
                           stdout=out, stderr=subprocess.STDOUT, timeout=120)


def start_xvfb(out):
    read_end, write_end = os.pipe()
    process = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1600x1000x24",
                                "-nolisten", "tcp"], pass_fds=(write_end,), stdout=subprocess.DEVNULL,
                               stderr=open(out / "xvfb.log", "wb"))
    os.close(write_end)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(read_end, 16)
        if not chunk:
            raise SystemExit("random run: Xvfb did not start")
        number += chunk
    os.close(read_end)
    return process, ":" + number.decode().strip()


class Events:
    """Draws and sends events; every event is logged so that a run can be sent again."""

    def __init__(self, rng, display, xdisplay, log, program):
        self.rng, self.display, self.xdisplay, self.log, self.program = rng, display, xdisplay, log, program
        self.env = dict(os.environ, DISPLAY=display)

    def xdotool(self, *arguments):
        subprocess.run(["xdotool", *arguments], env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       timeout=30)

    def draw(self, windows):
        rng = self.rng
        # Mostly the topmost window (an open menu or dialog), sometimes any.
        index = len(windows) - 1 if rng.random() < 0.8 else rng.randrange(len(windows))
        kinds, weights = zip(*ACTIONS)
        event = {"action": rng.choices(kinds, weights)[0], "window": index, "fx": rng.random(), "fy": rng.random()}
        top = windows[-1]
        if top["dialog"] and not top["popup"] and rng.random() < 0.3:
            event = {"action": "answer", "window": len(windows) - 1, "fx": 0.5, "fy": 0.5,
                     "keys": rng.choices(*zip(*ANSWERS))[0].split()}
        if event["action"] == "explorer_drag":
            self.draw_explorer_drag(event, windows)
        editors = [i for i, w in enumerate(windows) if w["title"] == "Plexora"]
        if event["action"] in ("run_pan", "load_close") and not editors:
            event["action"] = "click"
        elif event["action"] == "run_pan":
            # Three drags across the editor's window, wheel turns and a click while the node runs.
            event["window"] = editors[0]
            event["pans"] = [[rng.uniform(0.2, 0.8), rng.uniform(0.3, 0.8), rng.uniform(0.2, 0.8),
                              rng.uniform(0.3, 0.8)] for _ in range(3)]
            event["turns"] = rng.randint(1, 4)
        elif event["action"] == "load_close":
            event["window"] = editors[0]
            event["delay"] = rng.uniform(0.1, 0.8)
        if event["action"] == "drag":
            event["fx2"], event["fy2"] = rng.random(), rng.random()
        elif event["action"] == "wheel":
            event["button"], event["turns"] = rng.choice([4, 5, 6, 7]), rng.randint(1, 5)
            event["modifier"] = rng.choice(["", "", "ctrl", "shift"])
        elif event["action"] == "key":
            event["key"] = rng.choice(KEYS)
        elif event["action"] == "shortcut":
            event["key"] = rng.choice(MODIFIED)
        elif event["action"] == "letter":
            event["key"] = rng.choice(LETTERS)
        elif event["action"] == "type":
            event["text"] = rng.choice(TEXTS)
        event["pause"] = rng.uniform(*PAUSE)
        return event

    def draw_explorer_drag(self, event, windows):
        """A row of the explorer (mostly a node row) dragged to a random place: mostly on the editor's
        window, anywhere on it; else on any window. Without visible rows, a plain drag."""
        rng = self.rng
        rows = self.program.ask("rows", 10) or []
        nodes = [row for row in rows if row["node"]]
        if not rows:
            event["action"] = "drag"
            return
        row = rng.choice(nodes if nodes and rng.random() < 0.8 else rows)
        editors = [w for w in windows if w["title"] == "Plexora"]
        target = rng.choice(editors) if editors and rng.random() < 0.8 else rng.choice(windows)
        event.update(row=row["text"], x1=row["x"], y1=row["y"],
                     x2=target["x"] + int(rng.random() * (target["width"] - 1)),
                     y2=target["y"] + int(rng.random() * (target["height"] - 1)))

    def send(self, event, windows):
        window = windows[min(event["window"], len(windows) - 1)]
        x = window["x"] + int(event["fx"] * (window["width"] - 1))
        y = window["y"] + int(event["fy"] * (window["height"] - 1))
        event = dict(event, t=round(time.monotonic() - START, 3), target=window, x=x, y=y)
        self.log.write(json.dumps(event) + "\n")
        self.log.flush()
        action = event["action"]
        if action == "click":
            self.xdotool("mousemove", str(x), str(y), "click", "1")
        elif action == "right_click":
            self.xdotool("mousemove", str(x), str(y), "click", "3")
        elif action == "middle_click":
            self.xdotool("mousemove", str(x), str(y), "click", "2")
        elif action == "double_click":
            self.xdotool("mousemove", str(x), str(y), "click", "--repeat", "2", "--delay", "60", "1")
        elif action == "move":
            self.xdotool("mousemove", str(x), str(y))
        elif action == "drag":
            x2 = window["x"] + int(event["fx2"] * (window["width"] - 1))
            y2 = window["y"] + int(event["fy2"] * (window["height"] - 1))
            self.xdotool("mousemove", str(x), str(y), "mousedown", "1", "sleep", "0.05",
                         "mousemove", str((x + x2) // 2), str((y + y2) // 2), "sleep", "0.05",
                         "mousemove", str(x2), str(y2), "sleep", "0.05", "mouseup", "1")
        elif action == "wheel":
            arguments = ["mousemove", str(x), str(y)]
            if event["modifier"]:
                arguments += ["keydown", event["modifier"]]
            arguments += ["click", "--repeat", str(event["turns"]), "--delay", "20", str(event["button"])]
            if event["modifier"]:
                arguments += ["keyup", event["modifier"]]
            self.xdotool(*arguments)
        elif action in ("key", "shortcut", "letter"):
            self.xdotool("key", "--clearmodifiers", event["key"])
        elif action == "type":
            self.xdotool("type", "--delay", "10", event["text"])
        elif action == "explorer_drag":
            x1, y1, x2, y2 = event["x1"], event["y1"], event["x2"], event["y2"]
            steps = ["mousemove", str(x1), str(y1), "sleep", "0.1", "mousedown", "1", "sleep", "0.05"]
            for i in range(1, 7):
                steps += ["mousemove", str(x1 + (x2 - x1) * i // 6), str(y1 + (y2 - y1) * i // 6), "sleep", "0.05"]
            self.xdotool(*steps, "sleep", "0.1", "mouseup", "1")
        elif action == "answer":
            for key in event["keys"]:
                if key == "close":
                    self.xdisplay.request_close(window["id"])
                else:
                    self.xdotool("key", "--clearmodifiers", key)
        elif action == "close_request":
            self.xdisplay.request_close(window["id"])
        elif action == "run_pan":
            self.program.ask("run", 10)
            for fx1, fy1, fx2, fy2 in event["pans"]:
                x1, y1 = window["x"] + int(fx1 * window["width"]), window["y"] + int(fy1 * window["height"])
                x2, y2 = window["x"] + int(fx2 * window["width"]), window["y"] + int(fy2 * window["height"])
                self.xdotool("mousemove", str(x1), str(y1), "mousedown", "1", "sleep", "0.05",
                             "mousemove", str((x1 + x2) // 2), str((y1 + y2) // 2), "sleep", "0.05",
                             "mousemove", str(x2), str(y2), "sleep", "0.05", "mouseup", "1",
                             "click", "--repeat", str(event["turns"]), "--delay", "20", "5")
            self.xdotool("mousemove", str(x), str(y), "click", "1")
        elif action == "load_close":
            return self.load_with_close_request(event, window)
        time.sleep(event["pause"])
        return None

    def load_with_close_request(self, event, window):
        """Loads the large session and sends the editor's window a close request while it loads. The
        request is honoured after the load, every time: the window closes, or asks about unsaved
        changes (answered Escape, that is Cancel). A finding when neither happens; None otherwise,
        or "closed" when the editor's window is gone."""
        self.program.post("load")
        time.sleep(event["delay"])
        self.xdisplay.request_close(window["id"])
        loaded = self.program.answer(120)
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            windows = self.xdisplay.windows()
            if not any(w["id"] == window["id"] for w in windows):
                return "closed"
            if windows and windows[-1]["dialog"]:
                self.xdotool("key", "--clearmodifiers", "Escape")
                return None
            time.sleep(0.1)
        return {"kind": "lost_close_request", "load": loaded}


def screenshot(display, path):
    subprocess.run(["import", "-display", display, "-window", "root", str(path)], stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=60)


def tracebacks(paths, seen):
    """New tracebacks in the given text files, since the offsets in `seen`."""
    found = []
    for path in paths:
        if not path.exists():
            continue
        with open(path, "rb") as f:
            f.seek(seen.get(path, 0))
            text = f.read().decode("utf-8", "replace")
            seen[path] = f.tell()
        start = text.find("Traceback (most recent call last)")
        while start >= 0:
            # From the log line before it, which says what failed.
            line_start = text.rfind("\n", 0, max(text.rfind("\n", 0, start), 0)) + 1
            end = text.find("Traceback (most recent call last)", start + 1)
            found.append({"file": path.name, "text": text[line_start:end if end >= 0 else None][:6000]})
            start = end
    return found


def main():
    global START, PAUSE
    arguments = parse_arguments()
    for tool in ("Xvfb", "xdotool", "unshare", "import"):
        if not shutil.which(tool):
            raise SystemExit(f"random run: {tool} is missing (scripts/setup installs it)")
    if not (arguments.build / "bin" / "orvane").exists():
        raise SystemExit(f"random run: no {arguments.build / 'bin' / 'orvane'} (run scripts/build first)")
    replay = None
    if arguments.replay:
        replay = [json.loads(line) for line in arguments.replay.read_text().splitlines() if line.strip()]
    seed = arguments.seed if arguments.seed is not None else random.randrange(1 << 31)
    out = arguments.out or (arguments.build / "random_events" / f"seed-{seed}")
    if out.exists():
        shutil.rmtree(out)
    out.mkdir(parents=True)
    (out / "seed").write_text(f"{seed}\n")
    PAUSE = tuple(arguments.pause)
    print(f"random run: seed {seed}, {arguments.duration:.0f} s, results in {out}", flush=True)

    work = pathlib.Path(tempfile.mkdtemp(prefix="plexora-random-"))
    xvfb, display = start_xvfb(out)
    program = Program(arguments.build.resolve(), work, display, seed, out)
    findings, seen_logs, sent = [], {}, 0
    xdisplay = None
    try:
        xdisplay = xwin.Display(display)
        program.start()
        events = Events(random.Random(seed), display, xdisplay, open(out / "events.jsonl", "w"), program)
        START = time.monotonic()
        next_ping = START + arguments.ping_every
        next_restart = START + arguments.restart_every
        while time.monotonic() - START < arguments.duration and (replay is None or sent < len(replay)):
            status = program.process.poll()
            if status is not None:
                if status == 0:
                    events.log.write(json.dumps({"left": "status 0", "t": round(time.monotonic() - START, 3)}) + "\n")
                    program.stop()
                    program.start()
                    continue
                findings.append({"kind": "crash", "status": status, "after_events": sent,
                                 "signal": signal.Signals(-status).name if status < 0 else None})
                screenshot(display, out / f"finding-{len(findings)}.png")
                if not arguments.keep_going:
                    break
                program.stop()
                program.start()
                continue
            if arguments.restart_every > 0 and time.monotonic() >= next_restart and replay is None:
                # Random events empty the canvas sooner or later: a fresh start brings a graph back.
                next_restart = time.monotonic() + arguments.restart_every
                for item in tracebacks([program.log_path, out / "program-stderr.log"], seen_logs):
                    findings.append(dict(item, kind="traceback", after_events=sent))
                events.log.write(json.dumps({"restart": program.starts + 1, "t": round(time.monotonic() - START, 3)}) + "\n")
                program.stop()
                program.start()
                continue
            windows = xdisplay.windows()
            if not windows:
                time.sleep(0.1)
                continue
            event = replay[sent] if replay else events.draw(windows)
            if "action" not in event:
                sent += 1
                continue
            outcome = events.send(event, windows)
            sent += 1
            if isinstance(outcome, dict):
                findings.append(dict(outcome, after_events=sent))
                screenshot(display, out / f"finding-{len(findings)}.png")
                if not arguments.keep_going:
                    break
            if outcome is not None:
                # The editor's window is gone (or stuck): a fresh start brings it back.
                program.stop()
                program.start()
                continue
            if sent % arguments.round_events == 0 and program.process.poll() is None:
                hidden = program.ask("check", arguments.hang_seconds)
                if hidden:
                    findings.append({"kind": "hidden_widgets", "after_events": sent, "widgets": hidden})
                    screenshot(display, out / f"finding-{len(findings)}.png")
                    if not arguments.keep_going:
                        break
                    # The state stays as it is: a fresh start, so the same finding is not counted again.
                    program.stop()
                    program.start()
                    continue
            if time.monotonic() >= next_ping:
                next_ping = time.monotonic() + arguments.ping_every
                new = tracebacks([program.log_path, out / "program-stderr.log"], seen_logs)
                for item in new:
                    findings.append(dict(item, kind="traceback", after_events=sent))
                if new:
                    screenshot(display, out / f"finding-{len(findings)}.png")
                windows = xdisplay.windows()
                if windows and program.process.poll() is None and not xdisplay.answers(windows, arguments.hang_seconds):
                    findings.append({"kind": "hang", "after_events": sent,
                                     "stacks": f"hang-{len(findings) + 1}-stacks.txt"})
                    screenshot(display, out / f"finding-{len(findings)}.png")
                    program.stacks(out / findings[-1]["stacks"])
                    if not arguments.keep_going:
                        break
                    program.stop()
                    program.start()
                if new and not arguments.keep_going:
                    break
        for item in tracebacks([program.log_path, out / "program-stderr.log"], seen_logs):
            findings.append(dict(item, kind="traceback", after_events=sent))
    finally:
        if program.process and program.process.poll() is None:
            screenshot(display, out / "end.png")
        program.stop()
        if program.log_path.exists():
            shutil.copy(program.log_path, out / "program.log")
        if xdisplay:
            xdisplay.close()
        xvfb.terminate()
        xvfb.wait()
        shutil.rmtree(work, ignore_errors=True)
    summary = {"seed": seed, "duration": arguments.duration, "events": sent, "starts": program.starts,
               "findings": findings}
    (out / "findings.json").write_text(json.dumps(summary, indent=1) + "\n")
    print(f"random run: seed {seed}: {sent} events, {program.starts} start(s), {len(findings)} finding(s)"
          + "".join(f"\n  {f['kind']} after {f['after_events']} events"
                    + (f" ({f.get('signal') or f.get('status')})" if f["kind"] == "crash" else "")
                    + (f": {f['text'].strip().splitlines()[-1]}" if f["kind"] == "traceback" else "")
                    + (f": {', '.join(f['widgets'][:8])}" if f["kind"] == "hidden_widgets" else "")
                    for f in findings), flush=True)
    return 1 if findings else 0


START = 0.0
PAUSE = (0.02, 0.15)

if __name__ == "__main__":
    sys.exit(main())
