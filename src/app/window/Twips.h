#pragma once

namespace tsl {

// The window is designed in twips; 15 twips make one pixel at 96 dots per inch.
constexpr int twipsToPixels(int twips) {
    return (twips + 7) / 15;
}

}  // namespace tsl
