; expected error: 関数呼び出しの入れ子が深すぎて、実行スタックが足りません。
; An operator whose function uses the operator again recurses through native code, which takes
; machine stack at every level: the call that would leave too little of it fails before the
; program faults, and the failure ends the run.

Structure Deep
  Integer n
EndStruct

Function Deep::@Operate(Integer code, Reference other)
  Deep inner
  inner.n := this.n + 1
  inner += other
  Return 0
EndFunc

Function main(Array args)
  Deep a
  Deep b
  a += b
  Return "the recursion ended"
EndFunc
