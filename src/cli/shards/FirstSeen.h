#pragma once

#include <QByteArrayView>

#include <cstdint>
#include <memory>
#include <vector>

// The keys a merge has kept, as compact as a set of byte strings goes: the keys packed one
// after the other in large blocks, and an open-addressing table of 8-byte references to them.
// A merge's memory is this set: about the keys' length plus 10 to 20 bytes for each.
namespace tsl::cli {

class FirstSeen {
public:
    FirstSeen();
    ~FirstSeen();
    FirstSeen(const FirstSeen&) = delete;
    FirstSeen& operator=(const FirstSeen&) = delete;

    // True when key was not there yet (it is now).
    bool insert(QByteArrayView key);
    bool contains(QByteArrayView key) const;
    int64_t size() const { return size_; }
    // The memory it holds, in bytes.
    int64_t bytes() const;

private:
    struct Found {
        size_t slot;
        bool present;
    };
    Found find(QByteArrayView key, uint64_t hash) const;
    QByteArrayView keyAt(uint64_t ref) const;
    uint64_t store(QByteArrayView key);
    void grow();

    std::vector<uint64_t> slots_;  // 0: empty; else a reference with some bits of the hash
    std::vector<std::unique_ptr<char[]>> blocks_;
    std::vector<size_t> blockSizes_;
    size_t used_ = 0;  // in the last block
    int64_t size_ = 0;
    int64_t stored_ = 0;  // bytes of the blocks
};

}  // namespace tsl::cli
