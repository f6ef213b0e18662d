// The children of a script Sprite fall into two kinds: script objects, which their script holders
// own, and the controls that a form page built, which belong to the tree.
#pragma once

class VSprite;
class VSpriteServer;

// The child is a script object (a Sprite or a class derived from it).
bool IsScriptSprite(const VSprite& child);
// Deletes every child that is not a script object; the script children stay.
void DeleteFormControls(VSpriteServer& server);
