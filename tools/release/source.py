# What the source tree says of a release: the version in project(),
# CHANGELOG.md's dated sections (the one place of each version's date and
# notes), and the user's read-me rendered from dist/README.txt.in with them.

import os
import re

from .outcome import Failed
from .processes import ROOT


def project_version():
    """The version in project() of CMakeLists.txt, without configuring."""
    with open(os.path.join(ROOT, "CMakeLists.txt"), encoding="utf-8") as f:
        return version_in(f.read())


def version_in(cmakelists):
    """The version X.Y.Z that the text of a CMakeLists.txt gives project()."""
    m = re.search(r"^project\(kinshu VERSION ([0-9]+\.[0-9]+\.[0-9]+)[ )]", cmakelists,
                  re.M | re.A)
    if not m:
        raise Failed("CMakeLists.txt's project() names no version X.Y.Z")
    return m[1]


def changelog():
    """CHANGELOG.md's sections: (version, date, the section's text) for each
    "## [X.Y.Z] - YYYY-MM-DD", newest first; the date is None where the
    heading has none or a word instead (Unreleased)."""
    with open(os.path.join(ROOT, "CHANGELOG.md"), encoding="utf-8") as f:
        text = f.read()
    heading = re.compile(r"^## \[([0-9.]+|Unreleased)\](?: - (\S+))?[ \t]*$", re.M | re.A)
    found = list(heading.finditer(text))
    sections = []
    for m, following in zip(found, found[1:] + [None]):
        end = following.start() if following else len(text)
        body = re.split(r"^\[[^]\n]*\]: ", text[m.end():end], maxsplit=1, flags=re.M)[0]
        date = m[2] if m[2] and re.fullmatch(r"[0-9]{4}-[0-9][0-9]-[0-9][0-9]", m[2], re.A) else None
        sections.append((m[1], date, body.strip("\n")))
    return sections


def release_notes(tag=None):
    """The section of CHANGELOG.md for the version in project(), for its
    release; Failed where the section is missing, empty or not dated, or
    where TAG is given and is not vVERSION."""
    version = project_version()
    if tag is not None and tag != f"v{version}":
        raise Failed(f"the tag {tag} is not v{version}, the version in project() of "
                     "CMakeLists.txt")
    section = next((s for s in changelog() if s[0] == version), None)
    if section is None or not section[2].strip():
        raise Failed(f"CHANGELOG.md has no notes for {version}: a release needs its "
                     f"section \"## [{version}] - YYYY-MM-DD\"")
    if section[1] is None:
        raise Failed(f"CHANGELOG.md's section for {version} has no date: date it "
                     "(YYYY-MM-DD) on the day of the release")
    return section[2]


def date_ja(date):
    year, month, day = (int(n) for n in date.split("-"))
    return f"{year}年{month}月{day}日"


def readme_text(version, url, signature):
    """The user's read-me from dist/README.txt.in: @VERSION@, @DATE@,
    @DATE_JA@ (the version's date in CHANGELOG.md), @PROJECT_URL@,
    @PUBLISHER@ and @COPYRIGHT@ (LICENSE's) filled in, and a line @HISTORY_JA@ or @HISTORY_EN@ made a
    line for each dated version of CHANGELOG.md. A line that starts with
    @URL@ is kept only where the build knows the project's address, and one
    with @NO_URL@ only where it does not; @SIGNED@ and @UNSIGNED@ as
    kinshu.exe is signed or not. UTF-8 with a byte-order mark, CRLF."""
    sections = changelog()
    dated = [(v, d) for v, d, _ in sections if d]
    if not any(v == version for v, _, _ in sections):
        raise Failed(f"CHANGELOG.md has no section for {version}, whose read-me "
                     "takes its date and history from there")
    date = dict(dated).get(version)
    history = {
        "@HISTORY_JA@": [f"・{date_ja(d)} バージョン {v}" + ("（最初の公開版）" if i == len(dated) - 1
                                                         else "") for i, (v, d) in enumerate(dated)],
        "@HISTORY_EN@": [f"- {v} ({d})" + (": the first release." if i == len(dated) - 1 else "")
                         for i, (v, d) in enumerate(dated)]}
    with open(os.path.join(ROOT, "LICENSE"), encoding="utf-8") as f:  # its years and holder
        copyright_line = next(line.strip() for line in f if line.startswith("Copyright"))
    keep = {"@URL@": bool(url), "@NO_URL@": not url,
            "@SIGNED@": bool(signature), "@UNSIGNED@": not signature}
    values = {"@VERSION@": version,
              "@DATE@": date or "not released (a development build)",
              "@DATE_JA@": date_ja(date) if date else "未公開（開発版）",
              "@PROJECT_URL@": url or "",
              "@PUBLISHER@": signature["Publisher"] if signature else "",
              "@COPYRIGHT@": copyright_line}
    with open(os.path.join(ROOT, "dist", "README.txt.in"), encoding="utf-8") as f:
        template = f.read().splitlines()
    out = []
    for line in template:
        condition = next((c for c in keep if line.startswith(c)), None)
        if condition:
            if not keep[condition]:
                continue
            line = line[len(condition):]
        if line in history:
            out += history[line]
            continue
        for name, value in values.items():
            line = line.replace(name, value)
        out.append(line)
    return "\ufeff".encode("utf-8") + ("\r\n".join(out) + "\r\n").encode("utf-8")
