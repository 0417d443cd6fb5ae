// SPDX-License-Identifier: MIT
#pragma once
// What a path handed to the tool from outside is (a file manager's start-up
// argument, a drop): missing, a folder, a question file, an encoded file with
// or without its question file, or any other file. It asks the file system,
// so a window calls it off its own thread.

#include <filesystem>

namespace anshou {

enum class GivenKind {
    Missing,     // nothing there (or a part of the path is no folder)
    Unreadable,  // the look failed; error says why
    Folder,
    QuestionFile,                // a file named *.mon, in any case
    EncodedFile,                 // a file named *.qu1 with its question file beside it
    EncodedWithoutQuestionFile,  // a *.qu1 whose question file is not there
    OtherFile,
};

struct GivenFile {
    GivenKind kind = GivenKind::Missing;
    std::filesystem::path questionFile;  // EncodedFile: the question file found beside it
    int error = 0;                       // Unreadable: the errno of the look
};

// The name's end, in any case of its ASCII letters.
bool HasQuestionFileName(const std::filesystem::path& path);
bool HasEncodedFileName(const std::filesystem::path& path);

// Follows links, as opening the file would.
GivenFile LookAtGivenFile(const std::filesystem::path& path);

}  // namespace anshou
