// Makes the system "run out of memory" for a scope: the next reservations fail.
#pragma once

class SystemOutOfMemory {
public:
    // `failures` reservations fail, then the system gives memory again; -1 fails every one.
    explicit SystemOutOfMemory(int failures = -1);
    ~SystemOutOfMemory();
    SystemOutOfMemory(const SystemOutOfMemory&) = delete;
    SystemOutOfMemory& operator=(const SystemOutOfMemory&) = delete;
};
