#!/usr/bin/env python3
"""Writes the demo site's config.js for a demo database.

    site/make-config.py [--browser] DATABASE DOCUMENT_FOLDER OUT_FILE

The pages reach the objects through /invoke; what they need to know beforehand (the
connection string, the document folder the server may write, the folder of new documents
and the test to take) comes from here, read from the demo database. With --browser the
site runs behind an authenticating front server and serve names the user; without it, the
acting user and address are written here (a page server's mode, for loopback only).
"""
import json
import os
import sqlite3
import sys


def main():
    args = sys.argv[1:]
    browser = "--browser" in args
    database, doc_folder, out_file = [a for a in args if a != "--browser"][:3]
    database = os.path.abspath(database)
    doc_folder = os.path.abspath(doc_folder) + "/"
    with sqlite3.connect(database) as db:
        folder_id = db.execute("select FolderID from Documents order by DocumentID").fetchone()[0]
        test_id, test_document = db.execute(
            "select QuizboxID, DocumentID from DocumentTestList order by QuizboxID").fetchone()
    config = {
        "mode": "browser" if browser else "page-server",
        "conStr": "Data Source=" + database,
        "docFolder": doc_folder,
        "folderId": folder_id,
        "test": {"testId": test_id, "documentId": test_document},
    }
    if not browser:
        config.update({"userId": "20150101000000001", "ip": "127.0.0.1"})
    with open(out_file, "w", encoding="utf-8") as out:
        out.write("window.SORREL_CONFIG = " + json.dumps(config, indent=2) + ";\n")


if __name__ == "__main__":
    main()
