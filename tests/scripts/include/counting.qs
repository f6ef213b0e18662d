; Included by declarations.qs: a global, a constant and a function that uses both.

Constant kStartValue := 100
Variable Integer includedTotal := kStartValue

Function AddToIncluded(Integer amount)
  includedTotal += amount
  Return includedTotal
EndFunc
