"""usertext.py: the release's texts from the repository's.

The guides are written for both readers at once: what only the
repository's reader needs (how to build, test and regenerate, the Linux
side) stands between <!-- repository --> and <!-- /repository -->, and a
Windows user never sees it.  scripts/release.sh writes the texts with it,
scripts/check-release.sh checks them with it.
"""
import re

REPOSITORY_ONLY = re.compile(r"(?s)\n?<!-- repository -->.*?<!-- /repository -->")

# Words that speak to a developer, not to a cockpit builder.
DEVELOPER_WORDS = re.compile(r"scripts/|build/|docs/|tests/|cmake|ctest|Linux|POSIX|\.so\b|<!--")


def for_users(text):
    return REPOSITORY_ONLY.sub("", text)


def crlf(text):
    return text.replace("\r\n", "\n").replace("\n", "\r\n").encode("utf-8")


def sections(markdown, titles):
    """The sections of a markdown text with these "## " titles, in order."""
    parts = re.split(r"(?m)^(?=## )", markdown)
    found = {p.splitlines()[0][3:].strip(): p for p in parts if p.startswith("## ")}
    missing = [t for t in titles if t not in found]
    if missing:
        raise SystemExit("release: README.md has no section " + ", ".join(missing))
    return "".join(found[t].rstrip("\n") + "\n\n" for t in titles)
