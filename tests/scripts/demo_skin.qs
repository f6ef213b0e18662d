; The demo's skin, spark and chime as the demo makes them in memory: the archive opens with the
; button's two pictures, the spark loads as a picture of its size, and the chime loads as a sound
; of 0.2 s that plays.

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
  File picture
  MakeSpark(picture)
  Resource spark
  If spark.LoadImage(picture) != 0
    Return "the spark loads"
  EndIf
  Reference sparkInfo := spark.GetInfo()
  If sparkInfo["nImageWidth"] != SPARK lor sparkInfo["nImageHeight"] != SPARK
    Return "the spark has its size"
  EndIf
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
