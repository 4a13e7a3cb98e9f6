# What tools/dist runs, and how: the clean environment of every command,
# commands with their logs (a long one in a session of its own), git, the
# lock that one tree's runs take turns on, and signals that end a run
# through its clean-ups.

import contextlib
import fcntl
import os
import signal
import subprocess
import sys

from .outcome import Failed, say

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.realpath(__file__))))
SYSTEM_PATH = "/usr/sbin:/usr/bin:/sbin:/bin"


def clean_env(**extra):
    """The environment of everything that builds: the system's PATH, a fixed
    locale, and of the caller's only what says who and where they are."""
    # SUDO_UID: git, run as root through sudo, trusts the caller's own
    # repository by it.
    kept = ("HOME", "USER", "LOGNAME", "SUDO_UID", "TERM", "TMPDIR",
            "http_proxy", "https_proxy", "no_proxy")
    env = {k: os.environ[k] for k in kept if k in os.environ}
    # No replace ref or graft changes what git reads of a commit.
    env.update(PATH=SYSTEM_PATH, LC_ALL="C.UTF-8", GIT_NO_REPLACE_OBJECTS="1")
    env.update({k: v for k, v in extra.items() if v is not None})
    return env


def run(args, cwd=ROOT, env=None, log=None, check=True, capture=False, tail=40):
    """Runs a command (a list: no shell) with a clean environment; its output
    goes to LOG when one is given. Fails with the log's last TAIL lines when
    it fails."""
    out = subprocess.PIPE if capture else (log or None)
    result = subprocess.run(args, cwd=cwd, env=env or clean_env(),
                            stdin=subprocess.DEVNULL, stdout=out,
                            stderr=subprocess.STDOUT if (log or capture) else None)
    if check and result.returncode != 0:
        if log:
            log.flush()
            with open(log.name, encoding="utf-8", errors="replace") as f:
                sys.stdout.write("".join(f.readlines()[-tail:]))
        raise Failed(f"{os.path.basename(args[0])} {' '.join(args[1:3])}... "
                     f"failed (exit {result.returncode})"
                     + (f"; the whole output is in {log.name}" if log else ""))
    return result


def logged(command, log_path, env, cwd=ROOT, preexec=None):
    """Runs COMMAND in a session of its own, its output in LOG_PATH; ended,
    with all it started, however this ends (PREEXEC runs in the child
    before it). Its exit code."""
    child = None
    try:
        with open(log_path, "w") as log:
            with signals_held():
                child = subprocess.Popen(command, cwd=cwd, stdin=subprocess.DEVNULL, stdout=log,
                                         stderr=subprocess.STDOUT, start_new_session=True,
                                         env=env, preexec_fn=preexec)
            return child.wait()
    finally:
        with signals_held():
            stop(child)


def git(*args, cwd=ROOT, env=None):
    return run(["git", *args], cwd=cwd, env=env, capture=True, check=False)


def against_main(commit, main, cwd=ROOT):
    """Where COMMIT stands against MAIN, as GitHub's compare names it:
    identical, behind (on main), ahead, diverged; or git's words where git
    cannot tell."""
    r = git("rev-list", "--left-right", "--count", f"{main}...{commit}", cwd=cwd)
    if r.returncode != 0:
        return "unknown: " + r.stdout.decode("utf-8", "replace").strip()
    main_only, commit_only = (min(int(n), 1) for n in r.stdout.split())
    return {(0, 0): "identical", (1, 0): "behind", (0, 1): "ahead"}.get(
        (main_only, commit_only), "diverged")


def rel(path):
    """PATH as the tree's own (relative to it) where it is inside the tree."""
    path = os.path.abspath(path)
    return os.path.relpath(path, ROOT) if path.startswith(ROOT + os.sep) else path


@contextlib.contextmanager
def locked(path, what):
    """Holds an exclusive lock on PATH, waiting (and saying so) while another
    run holds it."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        try:
            fcntl.flock(f, fcntl.LOCK_EX | fcntl.LOCK_NB)
        except BlockingIOError:
            say(f"waiting for {what}")
            fcntl.flock(f, fcntl.LOCK_EX)
        yield


def stop(child):
    """Ends CHILD's session (SIGTERM, then SIGKILL after 30 s) where it runs."""
    if child is not None and child.poll() is None:
        os.killpg(child.pid, signal.SIGTERM)
        try:
            child.wait(30)
        except subprocess.TimeoutExpired:
            os.killpg(child.pid, signal.SIGKILL)
            child.wait()


def end_on_signals():
    """SIGTERM and SIGHUP end the run as Ctrl-C does, through every cleanup."""
    def handler(number, _frame):
        raise KeyboardInterrupt(signal.Signals(number).name)
    for s in (signal.SIGTERM, signal.SIGHUP):
        signal.signal(s, handler)


@contextlib.contextmanager
def signals_held():
    """Ctrl-C, SIGTERM and SIGHUP wait until the block ends, so that a
    clean-up is not cut short however many arrive; then they take effect."""
    held = {signal.SIGINT, signal.SIGTERM, signal.SIGHUP}
    signal.pthread_sigmask(signal.SIG_BLOCK, held)
    try:
        yield
    finally:
        signal.pthread_sigmask(signal.SIG_UNBLOCK, held)
