#pragma once

namespace tsl {

// Makes the character type of this process (and of the suites it starts, which inherit the
// environment) UTF-8 when the user's locale is not: the suite turns file URLs into names with
// it, and under "C" it cannot name any file whose name is not ASCII. Other categories (messages,
// numbers, dates) stay as they are. Call first thing in main(), before any thread starts: it
// changes the environment.
void useUtf8CharacterType();

}  // namespace tsl
