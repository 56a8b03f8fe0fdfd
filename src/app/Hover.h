#pragma once

namespace tsl {

class WindowParts;
class WindowPointer;

// The hand over any of the nine buttons, the arrow over the background and the two lists;
// a busy pointer is left alone.
void wireHover(WindowParts& form);

void hoverOn(WindowPointer& pointer);
void hoverOff(WindowPointer& pointer);

}  // namespace tsl
