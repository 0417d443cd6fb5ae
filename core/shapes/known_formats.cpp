// SPDX-License-Identifier: MIT
#include "core/shapes/known_formats.hpp"

#include "core/shapes/archive_formats.hpp"
#include "core/shapes/media_formats.hpp"
#include "core/shapes/text_formats.hpp"

namespace anshou::shapes {

// Joins the three groups into one list, archives first, built on the first call and then shared.
// It holds pointers into the groups' own storage, which must therefore outlive it.
const std::vector<const Format*>& KnownFormats() {
    static const std::vector<const Format*> formats = [] {
        std::vector<const Format*> all;
        for (const auto group : {ArchiveFormats(), MediaFormats(), TextFormats()})
            for (const Format& format : group) all.push_back(&format);
        return all;
    }();
    return formats;
}

}  // namespace anshou::shapes
