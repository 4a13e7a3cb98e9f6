# tools/dist --restore: a fresh root under build/restore that holds exactly
# the packages that a zip's BUILDINFO.txt records of its build root, each
# .deb taken from a folder given or fetched from the snapshot that it names
# (apt, with a configuration of its own, checks the snapshot's signed
# indexes), its SHA-256 checked against the record, laid out as a local
# repository and installed with debootstrap; then the installed set must be
# the record. What it made is removed when it fails or is interrupted.

import collections
import hashlib
import os
import re
import shutil
import tempfile
import time

from .buildroot import index_sums, installed, stanza_fields
from .outcome import CannotCompare, Failed, say
from .processes import ROOT, clean_env, rel, run, signals_held

Entry = collections.namedtuple("Entry", "name arch version sha")
KEYRING = "/usr/share/keyrings/debian-archive-keyring.gpg"


def sha256(path):
    with open(path, "rb") as f:
        return hashlib.file_digest(f, "sha256").hexdigest()


def control(path):
    """A .deb's control stanza; CannotCompare where it is no package."""
    r = run(["dpkg-deb", "--field", path], capture=True, check=False)
    if r.returncode != 0:
        raise CannotCompare(f"{path} is no Debian package that can be read: it is damaged")
    return r.stdout.decode("utf-8", "replace").rstrip("\n")


def plan(record, folder):
    """Which of the RECORD's packages (Entry each) FOLDER holds, {entry:
    path}, exactly the recorded versions (others are left alone); and the
    rest. A file of a recorded version with another SHA-256 is damaged."""
    wanted = {(e.name, e.arch, e.version): e for e in record}
    found = {}
    for name in sorted(os.listdir(folder)) if folder else ():
        path = os.path.join(folder, name)
        if not name.endswith(".deb") or not os.path.isfile(path):
            continue
        f = stanza_fields(control(path))
        entry = wanted.get((f.get("Package"), f.get("Architecture"), f.get("Version")))
        if entry and entry not in found:
            digest = sha256(path)
            if digest != entry.sha:
                raise CannotCompare(f"{path} is {entry.name} {entry.version}, but its SHA-256 "
                                    f"is {digest}, not the record's {entry.sha}: it is damaged")
            found[entry] = path
    return found, [e for e in record if e not in found]


def differences(record, root_packages):
    """How the packages installed in a root differ from the record: a line
    for each package."""
    have = {k: p["version"] for k, p in root_packages.items()}
    want = {(e.name, e.arch): e.version for e in record}
    return [f"{n}:{a}: the record {want.get((n, a), '(none)')}, the root "
            f"{have.get((n, a), '(none)')}" for n, a in sorted(set(want) | set(have))
            if want.get((n, a)) != have.get((n, a))]


class Snapshot:
    """The snapshot archive as apt reads it, with a configuration, lists and
    cache of its own in WORK: its signatures checked against KEYRING, its
    indexes' Valid-Until not (a snapshot's have passed)."""

    def __init__(self, work, address, snapshot, suite, arch, keyring):
        self.work = work
        for d in ("lists/partial", "cache/archives/partial", "parts"):
            os.makedirs(os.path.join(work, d), exist_ok=True)
        with open(os.path.join(work, "status"), "w"):
            pass
        with open(os.path.join(work, "sources.list"), "w") as f:
            for archive, suites in (("debian", (suite, f"{suite}-updates")),
                                    ("debian-security", (f"{suite}-security",))):
                for s in suites:
                    f.write(f"deb [signed-by={keyring} check-valid-until=no] "
                            f"{address}/{archive}/{snapshot} {s} main\n")
        options = {"Dir::State::Lists": "lists", "Dir::State::status": "status",
                   "Dir::Cache": "cache", "Dir::Etc::SourceList": "sources.list",
                   "Dir::Etc::SourceParts": "parts", "Dir::Etc::PreferencesParts": "parts"}
        self.options = [a for k, v in options.items() for a in ("-o", f"{k}={work}/{v}")]
        self.options += [a for o in (f"APT::Architecture={arch}", f"APT::Architectures={arch}",
                                     "Acquire::Languages=none", "APT::Sandbox::User=root")
                         for a in ("-o", o)]
        self.address, self.snapshot = address, snapshot

    def apt(self, command, *args, cwd=ROOT):
        return run(["apt-get", "-q", *self.options, command, *args], cwd=cwd, capture=True,
                   check=False)

    def fetch(self, entries, pool):
        """Downloads ENTRIES into POOL, after the snapshot's signed index
        agrees with the record on each."""
        r = self.apt("update")
        if r.returncode != 0 or re.search(rb"^E: ", r.stdout, re.M):
            raise CannotCompare(f"the snapshot archive {self.address}/debian/{self.snapshot} "
                                "could not be read: "
                                + r.stdout.decode("utf-8", "replace").strip()[-600:])
        sums = index_sums([(e.name, e.arch, e.version) for e in entries],
                          apt=("apt-cache", *self.options))
        for e in entries:
            sha = sums.get((e.name, e.arch, e.version))
            if sha is None:
                raise CannotCompare(f"the snapshot {self.snapshot} does not serve {e.name}:"
                                    f"{e.arch} {e.version}")
            if sha != e.sha:
                raise Failed(f"Debian's signed index gives {e.name}:{e.arch} {e.version} the "
                             f"SHA-256 {sha}; the zip records {e.sha}: its record is not "
                             "Debian's")
        asked = [f"{e.name}={e.version}" if e.arch == "all" else f"{e.name}:{e.arch}={e.version}"
                 for e in entries]
        r = self.apt("download", *asked, cwd=pool)
        if r.returncode != 0:
            raise CannotCompare("apt could not download from the snapshot: "
                                + r.stdout.decode("utf-8", "replace").strip()[-600:])


def local_repository(chosen, repo, suite, arch):
    """The chosen .debs as a repository that debootstrap reads (unsigned:
    each .deb's SHA-256 has been checked against the record)."""
    index = os.path.join(repo, "dists", suite, "main", f"binary-{arch}")
    os.makedirs(index)
    os.makedirs(os.path.join(repo, "pool"))
    stanzas = []
    for entry, path in sorted(chosen.items()):
        name = f"pool/{entry.name}_{entry.arch}.deb"
        try:
            os.link(path, os.path.join(repo, name))
        except OSError:  # another file system
            shutil.copyfile(path, os.path.join(repo, name))
        stanzas.append(f"{control(path)}\nFilename: {name}\nSize: {os.path.getsize(path)}\n"
                       f"SHA256: {entry.sha}\n")
    # Each stanza ends with a blank line: debootstrap overlooks a last one
    # without.
    with open(os.path.join(index, "Packages"), "w") as f:
        f.write("".join(s + "\n" for s in stanzas))
    packages = os.path.join(index, "Packages")
    with open(os.path.join(repo, "dists", suite, "Release"), "w") as f:
        f.write(f"Suite: {suite}\nCodename: {suite}\nArchitectures: {arch}\n"
                f"Components: main\nSHA256:\n {sha256(packages)} "
                f"{os.path.getsize(packages)} main/binary-{arch}/Packages\n")


def megabytes(path):
    total = sum(os.lstat(os.path.join(d, f)).st_size for d, _, fs in os.walk(path) for f in fs)
    return f"{total / 1e6:.0f} MB"


def restore(info, debs=None, address=None, keyring=KEYRING):
    """A root under build/restore holding exactly INFO's record of the build
    root; its path. Removed where this fails or is interrupted."""
    if os.geteuid() != 0:
        raise CannotCompare("restoring a build root needs root (debootstrap, chroot)")
    if not shutil.which("debootstrap", path="/usr/sbin:/usr/bin"):
        raise CannotCompare("restoring a build root needs debootstrap (tools/setup "
                            "installs it)")
    record = [Entry(*e) for e in info["root"]]
    suite = re.fullmatch(r"Debian [0-9]+ \(([a-z]+)\)", info["Built on"])[1]
    arch = next(e.arch for e in record if e.arch != "all")
    os.makedirs(os.path.join(ROOT, "build", "restore"), exist_ok=True)
    work = tempfile.mkdtemp(prefix=f"{info['Commit'][:12]}-", dir=os.path.join(ROOT, "build",
                                                                             "restore"))
    done = False
    try:
        start = time.monotonic()
        chosen, rest = plan(record, debs)
        say(f"restoring the build root of {len(record)} packages in {rel(work)}"
            + (f": {len(chosen)} from {debs}" if debs else ""))
        if rest:
            if not address:
                raise CannotCompare(f"{len(rest)} packages are not in the folder given, and "
                                    "apt's sources here name no snapshot archive: give its "
                                    "address with --snapshot URL (http://HOST/archive)")
            pool = os.path.join(work, "pool")
            os.makedirs(pool)
            say(f"fetching {len(rest)} packages from {address}/debian/{info['Snapshot']}")
            Snapshot(os.path.join(work, "apt"), address, info["Snapshot"], suite, arch,
                     keyring).fetch(rest, pool)
            fetched, missing = plan(rest, pool)
            if missing:
                raise CannotCompare("apt did not download " + ", ".join(
                    f"{e.name} {e.version}" for e in missing))
            chosen.update(fetched)
            say(f"fetched {megabytes(pool)} in {time.monotonic() - start:.0f} s")
        local_repository(chosen, os.path.join(work, "repo"), suite, arch)
        root = os.path.join(work, "root")
        start = time.monotonic()
        names = sorted({e.name for e in record})
        with open(os.path.join(work, "debootstrap.log"), "w") as log:
            run(["debootstrap", "--variant=minbase", "--no-check-gpg", f"--arch={arch}",
                 "--include=" + ",".join(names), suite, root,
                 "file://" + os.path.join(work, "repo")], env=clean_env(), log=log, tail=20)
        wrong = differences(record, installed(os.path.join(root, "var", "lib", "dpkg")))
        if wrong:
            raise CannotCompare("the restored root does not hold exactly the record: "
                                + "; ".join(wrong))
        say(f"the root holds exactly the {len(record)} recorded packages: {megabytes(root)}, "
            f"made in {time.monotonic() - start:.0f} s")
        done = True
        return work
    finally:
        if not done:
            with signals_held():
                remove_root(work)


def remove_root(work):
    """Removes a restore's folder, with what a chroot left mounted in it."""
    root = os.path.join(work, "root")
    with open("/proc/mounts") as f:
        mounts = f.read().splitlines()
    for line in reversed(mounts):
        point = line.split()[1].replace("\\040", " ")
        if point == root or point.startswith(root + "/"):
            run(["umount", "-l", point], check=False, capture=True)
    shutil.rmtree(work, ignore_errors=True)
