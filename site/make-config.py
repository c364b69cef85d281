#!/usr/bin/env python3
"""Writes the demo site's config.js for a demo database.

    site/make-config.py DATABASE DOCUMENT_FOLDER OUT_FILE

The pages reach the objects only through /invoke; what they need to know beforehand (the
connection string, the document folder the server may write, the acting user, the
documents to list and the test to take) comes from here, read from the demo database.
"""
import json
import os
import sqlite3
import sys


def main():
    database, doc_folder, out_file = sys.argv[1:4]
    database = os.path.abspath(database)
    doc_folder = os.path.abspath(doc_folder) + "/"
    with sqlite3.connect(database) as db:
        backups = dict(db.execute("select DocumentID, min(EventID) from DocumentBackups group by DocumentID"))
        documents = [
            {"id": doc_id, "name": name, "historyEventId": backups.get(doc_id, "")}
            for doc_id, name in db.execute("select DocumentID, Description from Documents order by DocumentID")
        ]
        test_id, test_document = db.execute(
            "select QuizboxID, DocumentID from DocumentTestList order by QuizboxID").fetchone()
    config = {
        "conStr": "Data Source=" + database,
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
