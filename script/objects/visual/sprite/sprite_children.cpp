/*
 * Sorts a sprite's children by class and deletes those that are not script objects.
 */
#include "script/objects/visual/sprite/sprite_children.h"

#include "sprite/server/sprite_server.h"

bool IsScriptSprite(const VSprite& child) {
    return child.IsKindOf("VQSObject");
}

void DeleteFormControls(VSpriteServer& server) {
    // Deleting from the end leaves the lower indices unshifted.
    for (std::int32_t i = server.GetSpriteCount(); i-- > 0;) {
        VSprite* child = server.GetSpriteAt(i);
        if (!IsScriptSprite(*child)) server.DeleteSprite(child);
    }
}
