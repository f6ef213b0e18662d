; Searching a String for an empty text, and cutting a text into the tokens of the script's own
; syntax.

; The tokens of the text, joined by "|".
Function Tokens(String text)
  Array pieces
  text.Separate(pieces)
  String joined
  For piece | pieces[i]
    If i > 0
      joined := joined + "|"
    EndIf
    joined := joined + piece
  Next
  Return joined
EndFunc

Function main(Array args)
  String text := "abcb"

  ; An empty search text is found at the start, however it was made.
  If text.Find("") != 0 lor text.Find("", 1) != 1 lor text.Find("", 3) != 3
    Return "Find of the empty literal"
  EndIf
  String cut := text.Left(0)
  If text.Find(cut, 2) != 2 lor text.Find(text.Left(0), 1) != 1 lor text.Find(text.Middle(4), 2) != 2
    Return "Find of an empty text made by Left or Middle"
  EndIf
  String fresh
  If text.Find(fresh, 1) != 1
    Return "Find of a String never given a text"
  EndIf
  If text.Find("", 4) != -1 lor text.Find("b", 2) != 3 lor text.Find("b", 10) != -1
    Return "Find from the end, and of a text"
  EndIf

  ; Comparison operators are single tokens, as in the script's source; "<" before anything
  ; but "=" stands alone.
  If Tokens("a<=b") != "a|<=|b"
    Return "<= is one token"
  EndIf
  If Tokens("  x >= 10 ") != "x|>=|10"
    Return ">= is one token"
  EndIf
  If Tokens("a<-1") != "a|<|-|1" lor Tokens("a<>b") != "a|<|>|b"
    Return "< and > alone"
  EndIf
  If Tokens("f(x, 'q')") != "f|(|x|,|'|q|'|)" lor Tokens("") != ""
    Return "symbols, and the empty text"
  EndIf
  ; An empty separator tokenizes too; the pieces follow those the array holds.
  Array pieces := {"first"}
  text := "p>=q"
  text.Separate(pieces, "")
  If pieces.GetLength() != 4 lor pieces[0] != "first" lor pieces[2] != ">="
    Return "Separate with an empty separator"
  EndIf
  Return 0
EndFunc
