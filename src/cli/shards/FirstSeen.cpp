#include "cli/shards/FirstSeen.h"

#include <QHashFunctions>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace tsl::cli {

namespace {

// A reference: bit 63 set (never 0), 24 bits of the hash to pass over most other keys
// without looking at them, the block (19 bits) and the offset in it (20 bits).
constexpr size_t kBlockSize = size_t{1} << 20;
constexpr int kOffsetBits = 20;
constexpr int kBlockBits = 19;
constexpr uint64_t kUsed = uint64_t{1} << 63;
constexpr int kTagShift = kOffsetBits + kBlockBits;
constexpr uint64_t kTagMask = (uint64_t{1} << 24) - 1;
constexpr size_t kFirstSlots = 1024;

uint64_t hashOf(QByteArrayView key) {
    return static_cast<uint64_t>(qHashBits(key.data(), static_cast<size_t>(key.size()), 0x5eed));
}

uint64_t tagOf(uint64_t hash) {
    return (hash >> 40) & kTagMask;
}

// A length as 7-bit groups, low first.
size_t putLength(char* out, size_t n) {
    size_t i = 0;
    do {
        const auto group = static_cast<unsigned char>(n & 0x7f);
        n >>= 7;
        out[i++] = static_cast<char>(n != 0 ? (group | 0x80) : group);
    } while (n != 0);
    return i;
}

size_t getLength(const char* in, size_t& n) {
    n = 0;
    size_t i = 0;
    int shift = 0;
    for (;;) {
        const auto c = static_cast<unsigned char>(in[i++]);
        n |= static_cast<size_t>(c & 0x7f) << shift;
        if ((c & 0x80) == 0) {
            return i;
        }
        shift += 7;
    }
}

}  // namespace

FirstSeen::FirstSeen() : slots_(kFirstSlots, 0) {}

FirstSeen::~FirstSeen() = default;

int64_t FirstSeen::bytes() const {
    return static_cast<int64_t>(slots_.size() * sizeof(uint64_t)) + stored_;
}

QByteArrayView FirstSeen::keyAt(uint64_t ref) const {
    const size_t block = (ref >> kOffsetBits) & ((uint64_t{1} << kBlockBits) - 1);
    const size_t offset = ref & ((uint64_t{1} << kOffsetBits) - 1);
    const char* at = blocks_[block].get() + offset;
    size_t n = 0;
    at += getLength(at, n);
    return QByteArrayView(at, static_cast<qsizetype>(n));
}

FirstSeen::Found FirstSeen::find(QByteArrayView key, uint64_t hash) const {
    const size_t mask = slots_.size() - 1;
    const uint64_t tag = tagOf(hash);
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        const uint64_t s = slots_[i];
        if (s == 0) {
            return {i, false};
        }
        if (((s >> kTagShift) & kTagMask) == tag && keyAt(s) == key) {
            return {i, true};
        }
    }
}

uint64_t FirstSeen::store(QByteArrayView key) {
    const auto n = static_cast<size_t>(key.size());
    const size_t need = n + 10;
    if (blocks_.empty() || used_ + need > blockSizes_.back()) {
        // A key longer than a block gets a block of its own; offsets in it stay 0.
        const size_t size = std::max(kBlockSize, need);
        blocks_.push_back(std::unique_ptr<char[]>(new char[size]));  // unset: filled as used
        blockSizes_.push_back(size);
        stored_ += static_cast<int64_t>(size);
        used_ = 0;
    }
    char* at = blocks_.back().get() + used_;
    const size_t prefix = putLength(at, n);
    std::memcpy(at + prefix, key.data(), n);
    const uint64_t ref = (static_cast<uint64_t>(blocks_.size() - 1) << kOffsetBits) | used_;
    used_ += prefix + n;
    // A block of its own is full at once.
    if (blockSizes_.back() > kBlockSize) {
        used_ = blockSizes_.back();
    }
    return ref;
}

void FirstSeen::grow() {
    std::vector<uint64_t> old(slots_.size() * 2, 0);
    old.swap(slots_);
    const size_t mask = slots_.size() - 1;
    for (const uint64_t s : old) {
        if (s == 0) {
            continue;
        }
        const uint64_t hash = hashOf(keyAt(s));
        size_t i = hash & mask;
        while (slots_[i] != 0) {
            i = (i + 1) & mask;
        }
        slots_[i] = s;
    }
}

bool FirstSeen::contains(QByteArrayView key) const {
    return find(key, hashOf(key)).present;
}

bool FirstSeen::insert(QByteArrayView key) {
    const uint64_t hash = hashOf(key);
    Found f = find(key, hash);
    if (f.present) {
        return false;
    }
    if (blocks_.size() >= (size_t{1} << kBlockBits) - 1) {
        // 512 GB of keys: past what any machine holds; never reached.
        std::abort();
    }
    const uint64_t ref = store(key);
    slots_[f.slot] = kUsed | (tagOf(hash) << kTagShift) | ref;
    ++size_;
    // At most 70 % full, where linear probing stays short.
    if (static_cast<size_t>(size_) * 10 > slots_.size() * 7) {
        grow();
    }
    return true;
}

}  // namespace tsl::cli
