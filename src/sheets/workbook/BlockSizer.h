#pragma once

#include <algorithm>
#include <cstdint>

// How many rows of a sheet one block read asks for. Shared by our side and by our reader
// inside the suite, so it needs nothing but the standard library.
namespace tsl {

// A block read from the suite never holds more cells than this, nor (after the first few
// blocks of a sheet have shown how long its texts are) much more text than the byte budget.
inline constexpr int64_t kMaxBlockCells = 100000;
inline constexpr int64_t kBlockTextBudgetBytes = int64_t{4} << 20;
// The first block of a sheet is small: its texts may be long.
inline constexpr int64_t kFirstBlockCells = 512;

// Rows for the next block: whole rows, at most kMaxBlockCells cells, and sized so that the
// texts seen so far would fit the byte budget.
class BlockSizer {
public:
    explicit BlockSizer(int64_t width = 1)
        : maxRows_(std::max<int64_t>(1, kMaxBlockCells / width)),
          rows_(std::clamp<int64_t>(kFirstBlockCells / width, 1, maxRows_)) {}
    int64_t rows() const { return rows_; }
    // After a block of rowsRead rows whose texts took bytes.
    void saw(int64_t rowsRead, int64_t bytes) {
        if (bytes > kBlockTextBudgetBytes) {
            rows_ = std::max<int64_t>(1, rowsRead * kBlockTextBudgetBytes / bytes);
        } else if (bytes * 2 <= kBlockTextBudgetBytes) {
            rows_ = std::min(maxRows_, rows_ * 2);
        }
    }

private:
    int64_t maxRows_;
    int64_t rows_;
};

}  // namespace tsl
