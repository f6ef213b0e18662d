// The form resource manager: a skin archive's "system.inf" description with the images and
// sounds it declares, its styles and its forms ("window" and "page" elements) kept by id, and the
// builder of a form's controls on a sprite interface. Everything read from the archive is outside
// input: problems go to OnError and loading or building goes on with the next item or control.
//
// The manager owns its resources; controls that show a resource (an image control, a form's
// background) borrow it, so a manager outlives the forms it built.
#pragma once
#include <cstdint>
#include <memory>

#include "codec/archive/jvkop_archive.h"
#include "foundation/core/error.h"
#include "foundation/description/description.h"
#include "foundation/text/named_array.h"
#include "graphics/animation/vzr_animation.h"
#include "sprite/interface/sprite_interface.h"
#include "sprite/style/style_context.h"
#include "sprite/style/style_records.h"

// Nested "object" forms deeper than this are refused.
constexpr std::int32_t kMaxFormNesting = 16;
// The most forms nested under one "object" of a form at the top: forms that name each other
// more than once would otherwise multiply at every level.
constexpr std::int32_t kMaxNestedForms = 256;

class VFormResourceManager : public TZKObject, public VStyleContext {
    TZK_DECLARE_CLASS(VFormResourceManager, TZKObject)
public:
    VFormResourceManager() = default;
    ~VFormResourceManager() override;

    // Deletes every resource, style and form; the depth goes back to 0.
    virtual void DeleteContents();
    // The base ignores the message (system text).
    void OnError(const char* message) override;
    // Reads the skin archive into the description (the caller's), loads its resources and styles
    // beside those already held and replaces the forms: null, or one of the kSkin… texts that
    // end loading.
    virtual TZKError LoadResource(TZKFileObject* file, VDescription* description);
    // Each child of the "resource" element through LoadResourceItem: 0.
    virtual std::int32_t LoadResources(const VDescription& element, JVKOPArchive& archive);
    // One "image" or "sound" element: 0, or 1 when it was reported or is of another tag.
    virtual std::int32_t LoadResourceItem(const VDescription& element, JVKOPArchive& archive);
    // Keeps the object under the id, before any object of the same id: 0.
    virtual std::int32_t AddResource(const VWideString& id, std::unique_ptr<TZKObject> object);
    // Each child of the "declare_style" element through DeclareStyle: 0.
    virtual std::int32_t DeclareStyles(const VDescription& element);
    // Keeps a copy of the style element under its id: 0.
    virtual std::int32_t DeclareStyle(const VDescription& element);

    // Makes the form's id, image, background and position from the page element: 0, or 1 when
    // its background names no image.
    virtual std::int32_t CreateFormPage(VSpriteInterface* form, const VDescription& page);
    // CreateControl for each child of the page element: 0.
    virtual std::int32_t CreateControls(VSpriteInterface* form, const VDescription& page);
    // Creates the control the element asks for and adds it to the parent, placed and visible: 0,
    // or 1 when no control was made.
    virtual std::int32_t CreateControl(VSpriteInterface* parent, const VDescription& element);
    // The control of the element's kind, configured by its "command" child; null when none.
    virtual std::unique_ptr<VSpriteInterface> CreateControlOfType(VSpriteInterface* parent,
                                                                  const VDescription& element);

    // The creators: a new control without a parent, or null. Those of styled controls take the
    // style record parsed from the style the element names, which they may adjust.
    virtual std::unique_ptr<VSpriteInterface> CreateImage(VSpriteInterface* parent,
                                                          const VDescription& element);
    virtual std::unique_ptr<VSpriteInterface> CreateStaticFrame(VSpriteInterface* parent,
                                                                const VDescription& element,
                                                                FrameImages& style);
    virtual std::unique_ptr<VSpriteInterface> CreateStaticText(VSpriteInterface* parent,
                                                               const VDescription& element,
                                                               StaticTextStyle& style);
    virtual std::unique_ptr<VSpriteInterface> CreateProgressBar(VSpriteInterface* parent,
                                                                const VDescription& element,
                                                                ProgressBarStyle& style);
    virtual std::unique_ptr<VSpriteInterface> CreateButton(VSpriteInterface* parent,
                                                           const VDescription& element, ButtonStyle& style);
    virtual std::unique_ptr<VSpriteInterface> CreateScrollBar(VSpriteInterface* parent,
                                                              const VDescription& element,
                                                              ScrollBarStyle& style);
    virtual std::unique_ptr<VSpriteInterface> CreateEditText(VSpriteInterface* parent,
                                                             const VDescription& element,
                                                             EditTextStyle& style);
    virtual std::unique_ptr<VSpriteInterface> CreateListView(VSpriteInterface* parent,
                                                             const VDescription& element,
                                                             ListViewStyle& style);
    virtual std::unique_ptr<VSpriteInterface> CreateComboList(VSpriteInterface* parent,
                                                              const VDescription& element,
                                                              ComboListStyle& style);
    virtual std::unique_ptr<VSpriteInterface> CreateObject(VSpriteInterface* parent,
                                                           const VDescription& element);

    TZKObject* FindResource(const VWideString& id) const;
    const VDescription* FindStyle(const VWideString& id) const override;
    // The declared style that a control element's "style" attribute names; a style that is not
    // declared is reported with the element's tag.
    const VDescription* FindControlStyle(const VDescription& element);
    // Keeps copies of the skin's "window" and "page" elements; a later one replaces an earlier
    // one of the same id.
    void RegisterPages(const VDescription& skin);
    const VDescription* FindPage(const VWideString& id) const;
    // The animation that an image reference names, and its rectangle when it has one; null when
    // the reference names no image.
    VZRAnimation* ParseImageSpec(const VWideString& reference, bool* hasRect, ImageArea* rect) const;
    const ImageBufferInfo* GetImageResource(const VWideString& reference, ImageBufferInfo* holder) override;
    bool IsTrueTypeFace(const char* face) const override;

    std::int32_t GetResourceCount() const { return resources_.GetCount(); }
    TZKObject* GetResourceAt(std::int32_t index) const { return resources_.GetValueAt(index); }
    std::int32_t GetStyleCount() const { return styles_.GetCount(); }
    std::int32_t GetPageCount() const { return pages_.GetCount(); }
    std::int32_t GetNestingDepth() const { return nestingDepth_; }

private:
    std::int32_t LoadImageItem(const VDescription& element, JVKOPArchive& archive);
    std::int32_t LoadSoundItem(const VDescription& element, JVKOPArchive& archive);

    VNamedArray<TZKObject> resources_;
    VNamedArray<VDescription> styles_;
    VNamedArray<VDescription> pages_;
    std::int32_t nestingDepth_ = 0;  // nested "object" forms being built
    std::int32_t nestedForms_ = 0;   // made under the outermost "object" being built
};
