#!/usr/bin/env python3
"""The HTML report read by a real browser: headless Chromium loads the page
from a file, runs its script and gives back the document. What it shows
must be what the gnu form of the same run says, hostile text and all, and
the filter (set through the address's #filter=) must hide and show rows.

Usage: html_report_test.py HOST
Status 77 (skipped) when chromium is not installed.
"""
import collections
import html.parser
import os
import re
import shutil
import subprocess
import sys
import tempfile
import urllib.parse

host = sys.argv[1]
chromium = shutil.which("chromium")
if chromium is None:
    print("chromium is not installed: skipped")
    sys.exit(77)

RULES = (
    b"[APIS]\n"
    b"strcpy(=2;copies <b>without</b> a bound & \"quotes\" 'x' 100%;use snprintf()\n"
    b"gets(=3;</script><script>document.title='pwned'</script>"
    b"<img src=x onerror=\"document.title='pwned'\">;use fgets()\n"
    b"[MESSAGES]\n[STRUCTURES]\n[CONSTANTS]\n"
    b"EVIL=1;a rule with byte \x01 in it;none\n"
    b"[CUSTOM]\n[INTERNATIONAL]\n[WARNINGS]\n"
)
# Two identical hit lines, bytes that are not UTF-8, control bytes, a
# character that reorders text, markup in the code, a path that holds
# , : % and a space, and a line too long to show whole.
SOURCES = {
    "src/a.c": b"int a;\n"
    b"strcpy(x, \"</script><script>document.title='pwned'</script>\");\n"
    b"\xff\xfe bad \x01\x7f strcpy(y) \xe2\x80\xae rtl\n"
    b"\xff\xfe bad \x01\x7f strcpy(y) \xe2\x80\xae rtl\n"
    b"last line\n",
    "src/deep/er/b.c": b"gets(b);\n",
    "src/odd, name%:.c": b"x EVIL y\n",
    "src/long.c": "\u00e9".encode() * 300 + b" strcpy(z) " + "\u00e9".encode() * 300 + b"\n",
    "clean/c.c": b"nothing to see\n",
}

ELLIPSIS = "\u2026"
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


def shown(data):
    """The page's text for raw bytes: what a reader could not see, or that
    would mislead, as an escape."""
    out = []
    text = data.decode("utf-8", errors="surrogateescape")
    for char in text:
        code = ord(char)
        if 0xDC80 <= code <= 0xDCFF:
            out.append("\\x%02X" % (code - 0xDC00))
        elif (code < 0x20 and char != "\t") or code == 0x7F:
            out.append("\\x%02X" % code)
        elif 0x80 <= code <= 0x9F or 0x202A <= code <= 0x202E or 0x2066 <= code <= 0x2069:
            out.append("\\u%04X" % code)
        else:
            out.append(char)
    return "".join(out)


class Node:
    def __init__(self, tag, attrs, parent):
        self.tag, self.attrs, self.parent, self.children = tag, dict(attrs), parent, []

    def text(self):
        return "".join(child if isinstance(child, str) else child.text() for child in self.children)

    def classes(self):
        return (self.attrs.get("class") or "").split()

    def all(self, tag=None, cls=None):
        for child in self.children:
            if isinstance(child, Node):
                if (tag is None or child.tag == tag) and (cls is None or cls in child.classes()):
                    yield child
                yield from child.all(tag, cls)

    def first(self, tag=None, cls=None):
        return next(self.all(tag, cls), None)


class Parser(html.parser.HTMLParser):
    VOID = {"meta", "input", "br", "img", "link", "hr"}

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.root = self.at = Node("#document", [], None)

    def handle_starttag(self, tag, attrs):
        node = Node(tag, attrs, self.at)
        self.at.children.append(node)
        if tag not in self.VOID:
            self.at = node

    def handle_endtag(self, tag):
        node = self.at
        while node is not None and node.tag != tag:
            node = node.parent
        if node is not None and node.parent is not None:
            self.at = node.parent

    def handle_data(self, data):
        self.at.children.append(data)


def parse(text):
    parser = Parser()
    parser.feed(text)
    parser.close()
    return parser.root


def run_host(arguments, cwd):
    return subprocess.run([host] + arguments, cwd=cwd, capture_output=True, timeout=60)


def browse(page, fragment, scratch):
    """The document after the page's script ran, as Chromium has it."""
    profile = tempfile.mkdtemp(dir=scratch)
    command = [chromium, "--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
               "--disable-component-update", "--disable-sync", "--user-data-dir=" + profile,
               "--virtual-time-budget=5000", "--dump-dom", "file://" + urllib.parse.quote(page) + fragment]
    # Chromium's sandbox does not start for root (CI runs as root).
    if os.geteuid() == 0:
        command.insert(1, "--no-sandbox")
    done = subprocess.run(command, capture_output=True, timeout=90, env=dict(os.environ, HOME=scratch))
    if done.returncode != 0:
        sys.exit("chromium failed: " + done.stderr.decode(errors="replace")[-2000:])
    return parse(done.stdout.decode("utf-8"))


GNU_LINE = re.compile(rb"^(.*):(\d+):(\d+): warning: (.*)$")


def gnu_hits(output):
    hits = []
    for line in output.splitlines():
        found = GNU_LINE.match(line)
        assert found, line
        path, number, column, text = found.groups()
        hits.append((path, int(number), int(column), text))
    return hits


def rule_of(text):
    return text.split(b",", 1)[0]


def leaf_paths(tree):
    """Each file in the folder tree with its count, the path joined from
    the folders above it, as the page's script joins it."""
    counts = {}
    for leaf in tree.all("span", "file"):
        parts = [leaf.text()]
        node = leaf.parent
        while node is not None:
            if node.tag == "details":
                parts.insert(0, node.first("summary").first("span", "name").text())
            node = node.parent
        count = leaf.parent.first("span", "n").text()
        counts["/".join(parts)] = int(count)
    return counts


def bars(document, heading):
    title = next(h for h in document.all("h2") if h.text() == heading)
    table = title.parent.children[title.parent.children.index(title) + 2]
    rows = {}
    for row in table.all("tr"):
        cells = list(row.all("td"))
        rows[cells[0].text()] = int(cells[1].text())
    return rows


def check_hits(document, hits, sources, sections):
    rows = list(document.first("main").all("div", "hit"))
    check(len(rows) == len(hits), "one row per hit: %d rows, %d hits" % (len(rows), len(hits)))
    for row, (path, number, column, text) in zip(rows, hits):
        name = rule_of(text)
        # The filter cuts a long message short, ". Fix: " and all.
        description, _, fix = text[len(name) + 1:].rpartition(b". Fix: ")
        if not description:
            description, fix = fix, None
        where = "%s:%d" % (path.decode(), number)
        check(row.first("span", "path").text() == shown(path), where + ": the path")
        check(row.first("p", "where").text().startswith("%s:%d:%d " % (shown(path), number, column)),
              where + ": line and column")
        check(row.first("span", "rule").text() == shown(name), where + ": the rule's name")
        check(row.first("span", "sect").text() == sections[name], where + ": the section")
        check(row.first("p", "desc").text() == shown(description), where + ": the rule's text")
        fix_shown = row.first("p", "fix")
        check((fix_shown and fix_shown.text()) == (fix and shown(fix)), where + ": the fix")
        lines = sources[path.decode()].split(b"\n")[:-1]
        shown_lines = [n for n in range(number - 1, number + 2) if 1 <= n <= len(lines)]
        numbers = [int(span.text()) for span in row.all("span", "ln")]
        check(numbers == shown_lines, where + ": lines %s shown, not %s" % (shown_lines, numbers))
        code = row.first("pre").text().split("\n")
        marks = [mark.text() for mark in row.all("mark")]
        check(marks == [shown(name)], where + ": the name marked, not %s" % marks)
        hit_line = code[shown_lines.index(number)][len(str(number)):]
        line = lines[number - 1]
        if len(line) <= 240:
            check(hit_line == shown(line), where + ": the line's text, not %r" % hit_line)
            check(hit_line.index(shown(name)) >= len(shown(line[:column - 1])), where + ": the mark's place")
        else:
            # Cut around the hit, between characters.
            check(hit_line.startswith(ELLIPSIS) and hit_line.endswith(ELLIPSIS), where + ": cut on both sides")
            check("\\x" not in hit_line and shown(name) in hit_line, where + ": cut between characters")
    return rows


def main():
    scratch = tempfile.mkdtemp()
    try:
        tree = os.path.join(scratch, "tree")
        for path, data in SOURCES.items():
            os.makedirs(os.path.dirname(os.path.join(tree, path)), exist_ok=True)
            with open(os.path.join(tree, path), "wb") as file:
                file.write(data)
        with open(os.path.join(tree, "rules.ini"), "wb") as file:
            file.write(RULES)

        gnu = run_host(["--no-ignore", "rules.ini", "src", "clean"], tree)
        check(gnu.returncode == 1, "the gnu run finds hits")
        hits = gnu_hits(gnu.stdout)
        page_run = run_host(["--no-ignore", "--format", "html", "rules.ini", "src", "clean"], tree)
        check(page_run.returncode == gnu.returncode, "the same exit status as the gnu run")
        check(page_run.stderr == b"", "nothing on standard error: %r" % page_run.stderr)
        page = os.path.join(scratch, "report, 100% mine.html")
        with open(page, "wb") as file:
            file.write(page_run.stdout)

        # Nothing that fetches: no address in the page, and the policy forbids it.
        try:
            written = parse(page_run.stdout.decode("utf-8"))
        except UnicodeDecodeError as error:
            sys.exit("FAILED: the page is not UTF-8: %s" % error)
        addresses = [node.tag for node in written.all() if {"src", "href", "action", "srcset"} & node.attrs.keys()]
        check(addresses == [], "the page fetches nothing: %s" % addresses)
        style = written.first("style").text()
        check("url(" not in style and "@import" not in style, "the style fetches nothing")
        policy = [node.attrs["content"] for node in written.all("meta") if "http-equiv" in node.attrs]
        check(policy and policy[0].startswith("default-src 'none'"), "the page forbids fetching")

        document = browse(page, "", scratch)
        check(document.first("title").text() == "velmir report", "no script of the hits ran")
        scripts = list(document.all("script"))
        check(len(scripts) == 1 and '"use strict"' in scripts[0].text(), "the page's one script")
        sections = {b"strcpy(": "APIS", b"gets(": "APIS", b"EVIL": "CONSTANTS"}
        rows = check_hits(document, hits, SOURCES, sections)
        check(not any("hidden" in row.attrs for row in rows), "every row shown without a filter")
        check(document.first("span").text() == "%d of %d hits shown" % (len(hits), len(hits)), "the count shown")

        per_rule = collections.Counter(shown(rule_of(text)) for _, _, _, text in hits)
        check(bars(document, "Per rule") == per_rule, "the rules' bars: %s" % bars(document, "Per rule"))
        per_section = collections.Counter(sections[rule_of(text)] for _, _, _, text in hits)
        check(bars(document, "Per section") == per_section, "the sections' bars")
        per_file = collections.Counter(shown(path) for path, _, _, _ in hits)
        check(leaf_paths(document) == per_file, "the tree's files: %s" % leaf_paths(document))
        check(all("open" in details.attrs for details in document.all("details")), "the tree's folders open")
        files = len(per_file)
        check("%d hits in %d files" % (len(hits), files) in document.first("header").text(), "the totals")

        # The filter: words that must each be in a row, in any case, from the address.
        filters = {
            "odd, name%:.c": lambda path, text: path == b"src/odd, name%:.c",
            "STRCPY( a.c": lambda path, text: rule_of(text) == b"strcpy(" and path == b"src/a.c",
            "no-such-text": lambda path, text: False,
        }
        for words, wanted in filters.items():
            filtered = browse(page, "#filter=" + urllib.parse.quote(words), scratch)
            kept = [not ("hidden" in row.attrs) for row in filtered.first("main").all("div", "hit")]
            expected = [wanted(path, text) for path, _, _, text in hits]
            check(kept == expected, "filter %r shows %s, not %s" % (words, expected, kept))
            check(filtered.first("input").attrs.get("value", None) is None, "the filter is not written as markup")
            count = filtered.first("span").text()
            check(count == "%d of %d hits shown" % (sum(expected), len(hits)), "filter %r: %s" % (words, count))

        # No hits: a page that says so, and the clean exit status.
        quiet = run_host(["--format", "html", "rules.ini", "clean"], tree)
        check(quiet.returncode == 0, "no hits: exit status 0")
        with open(page, "wb") as file:
            file.write(quiet.stdout)
        empty = browse(page, "", scratch)
        check(empty.first("span").text() == "0 of 0 hits shown", "no hits: none shown")
        check("No hits." in empty.first("main").text(), "no hits: the page says so")
    finally:
        shutil.rmtree(scratch)
    for failure in failures:
        print("FAILED: " + failure)
    return 1 if failures else 0


sys.exit(main())
