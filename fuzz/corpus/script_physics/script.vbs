Option Explicit
'[ZAX] !texture = Wood
'<?xml version="1.0" encoding="utf-8"?>
'<document>
'</document>
Dim x

'</document>
