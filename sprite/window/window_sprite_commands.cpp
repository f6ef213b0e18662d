// The command queue: notifications of the controls and commands of the input filter, kept for a
// script thread to fetch.
#include "sprite/window/window_sprite_interface.h"

namespace {

// The part of the full ID after its last backslash or slash.
VWideString LastPart(const VWideString& fullId) {
    // For "panel\ok" start ends at 6 and the result is "ok". An ID without a separator is returned
    // whole, and one that ends in a separator gives an empty part.
    const char16_t* text = fullId.GetText();
    std::int32_t start = 0;
    for (std::int32_t i = 0; i < fullId.GetLength(); ++i)
        if (text[i] == u'\\' || text[i] == u'/') start = i + 1;
    return VWideString::VWideStringWithLength(text + start, fullId.GetLength() - start);
}

}  // namespace

// Switches queueing on or off and drops what is pending either way. The event is reset under the
// same lock, so it cannot stay signalled for commands that are gone.
void VWindowSpriteInterface::FlushCommandQueue(bool enable) {
    Lock(platform::kInfinite);
    m_bCommandQueue = enable;
    m_commands.clear();
    m_commandEvent.Reset();
    Unlock();
}

void VWindowSpriteInterface::QueueCommand(const VWideString& fullId, std::int32_t notification,
                                          std::int32_t parameter) {
    auto command = std::make_unique<VWndSpriteCmd>();
    command->strFullID.Assign(fullId);
    command->strID = LastPart(fullId);
    command->nNotification = notification;
    command->nParameter = parameter;
    QueueCommandObject(std::move(command));
}

void VWindowSpriteInterface::QueueCommandObject(std::unique_ptr<VWndSpriteCmd> command) {
    if (!command) return;
    Lock(platform::kInfinite);
    // Takes ownership, and signals only after the command is in the queue, under the lock that
    // PeekCommand takes before it looks.
    m_commands.push_back(std::move(command));
    m_commandEvent.Set();
    Unlock();
}

std::int32_t VWindowSpriteInterface::PeekCommand(std::unique_ptr<VWndSpriteCmd>* command,
                                                 std::uint32_t milliseconds, bool remove) {
    // Waits before taking the lock; holding it here would keep QueueCommandObject from adding the
    // command waited for.
    if (m_commandEvent.Wait(milliseconds) != 0) return kCommandTimeout;
    Lock(platform::kInfinite);
    // Another thread may empty the queue between the wait and the lock; the caller then gets
    // kCommandQueueEmpty and its pointer stays untouched.
    std::int32_t result = kCommandQueueEmpty;
    if (!m_commands.empty()) {
        if (remove) {
            *command = std::move(m_commands.front());
            m_commands.pop_front();
        } else {
            const VWndSpriteCmd& first = *m_commands.front();
            // The queue keeps its own object when nothing is removed, so the caller gets a
            // separate copy to own.
            auto copy = std::make_unique<VWndSpriteCmd>();
            copy->strID.Assign(first.strID);
            copy->strFullID.Assign(first.strFullID);
            copy->nNotification = first.nNotification;
            copy->nParameter = first.nParameter;
            *command = std::move(copy);
        }
        result = 0;
    }
    // Reset only when nothing is left; otherwise the next fetch could wait although commands are
    // pending.
    if (m_commands.empty()) m_commandEvent.Reset();
    Unlock();
    return result;
}

std::int32_t VWindowSpriteInterface::GetCommand(VWndSpriteCmd* command, std::uint32_t milliseconds,
                                                bool remove) {
    std::unique_ptr<VWndSpriteCmd> taken;
    const std::int32_t result = PeekCommand(&taken, milliseconds, remove);
    // On a timeout or an empty queue the caller's command is left unchanged.
    if (result != 0) return result;
    command->strID.Assign(taken->strID);
    command->strFullID.Assign(taken->strFullID);
    command->nNotification = taken->nNotification;
    command->nParameter = taken->nParameter;
    return 0;
}

VWideString VWindowSpriteInterface::FullIdOf(VSpriteInterface* control) {
    // Collected from the control upwards, then joined in reverse so that the outermost ID comes
    // first: "ok" inside "panel" gives "panel\ok". The window's own ID is left out, and controls
    // without an ID add no part.
    std::vector<const VWideString*> ids;
    for (VSpriteInterface* c = control; c != nullptr && c != this; c = c->GetParentInterface())
        if (!c->GetID().IsEmpty()) ids.push_back(&c->GetID());
    VWideString fullId;
    for (auto it = ids.rbegin(); it != ids.rend(); ++it) {
        if (!fullId.IsEmpty()) fullId.AppendChar(u'\\');
        fullId.Append(**it);
    }
    return fullId;
}

void VWindowSpriteInterface::Notify(VSpriteInterface* sender, std::int32_t notification,
                                    std::int32_t parameter) {
    // With the queue on, a notification is queued instead of going to the base class, and one
    // without a sender is dropped.
    if (!m_bCommandQueue) {
        VSpriteInterface::Notify(sender, notification, parameter);
        return;
    }
    if (sender != nullptr) QueueCommand(FullIdOf(sender), notification, parameter);
}
