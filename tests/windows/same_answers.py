#!/usr/bin/env python3
"""The same requests through `sorrel-host invoke` on Linux and through the DLLs on Windows.

A request of tests/windows/requests/*.json is in the host protocol, with placeholders:
%ROOT% (the folder of the demo database, with a trailing separator), %SEP% (the path
separator), %CONSTR% (the connection string: SAME_ANSWERS_CONSTR from the environment, else
demo.db in ROOT), and %TEXT% and %LONGTEXT% (the texts of the round trip below). Members
are named by name: a script calls them so.

  same_answers.py vbs REQUEST ROOT RESULT_FILE VBS_FILE
      writes VBS_FILE (Windows-1252, as script hosts read it): a VBScript that makes the
      request's calls on the object from CreateObject and writes one line per result into
      RESULT_FILE (UTF-16): label, kind, value, tab-separated; texts beyond Windows-1252 in
      a UTF-16 file beside it (VBS_FILE with ".texts" for ".vbs")
  same_answers.py linux REQUEST ROOT HOST
      runs the request through HOST invoke and prints its canonical lines
  same_answers.py windows RESULT_FILE ROOT
      prints the canonical lines of the VBScript's result file

Canonical lines: one per result and per argument after a call, "label kind value", with
what must differ made alike: the folder (and Windows' "\\" after it) becomes "<root>/",
enciphered texts that hold a path are shown deciphered, the connection string becomes
<constr>, and date-times become <time>.
"""
import json
import os
import re
import subprocess
import sys

MULTIPLIER, ADDEND, KEY = 52845, 22719, 0x5A3C

# Texts that the ANSI code page cannot hold, one beyond the Basic Multilingual Plane, and one
# of 70 000 characters (beyond every driver's buffer: it goes in pieces).
TEXT = "Gr\u00fc\u00dfe aus K\u00f6ln: 5 \u20ac \U0001F600 \u2014 \u00c4rger"
LONG_TEXT = "Gr\u00fc\u00dfe \u20ac \U0001F600 \u00d6l. " * 5000


def connection_string():
    return os.environ.get("SAME_ANSWERS_CONSTR", "Data Source=%ROOT%demo.db")


def request_text(request_file, root):
    sep = "\\" if "\\" in root else "/"
    with open(request_file, encoding="utf-8") as f:
        text = f.read()
    for name, value in (("%CONSTR%", connection_string()), ("%TEXT%", TEXT), ("%LONGTEXT%", LONG_TEXT)):
        text = text.replace(name, json.dumps(value)[1:-1])
    return text.replace("%ROOT%", json.dumps(root)[1:-1]).replace("%SEP%", json.dumps(sep)[1:-1])


# --- VBScript generation -------------------------------------------------------------------

def repeated_unit(text):
    """The short piece that text repeats, for a long text made of one; else None."""
    if len(text) < 1000:
        return None
    for size in range(1, 100):
        if len(text) % size == 0 and text[:size] * (len(text) // size) == text:
            return text[:size]
    return None


# Texts that the script file's 8-bit code page cannot hold: they go into a UTF-16 file beside
# the script (its name with ".texts"), one a line, which the script reads into Texts() first.
# (wine's script host has no ChrW.)
side_texts = []


def vbs_text(text):
    # A literal where the pages' 8-bit code page holds the text; a long repeating text as
    # Repeat(piece, count).
    unit = repeated_unit(text)
    if unit is not None:
        return "Repeat(%s, %d)" % (vbs_text(unit), len(text) // len(unit))
    try:
        text.encode("cp1252")
        return '"' + text.replace('"', '""') + '"'
    except UnicodeEncodeError:
        side_texts.append(text)
        return "Texts(%d)" % (len(side_texts) - 1)


def vbs_value(value):
    if isinstance(value, bool):
        return "True" if value else "False"
    if value is None:
        return "Null"
    if isinstance(value, int):
        return "CLng(%d)" % value
    if isinstance(value, float):
        return "CDbl(%r)" % value
    if isinstance(value, str):
        return vbs_text(value)
    if isinstance(value, dict) and value.get("empty"):
        return "Empty"
    raise ValueError("no VBScript form for %r" % (value,))


VBS_HEAD = r'''Option Explicit
Dim out, o, r, a(15)
Set out = CreateObject("Scripting.FileSystemObject").CreateTextFile(%s, True, True)

Function Repeat(s, n)
  ' By doubling: wine's script host has no Join.
  Dim piece, k
  Repeat = "" : piece = s : k = n
  Do While k > 0
    If k Mod 2 = 1 Then Repeat = Repeat & piece
    piece = piece & piece
    k = k \ 2
  Loop
End Function

Function JsonText(s)
  JsonText = """" & Replace(Replace(Replace(Replace(Replace(s, "\", "\\"), """", "\"""), _
    vbCr, "\r"), vbLf, "\n"), vbTab, "\t") & """"
End Function

Sub Emit(label, v)
  Select Case VarType(v)
    Case 0: out.WriteLine label & vbTab & "empty" & vbTab
    Case 1: out.WriteLine label & vbTab & "null" & vbTab & "null"
    Case 2, 3, 16, 17: out.WriteLine label & vbTab & "int" & vbTab & CStr(v)
    Case 5: out.WriteLine label & vbTab & "double" & vbTab & Replace(CStr(v), ",", ".")
    Case 11: out.WriteLine label & vbTab & "bool" & vbTab & LCase(CStr(v))
    Case 7: out.WriteLine label & vbTab & "date" & vbTab & JsonText(Year(v) & "-" & Right("0" & Month(v), 2) & "-" & Right("0" & Day(v), 2))
    Case Else: out.WriteLine label & vbTab & "text" & vbTab & JsonText(CStr(v))
  End Select
End Sub

Function Failed(stepIndex)
  Failed = Err.Number <> 0
  If Failed Then
    out.WriteLine "error" & vbTab & "error" & vbTab & JsonText("0x" & Right("0000000" & Hex(Err.Number), 8) & _
      " " & Err.Source & " " & Err.Description & " (step " & stepIndex & ")")
  End If
End Function

On Error Resume Next
'''


TEXTS_HEAD = r'''Dim Texts(%d), textFile, textIndex
Set textFile = CreateObject("Scripting.FileSystemObject").OpenTextFile( _
  Left(WScript.ScriptFullName, Len(WScript.ScriptFullName) - 4) & ".texts", 1, False, -1)
For textIndex = 0 To %d
  Texts(textIndex) = textFile.ReadLine
Next
textFile.Close
'''


def vbs_script(request, result_file):
    """The script, and the texts of its side file (none: no file needed)."""
    side_texts.clear()
    lines = [VBS_HEAD % vbs_text(result_file)]
    lines.append("Set o = CreateObject(%s)" % vbs_text(request["progid"]))
    lines.append("Do")
    for i, step in enumerate(request["steps"]):
        if "put" in step:
            lines.append("  o.%s = %s" % (step["put"], vbs_value(step.get("value", {"empty": True}))))
            lines.append('  If Failed(%d) Then Exit Do' % i)
            lines.append('  out.WriteLine "step %d" & vbTab & "put" & vbTab' % i)
        elif "get" in step:
            lines.append("  r = o.%s" % step["get"])
            lines.append('  If Failed(%d) Then Exit Do' % i)
            lines.append('  Emit "step %d", r' % i)
        else:
            args = step.get("args", [])
            for j, arg in enumerate(args):
                lines.append("  a(%d) = %s" % (j, vbs_value(arg)))
            lines.append("  r = o.%s(%s)" % (step["call"], ", ".join("a(%d)" % j for j in range(len(args)))))
            lines.append('  If Failed(%d) Then Exit Do' % i)
            lines.append('  Emit "step %d", r' % i)
            for j in range(len(args)):
                lines.append('  Emit "step %d arg %d", a(%d)' % (i, j, j))
    lines.append("Loop While False")
    lines.append("out.Close")
    if side_texts:
        lines.insert(1, TEXTS_HEAD % (len(side_texts) - 1, len(side_texts) - 1))
    return "\n".join(lines) + "\n", list(side_texts)


# --- canonical form ------------------------------------------------------------------------

def decipher(text):
    if len(text) < 2 or len(text) % 2 or not re.fullmatch(r"[0-9A-F]+", text):
        return None
    key, plain = KEY, bytearray()
    for i in range(0, len(text), 2):
        cipher = int(text[i:i + 2], 16)
        plain.append(cipher ^ (key >> 8))
        key = ((cipher + key) * MULTIPLIER + ADDEND) & 0xFFFF
    return plain.decode("utf-8", errors="replace")


def normalise(text, root):
    constr = connection_string().replace("%ROOT%", root)
    if constr and constr in text:
        text = text.replace(constr, "<constr>")
    plain = decipher(text)
    if plain is not None and root.lower() in plain.lower():
        return "cipher(" + normalise(plain, root) + ")"
    at = text.lower().find(root.lower())
    if at >= 0:
        text = text[:at] + "<root>/" + text[at + len(root):]
        if "\\" in root:
            text = text.replace("\\", "/")
    text = re.sub(r"\d{4}-\d\d-\d\d[ T]\d\d:\d\d:\d\d(\.\d+)?", "<time>", text)
    return re.sub(r"\d\d\.\d\d\.\d{2,4}( \d\d:\d\d(:\d\d)?)?", "<time>", text)


def canonical(label, kind, value, root):
    if kind == "text" or kind == "error":
        value = json.dumps(normalise(value, root), ensure_ascii=False)
    elif kind == "double":
        value = repr(float(value))
    elif kind in ("empty", "put"):
        value = ""
    else:
        value = str(value).lower() if kind == "bool" else str(value)
    return "%s %s %s" % (label, kind, value)


def linux_lines(request_file, root, host):
    body = request_text(request_file, root)
    run = subprocess.run([host, "invoke"], input=body.encode(), capture_output=True)
    response = json.loads(run.stdout)
    if "results" not in response:
        sys.exit("%s: not run: %s" % (request_file, response))
    steps = json.loads(body)["steps"]
    lines = []
    for i, result in enumerate(response["results"]):
        if "put" in steps[i]:
            lines.append(canonical("step %d" % i, "put", "", root))
            continue
        lines.append(canonical("step %d" % i, result["vt"], result.get("value"), root))
        for j, arg in enumerate(result.get("args", [])):
            lines.append(canonical("step %d arg %d" % (i, j), arg["vt"], arg.get("value"), root))
    if "error" in response:
        e = response["error"]
        text = "%s %s %s (step %d)" % (e["hresult"], e["source"], e["description"], e["step"])
        lines.append(canonical("error", "error", text, root))
    return lines


def windows_lines(result_file, root):
    lines = []
    with open(result_file, encoding="utf-16") as f:
        for line in f.read().splitlines():
            label, kind, value = line.split("\t", 2)
            if kind in ("text", "error"):
                value = json.loads(value)
            lines.append(canonical(label, kind, value, root))
    return lines


def main(argv):
    command = argv[1]
    if command == "vbs":
        request = json.loads(request_text(argv[2], argv[3]))
        script, texts = vbs_script(request, argv[4])
        with open(argv[5], "w", encoding="cp1252", newline="\r\n") as f:
            f.write(script)
        if texts:
            with open(argv[5][:-4] + ".texts", "w", encoding="utf-16", newline="\r\n") as f:
                f.write("\n".join(texts) + "\n")
    elif command == "linux":
        print("\n".join(linux_lines(argv[2], argv[3], argv[4])))
    elif command == "windows":
        print("\n".join(windows_lines(argv[2], argv[3])))
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv)
