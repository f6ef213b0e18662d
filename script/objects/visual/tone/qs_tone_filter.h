// The script class "ToneFilter": four 256-entry lookup tables, one per channel, and a few flags.
// Scripts fill the tables from a tone-filter file, from the built-in tone curves or as the blend
// of two filters; the sprite classes read the tables or let the filter process an image.
#pragma once
#include <cstdint>

#include "foundation/image/image_buffer.h"
#include "script/runtime/values/qs_object.h"

class TZKFileObject;
class VQSContext;

// Channel order of the tables, as they are saved and as pixels hold their bytes.
enum VQSToneChannel : std::int32_t {
    kToneBlue = 0,
    kToneGreen = 1,
    kToneRed = 2,
    kToneAlpha = 3,
    kToneChannels = 4,
};

class VQSToneFilter : public VQSObject {
    TZK_DECLARE_CLASS(VQSToneFilter, VQSObject)
public:
    static constexpr std::int32_t kMemberCount = 3;
    static constexpr std::uint32_t kZeroFirstEntry = 1;  // entry 0 of every table set to 0
    static constexpr std::uint32_t kPremultiply = 2;     // colours of an image with alpha times alpha
    static constexpr std::uint32_t kLumaForm = 4;        // tables work on luma and colour difference
    // The save record: the flags, then the four tables.
    static constexpr std::uint32_t kRecordSize = 4 + kToneChannels * 256;

    // Four identity tables, flags 0.
    VQSToneFilter();

    // --- value operations (qs_tone_filter_operations.cpp) ---
    const char16_t* GetTypeName() const override;
    VQSObject* Duplicate() override;
    TZKError Assign(VQSValueServices* context, VQSObject* source) override;
    TZKError UnaryOperate(VQSValueServices* context, std::int32_t code) override;
    TZKError BinaryOperate(VQSValueServices* context, std::int32_t code, VQSObject* right) override;
    TZKError Compare(VQSValueServices* context, std::int32_t* result, std::int32_t code,
                     VQSObject* right) override;
    TZKError GetMemberFunctionIndex(VQSValueServices* context, std::int32_t* number,
                                    const char16_t* name) override;
    TZKError CallMemberFunction(VQSValueServices* context, std::int32_t number,
                                VQSElementArray* arguments) override;
    TZKError Save(TZKFileObject* file, VQSValueServices* context) override;
    // Takes the record only when all of it is there; otherwise the filter stays as it was.
    TZKError Load(TZKFileObject* file, VQSValueServices* context) override;
    std::int32_t DumpObject(VStreamBuffer* buffer, std::int32_t depth, VQSValueServices* context) override;

    // --- the tables (qs_tone_filter.cpp) ---
    // Each destination may be null.
    void GetToneTables(std::uint8_t* red, std::uint8_t* green, std::uint8_t* blue, std::uint8_t* alpha) const;
    // Each table from a tone curve (graphics/tone); an unknown curve type leaves its table alone.
    void MakeGeneralTone(std::int32_t redParameter, std::int32_t redType, std::int32_t greenParameter,
                         std::int32_t greenType, std::int32_t blueParameter, std::int32_t blueType,
                         std::int32_t alphaParameter, std::int32_t alphaType, std::uint32_t flags);
    // A null source keeps its table.
    void SetToneTables(const std::uint8_t* red, const std::uint8_t* green, const std::uint8_t* blue,
                       const std::uint8_t* alpha, std::uint32_t flags);
    // Each entry a[i] × (256 − d) / 256 + b[i] × d / 256 (both rounded down), d the degree taken
    // unsigned and held at 256; the flags become a's. Either filter may be this one.
    void MorphTables(const VQSToneFilter& a, const VQSToneFilter& b, std::int32_t degree);
    // The tables over every pixel (in the luma form with kLumaForm), then the premultiplication
    // with kPremultiply: the result of the last image routine that ran.
    std::int32_t ApplyToImage(ImageBufferInfo* image) const;

    // --- the tone-filter file (tone_filter_file.cpp) ---
    // 0, or 1 when the file does not open, is no record file or is cut short; a failed read
    // leaves the filter as it was.
    std::int32_t ReadFilterFile(const char16_t* path, VQSContext* context);
    // Through the context's search of archives and folders, else as a disk file; owned by the
    // caller, null when it does not open.
    static TZKFileObject* OpenFilterSource(const char16_t* path, VQSContext* context);

    std::uint32_t GetFlags() const { return flags_; }
    const std::uint8_t* GetTable(VQSToneChannel channel) const { return tables_[channel]; }

private:
    TZKError MemberLoadFilterFile(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberSetGeneralTone(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberMorphingFilter(VQSContext* context, VQSElementArray* arguments);

    void CopyFrom(const VQSToneFilter& other);
    void ApplyZeroFirstEntry();

    std::uint32_t flags_ = 0;
    std::uint8_t tables_[kToneChannels][256];
};

// The object as a ToneFilter (by class name), or null.
VQSToneFilter* VQSToneFilterCast(VQSObject* object);

// Registers "ToneFilter" with the object factory and its member names with the run time. Before
// VQurelloScript::Initialize.
void RegisterToneFilterClass();
