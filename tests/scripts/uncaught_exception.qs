; expected error: 処理されない例外が投げられました。
; A value thrown where no Try takes it ends the run; handlers that have closed do not count.

Function Inner()
  Try
    Integer ignored := 1
  Catch(Integer code)
    Return "the closed handler ran"
  EndTry
  Throw("nobody catches this", 1)
  Return "not reached"
EndFunc

Function main(Array args)
  Inner()
  Return "the run went on after an uncaught exception"
EndFunc
