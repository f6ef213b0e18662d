// What building a form page needs of the script Sprite it is built on. The Sprite gives it through
// GetInterface(kFormSpriteInterface) as the address of its VQSFormSprite part; a script object that answers
// the type "Sprite" without it cannot take a form.
#pragma once

#include "foundation/text/wide_string.h"

class VQSResourceManager;
class VSpriteInterface;

inline constexpr char16_t kFormSpriteInterface[] = u"VQSFormSprite";

class VQSFormSprite {
public:
    // Lets go of the image or animation the sprite shows, so the form's background replaces it.
    virtual void ReleaseResource() = 0;
    // The engine sprite that the form's window and controls are built on.
    virtual VSpriteInterface* GetFormInterface() = 0;
    // Remembers the form and the manager that built it, so that the sprite rebuilds the form
    // after a load.
    virtual void SetFormPage(const VWideString& formId, VQSResourceManager* manager) = 0;
    // Destroys the sprite's entries for named controls: they named the controls of the old form.
    virtual void ClearNamedControls() = 0;

protected:
    ~VQSFormSprite() = default;
};
