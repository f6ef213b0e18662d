// The native interface "VQS_SPRITE_INTERFACE".
#include "script/objects/visual/sprite/qs_sprite.h"

void* VQSSprite::GetInterface(const char16_t* name) {
    return VQSResource::GetInterface(name);
}
