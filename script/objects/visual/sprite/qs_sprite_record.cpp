// The Sprite's save record.
#include "script/objects/visual/sprite/qs_sprite.h"

TZKError VQSSprite::Save(TZKFileObject* file, VQSValueServices* context) {
    return VQSResource::Save(file, context);
}

TZKError VQSSprite::Load(TZKFileObject* file, VQSValueServices* context) {
    return VQSResource::Load(file, context);
}
