"""What the UI measuring scripts share: the program run with its state hook, clicks on its
elements, and the CPU and memory of its process tree (Fretquill and WebKit's processes)."""
import json
import os
import shutil
import signal
import statistics
import subprocess
import tempfile
import time


def process_tree(root_pid):
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            children.setdefault(int(fields[1]), []).append(int(entry))
        except OSError:
            pass
    tree, todo = [], [root_pid]
    while todo:
        pid = todo.pop()
        tree.append(pid)
        todo.extend(children.get(pid, []))
    return tree


def stat_cpu_seconds(stat_path):
    """User + system CPU seconds from a /proc/.../stat file; 0 when it has gone."""
    try:
        with open(stat_path) as f:
            fields = f.read().rsplit(")", 1)[1].split()
    except OSError:
        return 0.0
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def cpu_seconds(pids):
    return sum(stat_cpu_seconds(f"/proc/{pid}/stat") for pid in pids)


def memory_mb(pids):
    rss = pss = 0
    for pid in pids:
        try:
            with open(f"/proc/{pid}/smaps_rollup") as f:
                for line in f:
                    name, value = line.split()[:2]
                    if name == "Rss:":
                        rss += int(value)
                    elif name == "Pss:":
                        pss += int(value)
        except OSError:
            pass
    return rss / 1024, pss / 1024


def wakeups(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("voluntary_ctxt_switches"):
                voluntary = int(line.split()[1])
            elif line.startswith("nonvoluntary_ctxt_switches"):
                return voluntary + int(line.split()[1])
    return 0


class Run:
    def __init__(self, program, settings=None, environment=None):
        self.folder = tempfile.mkdtemp(prefix="fretquill-bench-")
        self.state_file = os.path.join(self.folder, "state.json")
        config = os.path.join(self.folder, "config")
        if settings is not None:
            os.makedirs(os.path.join(config, "Fretquill"))
            with open(os.path.join(config, "Fretquill", "settings.ini"), "w") as f:
                f.write(settings)
        env = dict(os.environ, FRETQUILL_STATE_FILE=self.state_file, XDG_CONFIG_HOME=config,
                   XDG_DATA_HOME=os.path.join(self.folder, "data"))
        env.update(environment or {})
        self.started = time.monotonic()
        self.process = subprocess.Popen([program], env=env, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)

    def state(self):
        try:
            with open(self.state_file) as f:
                return json.load(f)
        except (OSError, ValueError):
            return {}

    def wait(self, accept, timeout=30.0):
        # The state of a page with a drawn fretboard is large: parse it only when it changed, so
        # the polling does not take the CPU the program is being measured with.
        end = time.monotonic() + timeout
        seen = None
        while time.monotonic() < end:
            try:
                stamp = os.stat(self.state_file).st_mtime_ns
            except OSError:
                stamp = None
            if stamp is not None and stamp != seen:
                seen = stamp
                state = self.state()
                if state and accept(state):
                    return state
            if self.process.poll() is not None:
                raise RuntimeError(f"Fretquill ended with code {self.process.returncode}")
            time.sleep(0.002)
        raise RuntimeError(f"timed out; last state {self.state()}")

    def close(self):
        self.process.send_signal(signal.SIGTERM)
        code = self.process.wait(timeout=20)
        shutil.rmtree(self.folder, ignore_errors=True)
        return code


def shows(*documents):
    return lambda state: state.get("painted") and state.get("shownDocuments") == list(documents)


def starts_with_start_page(state):
    return state.get("painted") and state.get("shownDocuments", [None])[0] == "ui/start.rml"


def click(state, element_id):
    x, y, w, h = state["elements"][element_id]
    window = subprocess.run(["xdotool", "search", "--name", "^Fretquill$"], capture_output=True,
                            text=True).stdout.split()[0]
    subprocess.run(["xdotool", "mousemove", "--window", window, str(x + w // 2), str(y + h // 2)],
                   check=True)
    clicked = time.monotonic()
    subprocess.run(["xdotool", "click", "1"], check=True)
    return clicked


def report(name, values, unit, target=None):
    line = f"{name}: median {statistics.median(values):.1f} {unit}, min {min(values):.1f}, max {max(values):.1f}"
    if target is not None:
        line += f"  (target < {target} {unit})"
    print(line, flush=True)
