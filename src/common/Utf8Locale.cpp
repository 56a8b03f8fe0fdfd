/*
 * Makes the character type UTF-8, either for this process or in an environment list handed to a
 * child. The process form asks the C library which codeset LC_CTYPE gives and, when it is not
 * UTF-8, sets the first installed name from a short list in both the environment and the process
 * locale; the list form only rewrites entries.
 */
#include "common/Utf8Locale.h"

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>

#include <langinfo.h>
#include <locale.h>

namespace tsl {

namespace {

constexpr const char* kUtf8Locales[] = {"C.UTF-8", "C.utf8", "en_US.UTF-8"};

// A case-insensitive substring test on the name alone: "de_DE.UTF-8" and "en_US.utf8" pass, "C"
// and "POSIX" do not; installed locales are not checked.
bool namesUtf8(const std::string& locale) {
    std::string lower;
    for (const char c : locale) {
        lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    return lower.find("utf-8") != std::string::npos || lower.find("utf8") != std::string::npos;
}

bool isUtf8(const char* codeset) {
    return codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

}  // namespace

void useUtf8CharacterType() {
    // An empty name takes LC_ALL, LC_CTYPE or LANG from the environment; when that locale is not
    // installed the call fails, and "C" gives nl_langinfo a defined codeset.
    if (!std::setlocale(LC_CTYPE, "")) {
        std::setlocale(LC_CTYPE, "C");
    }
    if (isUtf8(nl_langinfo(CODESET))) {
        return;
    }
    const char* chosen = nullptr;
    for (const char* name : kUtf8Locales) {
        // newlocale returns null for a name that is not installed; if no candidate is, nothing
        // changes.
        if (const locale_t probe = newlocale(LC_CTYPE_MASK, name, nullptr)) {
            freelocale(probe);
            chosen = name;
            break;
        }
    }
    if (!chosen) {
        return;
    }
    // LC_ALL would override LC_CTYPE: hand its value to the other categories instead.
    if (const char* all = std::getenv("LC_ALL"); all && *all) {
        const std::string value = all;
        for (const char* category :
             {"LC_COLLATE", "LC_MESSAGES", "LC_MONETARY", "LC_NUMERIC", "LC_TIME"}) {
            ::setenv(category, value.c_str(), 1);
        }
        ::unsetenv("LC_ALL");
    }
    ::setenv("LC_CTYPE", chosen, 1);
    // The variable carries the choice to child processes; setlocale applies it to this one now.
    std::setlocale(LC_CTYPE, chosen);
}

void useUtf8CharacterType(std::vector<std::string>& environment) {
    // The value that decides: LC_ALL, else LC_CTYPE, else LANG.
    std::string all;
    std::string ctype;
    std::string lang;
    for (const std::string& entry : environment) {
        if (entry.rfind("LC_ALL=", 0) == 0) {
            all = entry.substr(7);
        } else if (entry.rfind("LC_CTYPE=", 0) == 0) {
            ctype = entry.substr(9);
        } else if (entry.rfind("LANG=", 0) == 0) {
            lang = entry.substr(5);
        }
    }
    // LC_ALL=POSIX with LANG=en_GB.UTF-8 decides POSIX, so LC_ALL is dropped, the five other
    // categories get POSIX and LC_CTYPE=C.UTF-8 is added.
    const std::string& deciding = !all.empty() ? all : !ctype.empty() ? ctype : lang;
    if (namesUtf8(deciding)) {
        return;
    }
    std::vector<std::string> kept;
    for (const std::string& entry : environment) {
        if (entry.rfind("LC_ALL=", 0) != 0 && entry.rfind("LC_CTYPE=", 0) != 0) {
            kept.push_back(entry);
        }
    }
    if (!all.empty()) {
        for (const char* category :
             {"LC_COLLATE", "LC_MESSAGES", "LC_MONETARY", "LC_NUMERIC", "LC_TIME"}) {
            kept.push_back(std::string(category) + "=" + all);
        }
    }
    kept.emplace_back("LC_CTYPE=C.UTF-8");
    environment = std::move(kept);
}

}  // namespace tsl
