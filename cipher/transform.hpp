#pragma once
// The byte transform: destination byte i = source byte i XOR key byte
// (i mod N), counting from 0. Applying it twice with one key gives the source.

#include "answer_key.hpp"
#include "file_io.hpp"

#include <filesystem>

namespace anshou {

// Leaves an empty file at path, replacing whatever file was there, and
// returns it open for writing.
File RecreateEmpty(const std::filesystem::path& path);

// Transforms all of source into destination (open, empty), block by block.
// The key starts at its first byte for every call.
void TransformFile(File& source, File& destination, const AnswerKey& key);

}  // namespace anshou
