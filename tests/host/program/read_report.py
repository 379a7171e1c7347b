#!/usr/bin/env python3
"""Reads a report of velmir-host from standard input as its consumers do
(json for GitLab's form, xml.etree for Checkstyle's and JUnit's, the
runner's rules for GitHub's workflow commands), checks what those readers
demand of it, and prints its findings as JSON:
  {"findings": [{"path", "line", "column", "rule", "message", "severity"}...],
   "fingerprints": [...], "passing": N}
Exits 1, saying why, when the report is not what its reader takes.

Usage: read_report.py FORM < report
"""
import json
import sys
import xml.etree.ElementTree as ET


def fail(why):
    print(why, file=sys.stderr)
    sys.exit(1)


def read_gitlab(data):
    if data.startswith(b"\xef\xbb\xbf"):
        fail("a byte-order mark")
    issues = json.loads(data.decode("utf-8"))
    if not isinstance(issues, list):
        fail("not an array")
    findings, prints = [], []
    for issue in issues:
        for key in ("description", "check_name", "fingerprint", "severity", "location"):
            if key not in issue:
                fail(f"an issue without {key}")
        if issue["severity"] not in ("info", "minor", "major", "critical", "blocker"):
            fail("severity " + issue["severity"])
        path = issue["location"]["path"]
        if path.startswith("./") or path.startswith("/"):
            fail("path not relative: " + path)
        prints.append(issue["fingerprint"])
        findings.append({"path": path, "line": issue["location"]["lines"]["begin"], "column": None,
                         "rule": issue["check_name"], "message": issue["description"], "severity": "warning"})
    if len(set(prints)) != len(prints):
        fail("fingerprints repeat")
    return {"findings": findings, "fingerprints": prints, "passing": 0}


def read_checkstyle(data):
    root = ET.fromstring(data)
    if root.tag != "checkstyle" or root.get("version") != "4.3":
        fail("not a checkstyle 4.3 report")
    findings = []
    for file in root:
        if file.tag != "file":
            fail("a " + file.tag + " under checkstyle")
        for error in file:
            findings.append({"path": file.get("name"), "line": int(error.get("line")),
                             "column": int(error.get("column")) if error.get("column") else None,
                             "rule": error.get("source"), "message": error.get("message"),
                             "severity": error.get("severity")})
    return {"findings": findings, "fingerprints": [], "passing": 0}


def read_junit(data):
    root = ET.fromstring(data)
    if root.tag != "testsuites":
        fail("not testsuites")
    findings, seen, passing = [], set(), 0
    for suite in root:
        cases = suite.findall("testcase")
        failures = [case for case in cases if case.find("failure") is not None]
        errors = [case for case in cases if case.find("error") is not None]
        if int(suite.get("tests")) != len(cases) or int(suite.get("failures")) != len(failures) \
                or int(suite.get("errors")) != len(errors):
            fail("the counts of " + suite.get("name") + " do not match its cases")
        for case in cases:
            key = (case.get("classname"), case.get("name"))
            if key in seen:
                fail("two test cases " + repr(key))
            seen.add(key)
            problem = case.find("failure")
            severity = "warning"
            if problem is None:
                problem = case.find("error")
                severity = "error"
            if problem is None:
                passing += 1
                continue
            findings.append({"path": case.get("classname"),
                             "line": int(case.get("line")) if case.get("line") else 0, "column": None,
                             "rule": problem.get("type"), "message": problem.get("message"),
                             "severity": severity, "name": case.get("name")})
    return {"findings": findings, "fingerprints": [], "passing": passing}


def unescape(text, property_value):
    text = text.replace("%0D", "\r").replace("%0A", "\n")
    if property_value:
        text = text.replace("%3A", ":").replace("%2C", ",")
    return text.replace("%25", "%")


def read_github(data):
    findings = []
    for line in data.decode("utf-8", "replace").split("\n")[:-1]:
        if not line.startswith("::"):
            fail("not a workflow command: " + line)
        command, _, message = line[2:].partition("::")
        kind, _, properties = command.partition(" ")
        values = {}
        for pair in properties.split(","):
            name, _, value = pair.partition("=")
            values[name] = unescape(value, True)
        findings.append({"path": values.get("file"), "line": int(values.get("line", 0)),
                         "column": int(values["col"]) if "col" in values else None,
                         "rule": values.get("title"), "message": unescape(message, False), "severity": kind,
                         "endColumn": int(values["endColumn"]) if "endColumn" in values else None})
    return {"findings": findings, "fingerprints": [], "passing": 0}


readers = {"gitlab": read_gitlab, "checkstyle": read_checkstyle, "junit": read_junit, "github": read_github}

if __name__ == "__main__":
    try:
        report = readers[sys.argv[1]](sys.stdin.buffer.read())
    except (ValueError, ET.ParseError, KeyError, TypeError) as error:
        fail(f"{type(error).__name__}: {error}")
    print(json.dumps(report, ensure_ascii=True))
