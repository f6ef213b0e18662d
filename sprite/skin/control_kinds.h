// The kinds of control that a form element can ask for, by the element's tag: each row names the
// tag and the builder that parses the control's style (when it has one) and calls its creator.
#pragma once
#include <memory>

#include "foundation/description/description.h"
#include "sprite/interface/sprite_interface.h"

class VFormResourceManager;

using VControlBuilder = std::unique_ptr<VSpriteInterface> (*)(VFormResourceManager& skin,
                                                              VSpriteInterface* parent,
                                                              const VDescription& element);

struct VControlKind {
    const char16_t* tag;
    VControlBuilder build;
};

// The kind of the tag (compared exactly), or null for a tag that asks for no control.
const VControlKind* FindControlKind(const VWideString& tag);
