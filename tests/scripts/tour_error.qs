; expected error: 処理されない例外が投げられました。
; The tour's error: a value thrown where no Try catches it ends the run.

Variable Integer orders := 2

Function PriceOf(String item)
  If item == "tea"
    Return 400
  EndIf
  Throw("no price for " + item)
EndFunc

Function main(Array args)
  Integer total := PriceOf("tea")
  total += PriceOf("cake")
  Return String(total * orders)
EndFunc
