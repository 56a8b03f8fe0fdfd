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

bool isUtf8(const char* codeset) {
    return codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

}  // namespace

void useUtf8CharacterType() {
    if (!std::setlocale(LC_CTYPE, "")) {
        std::setlocale(LC_CTYPE, "C");
    }
    if (isUtf8(nl_langinfo(CODESET))) {
        return;
    }
    const char* chosen = nullptr;
    for (const char* name : kUtf8Locales) {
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
    std::setlocale(LC_CTYPE, chosen);
}

}  // namespace tsl
