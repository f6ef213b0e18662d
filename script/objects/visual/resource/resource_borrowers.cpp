// The Resources that hold an object another holder owns: a copy of a skin's Resource variable
// keeps the skin's picture or sound, and must let it go before the skin deletes it.
#include <mutex>
#include <vector>

#include "script/objects/visual/resource/qs_resource.h"

namespace {

struct BorrowerRegistry {
    // Recursive: a Resource that lets go while the registry is walked takes itself out.
    std::recursive_mutex lock;
    std::vector<VQSResource*> borrowers;
};

// Never destroyed: Resources may still end while the program's globals go.
BorrowerRegistry& Borrowers() {
    static BorrowerRegistry* const registry = new BorrowerRegistry;
    return *registry;
}

}  // namespace

void VQSResource::Borrow(TZKObject* object) {
    EndBorrowing();
    if (object == nullptr) return;
    BorrowerRegistry& registry = Borrowers();
    std::lock_guard<std::recursive_mutex> hold(registry.lock);
    held_ = object;
    registry.borrowers.push_back(this);
}

void VQSResource::EndBorrowing() {
    if (kind_ != kNothingOwned || held_ == nullptr) return;
    BorrowerRegistry& registry = Borrowers();
    std::lock_guard<std::recursive_mutex> hold(registry.lock);
    std::erase(registry.borrowers, this);
    held_ = nullptr;
}

void VQSResource::ForgetBorrowedObject(const TZKObject* object) {
    if (object == nullptr) return;
    BorrowerRegistry& registry = Borrowers();
    std::lock_guard<std::recursive_mutex> hold(registry.lock);
    // Walked from the end: each Resource that lets go takes itself out of the list.
    for (std::size_t i = registry.borrowers.size(); i-- > 0;) {
        if (i >= registry.borrowers.size()) continue;
        VQSResource* borrower = registry.borrowers[i];
        if (borrower->held_ == object) borrower->ReleaseResource();
    }
}
