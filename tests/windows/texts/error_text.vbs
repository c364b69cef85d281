' A database error with text beyond ASCII, as a page catches it: the server refuses a role
' named "Jürgen €" (given as the OLE DB string's User ID), and the description of the error
' must hold that name unchanged (it went out through SQLDriverConnectW and came back through
' SQLGetDiagRecW) and never the password.
'
'   cscript //nologo error_text.vbs DATA_SOURCE CATALOG
' Stored in UTF-8; run as Windows-1252, as pages are.
Option Explicit
Dim w, description
Set w = CreateObject("Sorrel.WebUtls")
w.ConStr = "Provider=SQLOLEDB.1;Data Source=" & WScript.Arguments(0) & ";Initial Catalog=" & _
  WScript.Arguments(1) & ";User ID=Jürgen €;Password=Geh€im-7"
w.userid = "20150101000000001"
w.DocumentID = "20150201000000001"
On Error Resume Next
w.GetDoc "C:\", ""
description = Err.Description
If Err.Number = 0 Then
  WScript.Echo "FAIL: GetDoc as an unknown role did not fail"
  WScript.Quit 1
End If
On Error GoTo 0
If InStr(description, "role ""Jürgen €""") = 0 Then
  WScript.Echo "FAIL: the error does not name the role unchanged: " & description
  WScript.Quit 1
End If
If InStr(description, "Geh€im-7") > 0 Then
  WScript.Echo "FAIL: the error shows the password"
  WScript.Quit 1
End If
WScript.Echo "error_text.vbs: the server's message came back unchanged"
WScript.Quit 0
