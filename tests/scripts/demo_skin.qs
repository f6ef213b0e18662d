; The demo's skin and chime as the demo makes them in memory: the archive opens with the button's
; two pictures, and the chime loads as a sound of 0.2 s that plays.

Include "../../examples/demo_assets.qs"

DeclareType Resource
DeclareType ResourceManager

Function main(Array args)
  File archive
  MakeSkinArchive(archive)
  ResourceManager skin
  If skin.LoadResource(archive) != 0
    Return "the demo's skin opens"
  EndIf
  For id | {"up", "down"}[i]
    Reference picture := skin[id].GetInfo()
    If picture["nImageWidth"] != BUTTON_WIDTH lor picture["nImageHeight"] != BUTTON_HEIGHT
      Return "the button's picture " + id + " has the button's size"
    EndIf
  Next
  File wave
  MakeChime(wave)
  Resource chime
  If chime.LoadSound(wave) != 0
    Return "the chime loads"
  EndIf
  Reference sound := chime.GetInfo()
  If sound.GetType() != "SoundInfo" lor sound["nSamplesPerSec"] != CHIME_RATE \
      lor sound["nSampleCount"] != CHIME_SAMPLES
    Return "the chime is a sound of 0.2 s"
  EndIf
  If chime.Play() != 0
    Return "the chime plays"
  EndIf
  Return 0
EndFunc
