; InputFilter from a script without a Window: a key table read from an XML file and edited with
; InputEvent structures, the queue that stays off until a limit is set, the virtual joysticks and
; the cursor of an unbound filter, a filter kept in a save file, and wrong arguments.

DeclareType File
DeclareType InputFilter

Structure InputEvent
  Integer idType
  Integer iDevNum
  Integer iKeyNum
  String strCommand
EndStruct

Function Key(Integer device, Integer code, String command)
  InputEvent e
  e.idType := device
  e.iKeyNum := code
  e.strCommand := command
  Return e
EndFunc

; The command that the key (device 0) maps to, or "-" when none.
Function CommandOf(InputFilter filter, Integer code)
  Reference out := filter.GetFilter(Key(0, code, ""))
  If out.idType != 3
    Return "-"
  EndIf
  Return out.strCommand
EndFunc

Function WriteLines(String path, Array lines)
  File f
  f.Open(path, 5)
  For i := 0 To lines.GetLength() - 1
    f.WriteText(lines[i])
  Next
  f.Close()
EndFunc

; The message of the member call's failure.
Function Failure(InputFilter filter, Integer which)
  String message := "none"
  Try
    InputEvent e
    If which == 0
      filter.OpenFilter(0)
    ElseIf which == 1
      filter.GetInputEvent(5, 0)
    ElseIf which == 2
      filter.AddFilter(e, 7)
    ElseIf which == 3
      filter.FlushInputQueue()
    ElseIf which == 4
      filter.Jump()
    ElseIf which == 5
      filter := 5
    ElseIf which == 6
      filter := filter + filter
    ElseIf which == 7
      filter.GetStickPosition("x")
    EndIf
  Catch(Integer code, String text)
    message := text
  EndTry
  Return message
EndFunc

Function main(Array args)
  WriteLines("input_filter_keys.xml", {"<filter flags=\"normal\" joystick_count=\"2\">", "<key_assign><input device=\"keyboard\" key=\"ascii:Z\"/><output device=\"command\" command=\"決定\"/></key_assign>", "<key_assign><input device=\"keyboard\" key=\"code:27\"/><output device=\"command\" command=\"cancel\"/></key_assign>", "</filter>"})
  WriteLines("input_filter_other.xml", {"<settings/>"})

  InputFilter filter
  If filter.LoadInputFilter("input_filter_keys.xml") != 0
    Return "the key table loads"
  EndIf
  If CommandOf(filter, 90) != "決定" lor CommandOf(filter, 27) != "cancel" lor CommandOf(filter, 32) != "-"
    Return "keys map to their commands"
  EndIf
  If filter.LoadInputFilter("no such key table.xml") != 1 lor filter.LoadInputFilter("input_filter_other.xml") != 1
    Return "a missing file or one without a table gives 1"
  EndIf
  If CommandOf(filter, 90) != "決定"
    Return "a file that gives no table keeps the old one"
  EndIf

  ; Edited one assignment at a time; an input without one comes back as itself.
  If filter.AddFilter(Key(0, 32, ""), Key(3, 0, "jump")) != 0 lor CommandOf(filter, 32) != "jump"
    Return "AddFilter"
  EndIf
  filter.AddFilter(Key(0, 32, ""), Key(3, 0, "dash"))
  If CommandOf(filter, 32) != "dash"
    Return "AddFilter replaces the assignment of the same input"
  EndIf
  If filter.RemoveFilter(Key(0, 32, "")) != 0 lor CommandOf(filter, 32) != "-"
    Return "RemoveFilter"
  EndIf
  Reference same := filter.GetFilter(Key(1, 4, "x"))
  If same.GetType() != "InputEvent" lor same.idType != 1 lor same.iKeyNum != 4 lor same.strCommand != "x" lor same.iDevNum != 0
    Return "GetFilter of an input without assignment gives the input"
  EndIf

  ; No queue before a limit is set: nothing is ever stored.
  InputEvent got
  got.iKeyNum := 77
  If filter.GetInputEvent(got, 0) != 4 lor got.iKeyNum != 77
    Return "an empty queue gives 4 and leaves the structure alone"
  EndIf
  If filter.FlushInputQueue(-3) != 0 lor filter.GetInputEvent(got, 10) != 4
    Return "a negative limit"
  EndIf

  ; The virtual joysticks of an unbound filter.
  If filter.IsJoyButtonPushing(40) != 0 lor filter.GetJoyButtonPushed(40) != 0 lor filter.GetJoyButtonPushed(4, 9) != 0
    Return "keys outside the rows"
  EndIf
  If filter.FlushJoyButtonPushed(0, 40) != 1 lor filter.FlushJoyButtonPushed() != 1 lor filter.GetCapturedJoyStick() != 0
    Return "FlushJoyButtonPushed and the captured joysticks"
  EndIf
  InputEvent stick
  If filter.GetStickPosition(stick) != 0 lor stick["x"] != 0.0 lor stick["y"] != 0.0 lor stick["z"] != 0.0
    Return "the stick of an unbound filter rests"
  EndIf
  Reference cursor := filter.GetCursorPos()
  If cursor.GetType() != "Point" lor filter.MoveCursorPos(cursor.x, cursor.y) != 0
    Return "the cursor of an unbound filter"
  EndIf
  If filter.CloseFilter() != 0 lor filter.DeleteInputFilter() != 0 lor CommandOf(filter, 90) != "-"
    Return "DeleteInputFilter empties the table"
  EndIf

  ; A copy, and a filter kept in a save file.
  filter.LoadInputFilter("input_filter_keys.xml")
  InputFilter copy := filter
  If CommandOf(copy, 27) != "cancel"
    Return "assignment copies the table"
  EndIf
  File save
  save.CreateMemoryFile()
  save.SaveObject(filter, "input")
  save.Seek(0)
  String heading
  save.LoadContextTitle(heading)
  InputFilter loaded
  If save.LoadObject(loaded) != 0 lor CommandOf(loaded, 90) != "決定"
    Return "a filter kept in a save file"
  EndIf

  If Failure(filter, 0) != "InputFilter::OpenFilter の呼び出し\nWindow オブジェクトが見つかりません。"
    Return "OpenFilter without a Window"
  EndIf
  If Failure(filter, 1) != "InputFilter::GetInputEvent の呼び出し\n引数に構造体への参照が指定されていません。"
    Return "GetInputEvent needs a structure"
  EndIf
  If Failure(filter, 2) != "InputFilter::AddFilter の呼び出し\n引数に構造体への参照が指定されていません。"
    Return "AddFilter needs two structures"
  EndIf
  If Failure(filter, 3) != "InputFilter::FlushInputQueue の呼び出し\n関数の引数の数が一致しません。"
    Return "FlushInputQueue needs its limit"
  EndIf
  If Failure(filter, 4) != "InputFilter::Jump 関数が見つかりません。"
    Return "an unknown member"
  EndIf
  If Failure(filter, 5) != "InputFilter へ代入するオブジェクトが存在しません。"
    Return "only an InputFilter is assigned"
  EndIf
  If Failure(filter, 6) != "InputFilter への二項演算子は定義されていません。"
    Return "no binary operator"
  EndIf
  If Failure(filter, 7) != "InputFilter::GetStickPosition の呼び出し\n引数に構造体への参照が指定されていません。"
    Return "GetStickPosition needs a structure"
  EndIf
  Return 0
EndFunc
