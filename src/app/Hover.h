#pragma once

namespace tsl {

class Form1;
class WindowPointer;

// The hand over any of the nine buttons, the arrow over the background and the two lists;
// a busy pointer is left alone.
void wireHover(Form1& form);

void hoverOn(WindowPointer& pointer);
void hoverOff(WindowPointer& pointer);

}  // namespace tsl
