#pragma once

// Observer that a user of a storage component may attach to hear about
// connects and disconnects. The component keeps a shared reference.
class ICloudStorageAdapter {
public:
    virtual ~ICloudStorageAdapter() = default;
    virtual void Connected() = 0;
    virtual void Disconnected() = 0;
};
