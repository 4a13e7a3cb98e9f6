# Building the release: in a root of exactly the commit's lock
# (dist/build-root.lock), tools/dist --rebuild --with-tests builds
# kinshu.exe, the test programs and the zip with the release's own CMake
# preset, and checks the staged kinshu.exe's bytes; copied out, that very
# exe passes the tests from outside under Wine here, or there is no zip.
# Outside a root, --rebuild makes a development build with this machine's
# packages. And the detached signature of an exe that a signer returned.

import hashlib
import os
import re
import shutil
import time

from . import lock
from .authenticode import attach
from .buildinfo import FIELDS, NO_GIT, UNCOMMITTED, URL, buildinfo_text
from .contents import FILES, sums_text, zip_data
from .machine import machine_record
from .outcome import Failed, say
from .processes import ROOT, clean_env, git, locked, rel, run
from .root import in_root
from .source import project_version, readme_text

PRESET = "release"  # the build folder build/release is the release's own
TESTS = ("acceptance_tests", "kinshu_picture", "soak_tests")  # for Windows, in build/dist/tests


def build_targets(*targets, checks=True):
    """Installs what is missing (without CHECKS, only what builds: no Wine),
    configures the release's own preset and builds TARGETS quietly
    (tools/common.sh's kinshu_build); the version built and the build
    folder."""
    build = os.path.join(ROOT, "build", PRESET)
    run([os.path.join(ROOT, "tools", "setup")] + ([] if checks else ["--build"]))
    # The scripts' own quiet configure and build: they print the log's end
    # and name the log where one fails.
    if run(["bash", "-c", '. tools/common.sh && kinshu_configure "$1" && kinshu_build "$@"',
            "dist", PRESET, *targets], check=False).returncode != 0:
        raise Failed(f"the {PRESET} preset could not be configured and built (above)")
    return project_version(), build


def project_url():
    """KINSHU_PROJECT_URL, where it is set, in its one form."""
    url = os.environ.get("KINSHU_PROJECT_URL", "").rstrip("/")
    if url and not URL.fullmatch(url):
        raise Failed("KINSHU_PROJECT_URL must be https:// and a plain path "
                     "(letters, digits and . _ ~ - /); it is not")
    return url or None


def source_date():
    """SOURCE_DATE_EPOCH where it is set, else the date of the last commit (a
    checkout of depth 1 has it): without either, the zip could not be made
    again byte for byte."""
    when = os.environ.get("SOURCE_DATE_EPOCH")
    if when is None:
        r = git("log", "-1", "--no-show-signature", "--format=%ct")
        when = r.stdout.decode().strip() if r.returncode == 0 else ""
        if not when:
            raise Failed("no git history here to date the zip's entries from: set "
                         "SOURCE_DATE_EPOCH to the sources' date (seconds since 1970)")
    if not re.fullmatch(r"[0-9]{1,11}", when) or not 315532800 <= int(when) < 4354819200:
        raise Failed("SOURCE_DATE_EPOCH must be a number of seconds since 1970, of a time from "
                     "1980 to 2107, which a zip's entries can hold")
    return int(when)


def current_commit():
    """KINSHU_COMMIT where the caller names the commit (a build root has no
    git); else git's HEAD, and whether the tree has changes."""
    commit = os.environ.get("KINSHU_COMMIT")
    if commit is not None:
        if not FIELDS["Commit"].fullmatch(commit):
            raise Failed("KINSHU_COMMIT is no commit in the form that BUILDINFO.txt records")
        return commit
    r = git("rev-parse", "HEAD")
    commit = r.stdout.decode().strip() if r.returncode == 0 else NO_GIT
    if git("status", "--porcelain").stdout.strip():
        commit += UNCOMMITTED
    return commit


def fresh_dist():
    """build/dist, emptied but for the checks' Wine prefix."""
    dist = os.path.join(ROOT, "build", "dist")
    os.makedirs(dist, exist_ok=True)
    for old in set(os.listdir(dist)) - {"wineprefix"}:
        path = os.path.join(dist, old)
        shutil.rmtree(path) if os.path.isdir(path) else os.remove(path)
    return dist


def checks(steps, mode="a"):
    """Runs the staged kinshu.exe's checks, STEPS ((what, command, env)),
    into build/dist/checks.log; the first that fails stops, and no zip."""
    log_path = os.path.join(ROOT, "build", "dist", "checks.log")
    with open(log_path, mode) as log:
        for what, args, env in steps:
            start = time.monotonic()
            print(f"== {what}", file=log, flush=True)
            try:
                run(args, env=env, log=log, tail=80)
            except Failed:
                raise Failed(f"the staged kinshu.exe did not pass {what} (the whole "
                             f"output: {log_path}): no zip") from None
            say(f"{what}: passed in {time.monotonic() - start:.0f} s")


def wine_checks(tests, exe):
    """The staged kinshu.exe, the very file that is zipped, passes the tests
    from outside: all of them in Japanese, and the code page's in English,
    where only its manifest gives it its code page. They run on a Wine
    prefix and display of their own, which end with them."""
    wine_run, program = os.path.join(ROOT, "tools", "wine-run"), os.path.join(
        tests, "acceptance_tests.exe")
    env = clean_env(KINSHU_WINEPREFIX=os.path.join(ROOT, "build", "dist", "wineprefix"),
                    KINSHU_PROGRAM=exe)
    # The code-page test's environment in English, as CTest runs it.
    with open(os.path.join(ROOT, "tests", "acceptance", "english.env"), encoding="utf-8") as f:
        english = dict(line.rstrip("\n").split("=", 1) for line in f if not line.startswith("#"))
    try:
        checks([("the tests from outside, in Japanese", [wine_run, program], env),
                ("the code page, in English", [wine_run, program], dict(env, **english))])
    finally:
        run([wine_run, "--stop"], env=env, check=False, capture=True)


def stage_files(version, build, stage, url, ca, commit, when, name):
    """The five files of the zip, from the build; kinshu.exe signed where the
    commit holds the version's signature. The staged kinshu.exe's path too."""
    os.makedirs(stage)
    exe = os.path.join(stage, "kinshu.exe")
    unsigned = os.path.join(build, "kinshu.exe")
    pem = os.path.join(ROOT, "dist", "signatures", version, "kinshu.exe.pem")
    signature = None
    if os.path.exists(pem):
        _, signature = attach(pem, unsigned, exe, ca)
        with open(unsigned, "rb") as f:
            signature["Unsigned exe"] = "SHA-256 " + hashlib.sha256(f.read()).hexdigest()
        say(f"kinshu.exe signed with {rel(pem)}: {signature['Signer']}, valid with {ca}")
    else:
        shutil.copyfile(unsigned, exe)
        say(f"kinshu.exe is unsigned: there is no {rel(pem)}")
    with open(exe, "rb") as f:
        files = {"kinshu.exe": f.read()}
    with open(os.path.join(ROOT, "LICENSE"), "rb") as f:
        files["LICENSE.txt"] = f.read().replace(b"\r\n", b"\n").replace(b"\n", b"\r\n")
    files["README.txt"] = readme_text(version, url, signature)
    files["BUILDINFO.txt"] = buildinfo_text(version, commit, when,
                                            machine_record(), url,
                                            signature, name)
    files["SHA256SUMS"] = sums_text(files).encode("ascii")
    for f in FILES[1:]:
        with open(os.path.join(stage, f), "wb") as w:
            w.write(files[f])
    return files, exe


def rebuild(ca, tests=False):
    """The zip, built here: in a build root (KINSHU_ROOT_LOCK), what the
    release is; elsewhere a development build. With TESTS, the test
    programs too (in build/dist/tests), and the staged kinshu.exe's release
    check."""
    url = project_url()
    when = source_date()
    commit = current_commit()
    with locked(os.path.join(ROOT, "build", "dist.lock"), "another tools/dist in this tree"):
        version, build = build_targets("kinshu", *TESTS * tests, checks=False)
        name, dist = f"kinshu-{version}-win32", fresh_dist()
        stage = os.path.join(dist, name)
        if tests:
            os.makedirs(os.path.join(dist, "tests"))
            for t in TESTS:
                shutil.copyfile(os.path.join(build, "tests", f"{t}.exe"),
                                os.path.join(dist, "tests", f"{t}.exe"))
        files, exe = stage_files(version, build, stage, url, ca, commit, when, name)
        if tests:  # its bytes, as the build made them (tests/release/check.sh)
            checks([("the release check", ["bash", os.path.join(
                ROOT, "tests", "release", "check.sh"), build, exe], None)], "w")
        data = zip_data(name, files, when)
        with open(f"{stage}.zip", "wb") as f:
            f.write(data)
        digest = hashlib.sha256(data).hexdigest()
        with open(f"{stage}.zip.sha256", "w") as f:
            f.write(f"{digest}  {name}.zip\n")
        print(rel(f"{stage}.zip"))
        print(f"{digest}  {name}.zip")


def build_release(ca, where):
    """The release: the commit's tree built in a root of exactly its lock
    (a signature checked with the CAs of CA), the zip and the test programs
    copied out, and the staged kinshu.exe checked under Wine here; the zip
    goes where those checks pass."""
    root_lock = lock.read()
    run([os.path.join(ROOT, "tools", "setup"), "--release"])
    with locked(os.path.join(ROOT, "build", "dist.lock"), "another tools/dist in this tree"):
        dist = fresh_dist()

        def checkout(tree):  # the tree as it is, commit and changes alike
            shutil.copytree(ROOT, tree, symlinks=True, ignore=lambda d, names: (
                ["build"] if d == ROOT else []))
        env = {"KINSHU_PROJECT_URL": project_url(), "KINSHU_COMMIT": current_commit(),
               "SOURCE_DATE_EPOCH": str(source_date())}
        took = in_root(root_lock, where, ["tools/dist", "--rebuild", "--with-tests"], env, checkout,
                       {"build/dist": dist}, os.path.join(dist, "build.log"), keep=where["debs"],
                       ca=ca)
        say(f"built in the root in {took:.0f} s")
        [zip_path] = [os.path.join(dist, f) for f in os.listdir(dist) if f.endswith(".zip")]
        try:
            wine_checks(os.path.join(dist, "tests"), os.path.join(zip_path[:-4], "kinshu.exe"))
        except Failed:
            os.remove(zip_path)
            os.remove(zip_path + ".sha256")
            raise
        with open(zip_path + ".sha256") as f:
            print(rel(zip_path))
            print(f.read().strip())
