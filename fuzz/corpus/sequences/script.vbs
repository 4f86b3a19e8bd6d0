Option Explicit
'============= ZAX::AnimSeq - begin ===========
'=============  ZAX::AnimSeq - seq  ===========
'!	30	-20	10	1.5	1.5	1.5	0	0	20	500
'!	-40.5	60	5	0.8	0.9	1.25	5	-10	15	700
'=============  ZAX::AnimSeq - seq  ===========
'=============  ZAX::AnimSeq - seq  ===========
'!	0	0	0	1	1	1	360	0	0	1000
'=============  ZAX::AnimSeq - end  ===========
Sub Table1_Init
End Sub
