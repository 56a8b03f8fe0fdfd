#pragma once

#include <string>
#include <vector>

namespace tsl {

// Makes the character type of this process (and of the suites it starts, which inherit the
// environment) UTF-8 when the user's locale is not: the suite turns file URLs into names with
// it, and under "C" it cannot name any file whose name is not ASCII. Other categories (messages,
// numbers, dates) stay as they are. Call first thing in main(), before any thread starts: it
// changes the environment.
void useUtf8CharacterType();

// The same for the environment of a program we start (a list of NAME=value entries): its
// character type becomes UTF-8 unless the entries already make it so.
void useUtf8CharacterType(std::vector<std::string>& environment);

}  // namespace tsl
