; A little shop that totals a basket. It shows functions, structures with
; member functions, loops and exceptions; main returns its report, which dravel prints.
;
;   dravel examples/shop.qs [item...]
;
; Each argument names an item to add to the basket (apple, bread, milk or tea).

Structure Item
  String name
  Integer price
  Integer count
EndStruct

Function Item::Total()
  Return this.price * this.count
EndFunc

; The line of the report for one item, its name padded to a column.
Function Item::Line()
  String line := "  " + this.name
  While line.GetLength() < 10
    line := line + " "
  EndWhile
  Return line + String(this.count) + " x " + String(this.price) + " = " + String(this.Total()) + "\n"
EndFunc

; The price list; an unknown name is an error that the caller handles.
Function PriceOf(String name)
  If name == "apple"
    Return 120
  ElseIf name == "bread"
    Return 250
  ElseIf name == "milk"
    Return 180
  ElseIf name == "tea"
    Return 400
  EndIf
  Throw("no such item: " + name)
EndFunc

; Adds one of the named item to the basket, or counts the one already there.
Function AddToBasket(Reference basket, String name)
  For item | basket[i]
    If item.name == name
      item.count += 1
      Return 0
    EndIf
  Next
  Item added
  added.name := name
  added.price := PriceOf(name)
  added.count := 1
  basket.Insert(basket.GetLength(), added)
  Return 1
EndFunc

; A discount of 5 % for every full 1000 spent, at most 20 %.
Function Discount(Integer total)
  Integer percent := 0
  For step := 1 To 4
    If total >= step * 1000
      percent := step * 5
    EndIf
  Next
  Return total * percent / 100
EndFunc

Function main(Array args)
  Array names := args
  If names.GetLength() == 0
    names := {"apple", "bread", "apple", "tea", "milk", "apple", "tea", "cake"}
  EndIf

  Array basket
  String report := "Qurello shop: a basket of " + String(names.GetLength()) + " items\n"
  For name | names[i]
    Try
      AddToBasket(basket, name)
    Catch(String message)
      report := report + "  skipped (" + message + ")\n"
    EndTry
  Next

  Integer total := 0
  For item | basket[i]
    report := report + item.Line()
    total += item.Total()
  Next
  Integer discount := Discount(total)
  report := report + "total " + String(total) + ", discount " + String(discount)
  Return report + ", to pay " + String(total - discount)
EndFunc
