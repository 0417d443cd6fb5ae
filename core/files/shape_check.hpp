// SPDX-License-Identifier: MIT
#pragma once
// A look at what a restoration is about to write, before anything is
// written: the encoded file, decoded with the typed answers' key, is judged
// by the kind of file its name and its bytes say it is, with that kind's own
// structure and integrity data (checksums, lengths, tables). The key cycles
// over the file, so a wrong answer changes bytes all through it, and any
// check over a span longer than the key sees it. Nothing here uses more
// than the .qu1 and its name already show to anyone.

#include "core/cipher/answer_key.hpp"
#include "core/shapes/decoded_file.hpp"
#include "core/shapes/format.hpp"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace anshou {

// The file types of the desktop's shared MIME database, filled by the
// desktop side, so that this core needs no table of its own.
class FileTypeOracle {
public:
    virtual ~FileTypeOracle() = default;
    // The types whose globs match the name, by their main names; none when
    // no glob does.
    virtual std::vector<std::string> typesOfName(const std::filesystem::path& fileName) const = 0;
    // The type the database's magic gives the first bytes of a file; empty
    // when only the defaults (plain text, unknown bytes) fit.
    virtual std::string typeOfContent(std::span<const std::uint8_t> start) const = 0;
    // Whether type is ancestor or is built on it, at any depth.
    virtual bool isKindOf(std::string_view type, std::string_view ancestor) const = 0;
};

enum class ShapeVerdict {
    NotChecked,  // nothing tells the kind, the kind cannot be checked, or the file is empty
    Fits,
    Mismatch,
};

struct ShapeJudgement {
    ShapeVerdict verdict = ShapeVerdict::NotChecked;
    // For a mismatch: the kind's own integrity data failed (a checksum, a
    // length, a decoder), rather than a guess from the name.
    bool certain = false;
    // The kind the bytes were judged as ("PNG", "テキスト"); empty when none.
    std::u16string shownType;

    friend bool operator==(const ShapeJudgement&, const ShapeJudgement&) = default;
};

// Decodes the start of encodedPath (and a few small reads elsewhere, see
// RestoredPreview) with key and judges it as target would be written.
// Writes nothing. Throws FileError when the file cannot be read.
ShapeJudgement CheckRestoredShape(const std::filesystem::path& encodedPath,
                                  const std::filesystem::path& target, const AnswerKey& key,
                                  const FileTypeOracle& types);

// The same judgement on a file already decoded, by the kinds given (all
// the known ones unless told).
ShapeJudgement JudgeRestoredShape(shapes::DecodedFile& file, const std::filesystem::path& target,
                                  const FileTypeOracle& types);
ShapeJudgement JudgeRestoredShape(shapes::DecodedFile& file, const std::filesystem::path& target,
                                  const FileTypeOracle& types,
                                  std::span<const shapes::Format* const> formats);

}  // namespace anshou
