#!/usr/bin/env python3
"""What the round trip (round_trip.json) stored, read straight from the database.

  stored_texts.py sqlite FILE
  stored_texts.py postgres PSQL_CONNECTION      (e.g. "host=/tmp/x dbname=d user=u")

Checks, byte for byte, that the check-in's comment on the handbook is the 70 000-character
text and that the uploaded draft has the short text as its description and its comment.
Prints the id of the uploaded document; exits non-zero with what differs.
"""
import os
import sqlite3
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from same_answers import LONG_TEXT, TEXT  # noqa: E402

HANDBOOK = "20150201000000001"
COMMENTS = "SELECT DocumentID, Comment FROM DocumentComments ORDER BY DocumentID"
DESCRIPTIONS = "SELECT DocumentID, Description FROM Documents ORDER BY DocumentID"


def rows_sqlite(path, sql):
    with sqlite3.connect(path) as db:
        return [tuple(row) for row in db.execute(sql)]


def rows_postgres(connection, sql):
    # Each field as the hex of its UTF-8 bytes: nothing of psql's output forms in between.
    fields = sql.split("SELECT ")[1].split(" FROM")[0].split(", ")
    hexed = ", ".join("encode(convert_to(%s, 'UTF8'), 'hex')" % f for f in fields)
    query = "SELECT " + hexed + " FROM" + sql.split(" FROM", 1)[1]
    out = subprocess.run(["psql", "-X", "-At", "-F", "\t", connection, "-c", query],
                         check=True, capture_output=True, text=True).stdout
    return [tuple(bytes.fromhex(f).decode("utf-8") for f in line.split("\t"))
            for line in out.splitlines()]


def shown(text):
    return "%d characters: %r" % (len(text), text[:40])


def main(kind, target):
    rows = rows_sqlite if kind == "sqlite" else rows_postgres
    comments = rows(target, COMMENTS)
    problems = []
    handbook = [c for d, c in comments if d == HANDBOOK]
    if handbook != [LONG_TEXT]:
        problems.append("the handbook's comments are %s" % [shown(c) for c in handbook])
    uploaded = [d for d, description in rows(target, DESCRIPTIONS) if description == TEXT]
    if len(uploaded) != 1:
        problems.append("%d documents have the description %r" % (len(uploaded), TEXT))
    elif [c for d, c in comments if d == uploaded[0]] != [TEXT]:
        problems.append("the uploaded draft's comments differ: %s" %
                        [shown(c) for d, c in comments if d == uploaded[0]])
    if problems:
        sys.exit("stored_texts: " + "; ".join(problems))
    print(uploaded[0])


if __name__ == "__main__":
    if len(sys.argv) != 3 or sys.argv[1] not in ("sqlite", "postgres"):
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2])
