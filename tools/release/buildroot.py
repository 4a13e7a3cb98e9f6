# The build root: the packages of this system that build the release (the
# base system, tools/build-packages, and all that they depend on, as
# installed), each with the SHA-256 of its .deb as the snapshot's signed
# index gives it. BUILDINFO.txt records them, where apt here uses only the
# snapshot that dist/snapshot names; tools/dist --restore installs exactly
# them again. Wine, the display and what only the tests use decide nothing
# and are not among them.

import os
import re

from .outcome import Failed
from .processes import ROOT, run
from .snapshot import committed, index_sums

QUERY = ("${db:Status-Abbrev}\t${Package}\t${Architecture}\t${Version}\t${Essential}\t"
         "${Priority}\t${Pre-Depends}, ${Depends}\t${Provides}\n")


def listed(path):
    """The lines of a list file that are not comments."""
    with open(path, encoding="utf-8") as f:
        return [line.strip() for line in f if line.strip() and not line.startswith("#")]


def installed(admindir=None):
    """The installed packages, {(name, arch): their fields}."""
    args = ["dpkg-query", "-W", "-f=" + QUERY]
    out = run(args + ([f"--admindir={admindir}"] if admindir else []), capture=True)
    packages = {}
    for line in out.stdout.decode("utf-8", "replace").splitlines():
        status, name, arch, version, essential, priority, depends, provides = line.split("\t")
        if status.startswith("ii"):
            packages[name, arch] = dict(version=version, essential=essential, priority=priority,
                                        depends=depends, provides=provides)
    return packages


def names(relation):
    """The package names of a Depends or Provides field, each alternative
    group a list (versions and architecture qualifiers dropped)."""
    return [[re.match(r"\s*([^\s:(]+)", alt)[1] for alt in group.split("|")]
            for group in relation.split(",") if group.strip()]


def closure(packages, wanted, native):
    """The installed packages that the native base system (Essential or
    required) and WANTED need, as installed: of each group of alternatives, the first
    that is installed (by name or by what it provides), the native
    architecture's first."""
    providers = {}
    for key, p in sorted(packages.items(), key=lambda kv: kv[0][1] not in (native, "all")):
        for name in [key[0]] + [g[0] for g in names(p["provides"])]:
            providers.setdefault(name, []).append(key)
    absent = [n for n in wanted if n not in providers]
    if absent:
        raise Failed("the build's packages are not all installed: " + ", ".join(absent))
    # The base system of the native architecture: a second one's (Wine's
    # i386 libraries, some of them required) builds nothing.
    todo = [k for k, p in packages.items() if k[1] in (native, "all")
            and (p["essential"] == "yes" or p["priority"] == "required")]
    todo += [providers[n][0] for n in wanted]
    root = set()
    while todo:
        key = todo.pop()
        if key not in root:
            root.add(key)
            todo += [next(providers[n][0] for n in group if n in providers)
                     for group in names(packages[key]["depends"])
                     if any(n in providers for n in group)]
    return sorted(root)


def on_snapshot(snapshot):
    """Whether apt here reads the snapshot's package indexes (beside a
    mirror's, which tools/use-snapshot pins so that none of its versions is
    installed: every installed package must still be the snapshot's)."""
    out = run(["apt-get", "indextargets", "--format", "$(URI)", "Created-By: Packages"],
              capture=True, check=False).stdout.decode("utf-8", "replace").split()
    return any(f"/{snapshot}/dists/" in uri for uri in out)


def root_record():
    """The snapshot and the build root's packages, (name, arch, version,
    SHA-256) each; (None, None) where apt here reads other indexes than the
    snapshot's (a developer's machine), whose packages no one could fetch
    again by that record."""
    snapshot = committed()
    if not on_snapshot(snapshot):
        return None, None
    native = run(["dpkg", "--print-architecture"], capture=True).stdout.decode().strip()
    packages = installed()
    keys = [(n, a, packages[n, a]["version"])
            for n, a in closure(packages, listed(os.path.join(ROOT, "tools", "build-packages"))
                                + ["apt"], native)]
    sums = index_sums(keys)
    unserved = [f"{n}:{a} {v}" for n, a, v in keys if (n, a, v) not in sums]
    if unserved:
        raise Failed(f"the snapshot {snapshot} does not serve these installed packages: "
                     + ", ".join(unserved) + "; move dist/snapshot to a time after them")
    return snapshot, [(n, a, v, sums[n, a, v]) for n, a, v in keys]
