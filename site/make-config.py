#!/usr/bin/env python3
"""Writes the demo site's config.js for a demo database.

    site/make-config.py DATABASE DOCUMENT_FOLDER OUT_FILE [CONSTR]

The pages reach the objects only through /invoke; what they need to know beforehand (the
connection string, the document folder the server may write, the acting user, the
documents to list and the test to take) comes from here, read from the demo database.
DATABASE is the file of the embedded database, or a PostgreSQL URI (postgresql://...) read
with psql; CONSTR is then the connection string the pages send.
"""
import json
import os
import sqlite3
import subprocess
import sys


def rows_of(database, sql):
    if database.startswith("postgresql:"):
        out = subprocess.run(["psql", database, "-AtX", "-F", "\t", "-c", sql],
                             check=True, capture_output=True, text=True).stdout
        return [tuple(line.split("\t")) for line in out.splitlines()]
    with sqlite3.connect(database) as db:
        return list(db.execute(sql))


def main():
    database, doc_folder, out_file = sys.argv[1:4]
    if not database.startswith("postgresql:"):
        database = os.path.abspath(database)
    constr = sys.argv[4] if len(sys.argv) > 4 else "Data Source=" + database
    doc_folder = os.path.abspath(doc_folder) + "/"
    backups = dict(rows_of(database, "select DocumentID, min(EventID) from DocumentBackups group by DocumentID"))
    documents = [
        {"id": doc_id, "name": name, "historyEventId": backups.get(doc_id, "")}
        for doc_id, name in rows_of(database, "select DocumentID, Description from Documents order by DocumentID")
    ]
    test_id, test_document = rows_of(
        database, "select QuizboxID, DocumentID from DocumentTestList order by QuizboxID")[0]
    config = {
        "conStr": constr,
        "docFolder": doc_folder,
        "userId": "20150101000000001",
        "ip": "127.0.0.1",
        "documents": documents,
        "test": {"testId": test_id, "documentId": test_document},
    }
    with open(out_file, "w", encoding="utf-8") as out:
        out.write("window.SORREL_CONFIG = " + json.dumps(config, indent=2) + ";\n")


if __name__ == "__main__":
    main()
