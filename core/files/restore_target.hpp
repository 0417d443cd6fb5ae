#pragma once
// Where a restoration writes: the question file's path, lower-cased, without
// its final ".mon". The encoded file is that path followed by ".qu1".

#include <string>
#include <string_view>

namespace anshou {

std::u16string RestoreTargetPath(std::u16string_view questionFilePath);

// Every UTF-16 unit that has a lower-case form, lower-cased.
std::u16string lowerCased(std::u16string_view text);

}  // namespace anshou
