#!/usr/bin/env python3
"""What an idle window costs with a team library of many shared guides.

Run inside an X session of its own (scripts/with-session.sh); a window
manager is started here. It makes a fresh set of folders, a team folder of
GUIDES guides (copies of one guide the driver shares), registers the folder
with the driver (the connectivity probes answered by a loopback server),
then starts the program as a user does, opens the dashboard's Shared Guides
tab and, once the window has settled, counts the processor time of the
program and of its web process over SECONDS seconds.

    TESMORA_SHARED_TAB_AT=1230,158 bash scripts/with-session.sh \\
        python3 bench/window_idle/window_idle.py \\
        build/release/tesmora build/release/tesmora-cmd 1000 60 [screenshot.png]

Prints how long the window took to settle after the click, then one line
per process: its share of one core.
"""

import http.server
import json
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import uuid

TICKS = os.sysconf("SC_CLK_TCK")


class NoContent(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        self.send_response(204)
        self.end_headers()

    def log_message(self, *args):
        pass


def folders(root):
    env = dict(os.environ)
    for name, sub in (("XDG_DATA_HOME", "data"), ("XDG_CONFIG_HOME", "config"), ("XDG_CACHE_HOME", "cache"),
                      ("XDG_STATE_HOME", "state")):
        os.makedirs(os.path.join(root, sub), exist_ok=True)
        env[name] = os.path.join(root, sub)
    env["HOME"] = os.path.join(root, "home")
    os.makedirs(env["HOME"], exist_ok=True)
    return env


def drive(cmd, env, calls):
    """Runs the calls one after the other through the driver; their answers."""
    lines = "".join(json.dumps({"id": i + 1, "cmd": c, "args": a}) + "\n" for i, (c, a) in enumerate(calls))
    out = subprocess.run([cmd, "--machine-id", "bench-machine", "--host-name", "bench"], input=lines, env=env,
                         capture_output=True, text=True, check=True).stdout
    answers = {}
    for line in out.splitlines():
        try:
            record = json.loads(line)
        except ValueError:
            continue  # the program's own messages
        if isinstance(record, dict) and "id" in record:
            answers[record["id"]] = record
    return [answers[i + 1] for i in range(len(calls))]


def seed(cmd, env, team, guides, probe_url):
    os.makedirs(team, exist_ok=True)
    answers = drive(cmd, env, [
        ("set_setting", {"key": "connectivity_check_url", "value": probe_url + "/check"}),
        ("set_setting", {"key": "connectivity_trace_url", "value": probe_url + "/trace"}),
        ("set_collaboration_display_name", {"name": "Ann"}),
        ("add_collaboration_library", {"name": "Team", "path": team}),
        ("create_project", {"title": "Guide 00000", "description": "A shared guide of the benchmark."}),
    ])
    library = answers[3]["ok"]["id"]
    guide = answers[4]["ok"]["id"]
    drive(cmd, env, [("move_to_library", {"libraryId": library, "projectId": guide, "createMissingFolder": False})])
    template = open(os.path.join(team, "projects", guide, "project.json"), encoding="utf-8").read()
    for n in range(1, guides):
        other = str(uuid.uuid4())
        folder = os.path.join(team, "projects", other)
        os.makedirs(os.path.join(folder, "images"))
        text = template.replace(guide, other).replace("Guide 00000", "Guide %05d" % n)
        with open(os.path.join(folder, "project.json"), "w", encoding="utf-8") as out:
            out.write(text)


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS


def web_processes(pid):
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as f:
                fields = f.read().rsplit(")", 1)[1].split()
            with open("/proc/%s/comm" % entry) as f:
                name = f.read().strip()
        except OSError:
            continue
        if int(fields[1]) == pid and "WebKitWeb" in name:
            found.append(int(entry))
    return found


def settle(pids, window=5.0, below=5.0, longest=600.0):
    """Waits until two windows in a row cost each process less than
    `below` % of a core (the list drawn, the first syncs done); the seconds
    it took."""
    started = time.monotonic()
    quiet = 0
    while quiet < 2 and time.monotonic() - started < longest:
        before = {pid: cpu_seconds(pid) for pid in pids}
        time.sleep(window)
        busiest = max((cpu_seconds(pid) - before[pid]) / window * 100 for pid in pids)
        quiet = quiet + 1 if busiest < below else 0
    return time.monotonic() - started


def main():
    program, cmd, guides, seconds = sys.argv[1], sys.argv[2], int(sys.argv[3]), float(sys.argv[4])
    shot = sys.argv[5] if len(sys.argv) > 5 else None
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), NoContent)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    root = tempfile.mkdtemp(prefix="tesmora-window-idle-")
    try:
        env = folders(root)
        team = os.path.join(root, "team")
        seed(cmd, env, team, guides, "http://127.0.0.1:%d" % server.server_address[1])
        wm = subprocess.Popen(["openbox"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        app = subprocess.Popen([program], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            # Started and settled, the Shared Guides tab is clicked where
            # TESMORA_SHARED_TAB_AT ("x,y") says (read once off a screenshot
            # of the session's screen, where the window opens maximised);
            # then counted once the window has settled again.
            window = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--pid", str(app.pid)],
                                    capture_output=True, text=True).stdout.split()
            settle([app.pid] + web_processes(app.pid))
            if window:
                subprocess.run(["xdotool", "windowactivate", "--sync", window[0]], check=False)
            click = os.environ.get("TESMORA_SHARED_TAB_AT")
            if click:
                x, y = click.split(",")
                subprocess.run(["xdotool", "mousemove", "--sync", x, y, "click", "1"], check=False)
            webs = web_processes(app.pid)
            settled = settle([app.pid] + webs)
            print("%d guides: settled %.0f s after the click" % (guides, settled))
            before = {pid: cpu_seconds(pid) for pid in [app.pid] + webs}
            started = time.monotonic()
            time.sleep(seconds)
            elapsed = time.monotonic() - started
            after = {pid: cpu_seconds(pid) for pid in before}
            if shot:
                subprocess.run(["import", "-window", "root", shot], check=False)
            for pid in before:
                name = "program" if pid == app.pid else "web process"
                share = (after[pid] - before[pid]) / elapsed * 100
                print("%d guides, %s: %.2f %% of a core over %.0f s" % (guides, name, share, elapsed))
        finally:
            app.terminate()
            try:
                app.wait(timeout=30)
            except subprocess.TimeoutExpired:
                app.kill()
            wm.terminate()
    finally:
        server.shutdown()
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    main()
