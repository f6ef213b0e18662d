// Casts by class name for plug-in code, to classes of later subsystems: null for null or for an
// object of another class.
#pragma once
#include "foundation/object/object.h"

class JVKOPArchive;
class VQSSprite;

JVKOPArchive* JVKOPArchiveCast(TZKObject* object);
VQSSprite* VQSSpriteCast(TZKObject* object);
