// What a script object that shows a picture gives to the classes below it that cannot know its
// class (the File's save-file thumbnail): the engine image it shows. It is asked for through
// GetInterface(kShownImageInterface) and answers the address of its VQSShownImage part.
#pragma once

struct ImageBuffer;

inline constexpr char16_t kShownImageInterface[] = u"VQSShownImage";

class VQSShownImage {
public:
    // The image held by the object's own image part, or null.
    virtual ImageBuffer* GetShownImage() = 0;

protected:
    ~VQSShownImage() = default;
};
