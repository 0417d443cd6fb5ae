// SPDX-License-Identifier: MIT
#pragma once
// The file types of the restoration's shape check, from the desktop's shared
// MIME database: the types of a name by its globs, the type of bytes by
// their magic, and the sub-class tree.

#include "core/files/shape_check.hpp"

#include <QMimeDatabase>

namespace anshou {

class MimeTypeOracle final : public FileTypeOracle {
public:
    std::vector<std::string> typesOfName(const std::filesystem::path& fileName) const override;
    std::string typeOfContent(std::span<const std::uint8_t> start) const override;
    bool isKindOf(std::string_view type, std::string_view ancestor) const override;

private:
    QMimeDatabase database_;
};

}  // namespace anshou
