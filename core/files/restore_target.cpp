#include "restore_target.hpp"

#include <clocale>
#include <cwctype>
#include <locale.h>

namespace anshou {

namespace {

// Lower-casing must not depend on the user's locale: the C.UTF-8 locale
// knows the lower-case form of every Unicode letter.
locale_t unicodeLocale() {
    static const locale_t locale = [] {
        locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
        return l ? l : newlocale(LC_CTYPE_MASK, "C", static_cast<locale_t>(0));
    }();
    return locale;
}

}  // namespace

std::u16string lowerCased(std::u16string_view text) {
    std::u16string lower(text);
    const locale_t locale = unicodeLocale();
    for (char16_t& unit : lower) {
        if (unit >= 0xD800 && unit <= 0xDFFF) continue;
        const wint_t mapped = towlower_l(static_cast<wint_t>(unit), locale);
        if (mapped <= 0xFFFF) unit = static_cast<char16_t>(mapped);
    }
    return lower;
}

std::u16string RestoreTargetPath(std::u16string_view questionFilePath) {
    std::u16string target = lowerCased(questionFilePath);
    if (target.size() >= 4 && target.compare(target.size() - 4, 4, u".mon") == 0)
        target.resize(target.size() - 4);
    return target;
}

}  // namespace anshou
