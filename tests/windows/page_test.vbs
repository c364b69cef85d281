' What the document pages and the document test pages do with the two objects, through
' Windows Script Host: CreateObject by ProgID, properties, members late-bound, out values in
' the script's variables, and a member's error caught with On Error Resume Next.
'
'   cscript //nologo page_test.vbs FOLDER SORREL_DLL [CONSTR]
' FOLDER (with a trailing "\") holds the demo database demo.db, its language file ger.lng and
' an empty sub-folder docs\; SORREL_DLL is the server file registered for Sorrel.WebUtls.
' CONSTR, when given, is the connection string of the pages instead of demo.db's (a database
' server holding the demo rows).
' Any wrong answer ends the script with exit code 1 and a message naming it; the last line
' printed says that all checks passed. Stored in UTF-8; run as Windows-1252, as pages are.
Option Explicit

Const kAnna = "20150101000000001", kBen = "20150101000000002"
Const kHandbook = "20150201000000001", kHygienePlan = "20150201000000006"
Const kHandbookTest = "20150301000000001"

Dim root, sorrelDll, conStr, fso
root = WScript.Arguments(0)
sorrelDll = WScript.Arguments(1)
If WScript.Arguments.Count > 2 Then
  conStr = WScript.Arguments(2)
Else
  conStr = "Data Source=" & root & "demo.db"
End If
Set fso = CreateObject("Scripting.FileSystemObject")

Sub Fail(what)
  WScript.Echo "FAIL: " & what
  WScript.Quit 1
End Sub

' Same type and value (integers from the objects are Long: CLng(n) for a literal).
Sub Check(what, got, expected)
  If VarType(got) <> VarType(expected) Then
    Fail what & ": type " & TypeName(got) & ", expected " & TypeName(expected) & " (" & expected & ")"
  ElseIf VarType(got) > 1 Then
    If got <> expected Then Fail what & ": [" & got & "], expected [" & expected & "]"
  End If
End Sub

Function ReadFile(path)
  Dim stream
  Set stream = fso.OpenTextFile(path, 1)
  ReadFile = stream.ReadAll
  stream.Close
End Function

Function NewWebUtls(user, document)
  Dim w
  Set w = CreateObject("Sorrel.WebUtls")
  w.ConStr = conStr
  w.rhLngFile = root & "ger.lng"
  w.userid = user
  w.ip = "127.0.0.1"
  w.DocumentID = document
  Set NewWebUtls = w
End Function

' --- WebUtls: a new object, properties written and read, Info
Dim w, value
Set w = CreateObject("Sorrel.WebUtls")
Check "new ErrMsg", w.ErrMsg, ""
Check "new userid", w.userid, ""
Check "new ConStr", w.ConStr, ""
w.ConStr = conStr
w.UserID = kAnna          ' names without regard to case
w.DocumentID = kHandbook
w.ip = "127.0.0.1"
Check "ConStr", w.ConStr, conStr
Check "userid", w.userid, kAnna
Check "DocumentID", w.documentid, kHandbook
w.ErrMsg = 42
Check "ErrMsg keeps its type", w.ErrMsg, 42
Check "Info(1)", w.Info(1), sorrelDll
Check "Info(""1"")", w.Info("1"), sorrelDll
value = w.Info(2)
If Len(value) <> 8 Or Not IsNumeric(value) Then Fail "Info(2): [" & value & "]"
Check "Info(3)", w.Info(3), Empty

' --- the string cipher and a language text
Dim greeting, secret
greeting = "Grüße aus Köln, 3 €"
secret = w.EnryptString(greeting)
If Len(secret) < 2 * Len(greeting) Then Fail "EnryptString: [" & secret & "]"
Check "DecryptString", w.DecryptString(secret), greeting
w.rhLngFile = root & "ger.lng"
Check "rhLngFile (the file is there)", w.rhLngFile, Empty
Check "Lng", w.Lng("Lists", "PreApprover", "?"), "Zentraler Vorprüfer"
Check "Lng default", w.Lng("Lists", "NoSuchKey", "Vorgabe"), "Vorgabe"

' --- GetDoc: the handbook into docs\, its path enciphered
' The published version; the check-out below gets the draft, which has a second chapter.
Dim docs, path, publishedText, draftText
docs = root & "docs\"
publishedText = "Quality handbook" & vbCrLf & vbCrLf & "1. Scope" & vbCrLf & _
  "This handbook describes the quality system." & vbCrLf
draftText = publishedText & "2. Audits" & vbCrLf & "Audits take place twice a year." & vbCrLf
path = w.DecryptString(w.GetDoc(docs, ""))
Check "GetDoc path", path, docs & "Quality_handbook (" & kHandbook & ").txt"
Check "GetDoc content", ReadFile(path), publishedText

' --- check-out, edit, check-in, the new draft read back
Dim outError, folder, inError, edited, draft
outError = ""
path = w.DecryptString(w.checkout(conStr, docs, kHandbook, "", kAnna, "127.0.0.1", "", outError))
Check "checkout error", outError, ""
Check "checkout path", path, docs & "Quality_handbook[" & kHandbook & "].txt"
Check "checked-out content", ReadFile(path), draftText
edited = "Quality handbook" & vbCrLf & "Edited under Windows Script Host." & vbCrLf
With fso.CreateTextFile(path, True)
  .Write edited
  .Close
End With
folder = ""
inError = "untouched"
value = w.checkin(conStr, kHandbook, path, kAnna, folder, "127.0.0.1", "edited", inError)
Check "checkin error", inError, ""
draft = w.DecryptString(w.GetDraft(docs & "draft-", ""))
Check "draft content", ReadFile(draft), edited

' --- an approval step: Ben approves the hygiene plan as approver 1
Dim ben, statusNext, mailNext, captionNext
Set ben = NewWebUtls(kBen, kHygienePlan)
statusNext = "" : mailNext = "" : captionNext = ""
Check "getNextAction", ben.getNextAction(20, statusNext, mailNext, captionNext), CLng(21)
Check "getNextAction mail", mailNext, "Frieda.Hahn@example.com"
Check "docApprove", ben.docApprove(1, 0, 0, "Bitte prüfen"), CLng(1)
If InStr(ben.docFunctions, "Ben Koch") = 0 Then Fail "docFunctions lacks the approver"
Set ben = Nothing

' --- errors at the boundary, as a page catches them
On Error Resume Next
value = w.Info("one")
Check "error number", Err.Number, CLng(&H8000FFFF)
Check "error source", Err.Source, "Sorrel.WebUtls"
Check "error description", Err.Description, "Could not convert variant of type (String) into type (Double)"
Err.Clear
value = w.NoSuchMember
Check "unknown member", Err.Number, CLng(438)
Err.Clear
value = w.Info(1, 2)
Check "wrong argument count", Err.Number, CLng(450)
Err.Clear
value = w.docApprove("many", 0, 0, "")
Check "type mismatch", Err.Number, CLng(13)
Err.Clear
On Error GoTo 0
Set w = Nothing

' --- dm: Anna's handbook test run, page by page until the result page
Dim d, question, answer1, answer2, answer3, answerID, result, pages
Function NewDm(testID)
  Dim o
  Set o = CreateObject("UlxQuizbox.dm")
  o.ConStr = conStr
  o.IP = "127.0.0.1"
  o.UserID = kAnna
  o.DocumentID = kHandbook
  o.TestID17 = kHandbookTest
  o.TestID = testID
  Set NewDm = o
End Function

Set d = CreateObject("UlxQuizbox.dm")
Check "new SumFragen", d.SumFragen, CLng(-1)
Check "new TestPassed", d.TestPassed, "Nicht berechnet"
Check "new TestStart", d.TestStart, "30.12.99 00:00:00"
Set d = Nothing

pages = ""
Do
  Set d = NewDm(0)
  question = "" : answer1 = "" : answer2 = "" : answer3 = "" : answerID = 0
  result = d.TestPerform(question, answer1, answer2, answer3, answerID)
  If result = "OK" Then Exit Do
  If answerID = 0 Or Len(question) = 0 Then Fail "TestPerform gave no question"
  pages = pages & answerID & " "
  d.QuestionSave answerID, "ON2"
  Set d = Nothing
  If Len(pages) > 60 Then Fail "the run does not end: " & pages
Loop
Check "questions shown", pages, "4 5 6 7 8 9 10 "
Check "result page", question, "document-test-result.asp?docid=" & kHandbook & "&testid=1"
Check "AnswerID at the end", answerID, CLng(0)
Set d = NewDm(1)
Check "TestResult", d.TestResult, Empty
Check "SumFragen", d.SumFragen, CLng(10)
Check "SumKorrekt", d.SumKorrekt, CLng(3)
Check "TestPassed", d.TestPassed, "Nicht bestanden"
Check "TestFinished", d.TestFinished, CLng(1)
Set d = Nothing

' --- dm errors escape: no connection yet
Set d = CreateObject("UlxQuizbox.dm")
On Error Resume Next
d.TestResult
If Err.Number = 0 Then Fail "TestResult without ConStr did not fail"
Check "dm error source", Err.Source, "UlxQuizbox.dm"
If Len(Err.Description) = 0 Then Fail "dm error without description"
On Error GoTo 0
Set d = Nothing

WScript.Echo "page_test.vbs: all checks passed"
WScript.Quit 0
