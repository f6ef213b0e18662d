/*
 * Casts objects by class name through TZKDynamicCast, needing only forward declarations of the
 * targets.
 */
#include "foundation/object/class_casts.h"

JVKOPArchive* JVKOPArchiveCast(TZKObject* object) {
    return TZKDynamicCast<JVKOPArchive>(object, "JVKOPArchive");
}

VQSSprite* VQSSpriteCast(TZKObject* object) {
    return TZKDynamicCast<VQSSprite>(object, "VQSSprite");
}
