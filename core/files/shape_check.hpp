// SPDX-License-Identifier: MIT
#pragma once
// A look at what a restoration is about to write, before anything is
// written: the start of the encoded file, decoded with the answers' key, is
// judged against what the target's name says it holds. A wrong answer gives
// bytes of no shape; the name's type tells what shape to expect. Nothing
// here uses more than the .qu1 and its name already show to anyone.

#include "core/cipher/answer_key.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>

namespace anshou {

// What a file name's type says about the bytes.
enum class NameShape {
    Unknown,    // no type, or one that cannot be recognised by its bytes
    Signature,  // a type recognised by its bytes (a header, a magic number)
    Text,       // text: plain text or one of its kinds
};

// The file types, filled by the desktop side from its type database, so
// that this core needs no table of its own.
class FileTypeOracle {
public:
    virtual ~FileTypeOracle() = default;
    virtual NameShape shapeOfName(const std::filesystem::path& fileName) const = 0;
    // For a name whose shape is Signature: whether start (the first bytes of
    // a file) is of the name's type or one of its kinds.
    virtual bool startFitsName(std::span<const std::uint8_t> start,
                               const std::filesystem::path& fileName) const = 0;
};

// How much of the encoded file the check reads and decodes, at most.
inline constexpr std::size_t kShapeCheckBytes = 64 * 1024;

enum class ShapeVerdict {
    NotChecked,  // the name tells nothing, or the file is empty
    Fits,
    Mismatch,
};

// Decodes the first kShapeCheckBytes of encodedPath (all of it when
// shorter) with key and judges them against target's name. Reads no more
// than that; writes nothing. Throws FileError when the file cannot be read.
ShapeVerdict CheckRestoredShape(const std::filesystem::path& encodedPath, const std::filesystem::path& target,
                                const AnswerKey& key, const FileTypeOracle& oracle);

// The same judgement on bytes already decoded.
ShapeVerdict JudgeShape(std::span<const std::uint8_t> start, const std::filesystem::path& target,
                        const FileTypeOracle& oracle);

// Whether start reads as text: UTF-16 after its byte order mark, UTF-8, or
// code page 932, with no control character but tab, LF, CR and form feed.
// A character cut off at the end still counts.
bool ReadsAsText(std::span<const std::uint8_t> start);

}  // namespace anshou
