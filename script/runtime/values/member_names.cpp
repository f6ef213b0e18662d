/*
 * Gives each built-in script type the list of member names it answers to. GetBuiltinMemberNames
 * picks one of the constant tables by row, and a name's position there is the number with which
 * the type's handler is later chosen. Inserting, dropping or reordering a name therefore shifts
 * the numbers of the names behind it, and the handlers have to move with them. The tables have
 * static storage, so a returned pointer stays valid and must not be freed.
 */
#include "script/runtime/values/member_names.h"

#include "script/runtime/values/qurello_script.h"

namespace {

// The closing nullptr is the only end mark, since no length travels with the pointer; a table
// without it would be read past its end.
const char16_t* const kSystemNames[] = {
    u"GetSystemPerformance",
    u"SetSystemPerformance",
    u"GetCurrentTime",
    u"GetLocalTime",
    u"GetMemoryStatus",
    u"AddModule",
    u"OpenToAddArchiveFile",
    u"Sleep",
    u"Exit",
    nullptr,
};

const char16_t* const kReferenceNames[] = {
    u"GetType", u"SetReference", u"DetachReference", u"IsIdentity", u"Duplicate", nullptr,
};

const char16_t* const kIntegerNames[] = {
    u"Char",       u"Format",      u"Abs",       u"TestBit",    u"SetBit", u"ResetBit",
    u"RotateLeft", u"RotateRight", u"ShiftLeft", u"ShiftRight", nullptr,
};

const char16_t* const kRealNames[] = {
    u"Pi", u"Abs", u"Log", u"Power", u"Sqrt", u"Sin", u"Cos", u"Tan", u"ASin", u"ACos", u"ATan", nullptr,
};

const char16_t* const kStringNames[] = {
    u"GetLength",
    u"Char",
    u"SetChar",
    u"Left",
    u"Right",
    u"Middle",
    u"MakeUpper",
    u"MakeLower",
    u"TrimLeft",
    u"TrimRight",
    u"OffsetFilePath",
    u"ParseFileDrive",
    u"ParseFileDirectory",
    u"ParseFileName",
    u"ParseFileTitle",
    u"ParseFileExtension",
    u"Find",
    u"Replace",
    u"Separate",
    u"Calculate",
    u"IsMatchUsage",
    u"Call",
    nullptr,
};

// Runs parallel to kHandlers in VQSArray::CallMemberFunction: Find is at position 2 here, and slot
// 2 there is MemberFind.
const char16_t* const kArrayNames[] = {
    u"GetLength", u"IsEmpty", u"Find", u"Swap", u"Insert", u"Remove", u"Detach", u"Merge", nullptr,
};

const char16_t* const kHashNames[] = {
    u"GetLength", u"IsEmpty",   u"GetTagName",        u"FindTagIndex", u"OrderIndex",
    u"Remove",    u"RemoveAll", u"SetDefaultElement", nullptr,
};

const char16_t* const kThreadNames[] = {
    u"BeginThread", u"IsThreadRunning", u"GetThreadResult", u"SetExceptionHandler", nullptr,
};

// ThreadMutex answers with the same table.
const char16_t* const kThreadEventNames[] = {
    u"Create", u"Delete", u"Wait", u"Set", u"Reset", u"Value", nullptr,
};

}  // namespace

const char16_t* const* GetBuiltinMemberNames(std::int32_t row) {
    switch (row) {
        case kQSMembersSystem:
            return kSystemNames;
        case kQSMembersReference:
            return kReferenceNames;
        case kQSMembersInteger:
            return kIntegerNames;
        case kQSMembersReal:
            return kRealNames;
        case kQSMembersString:
            return kStringNames;
        case kQSMembersArray:
            return kArrayNames;
        case kQSMembersHash:
            return kHashNames;
        case kQSMembersThread:
            return kThreadNames;
        case kQSMembersThreadEvent:
            return kThreadEventNames;
        // A negative or unknown row ends here as well, so no row number can reach outside the
        // tables.
        default:
            return nullptr;
    }
}
