// The script objects a Sprite holds across a save and load.
#include "script/objects/visual/sprite/qs_sprite.h"

std::int32_t VQSSprite::LinkElements() {
    return VQSResource::LinkElements();
}

void VQSSprite::ReleaseReference(VQSValueServices* context) {
    VQSResource::ReleaseReference(context);
}

TZKError VQSSprite::CommitAllReference(VQSValueServices* context) {
    return VQSResource::CommitAllReference(context);
}
