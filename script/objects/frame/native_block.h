// The block behind a script class's native interface: one word holding the object, then the
// entry points. Modules receive the address of the first entry and find the object in the word
// before it. The block is made on the first query and lives as long as its owner.
#pragma once
#include <cstddef>
#include <cstdint>

class VQSNativeBlock {
public:
    using Entry = void (*)();

    VQSNativeBlock() = default;
    ~VQSNativeBlock();
    VQSNativeBlock(const VQSNativeBlock&) = delete;
    VQSNativeBlock& operator=(const VQSNativeBlock&) = delete;

    // The table over the entries (built on first use; later calls return the same address), or
    // null when memory runs out.
    void* Get(void* owner, const Entry* entries, std::size_t count);

    // The object that owns the table, from the table's address.
    template <typename Owner>
    static Owner* OwnerOf(const void* table) {
        return static_cast<Owner*>(static_cast<void* const*>(table)[-1]);
    }

private:
    void** words_ = nullptr;
};
