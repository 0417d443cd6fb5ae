// SPDX-License-Identifier: MIT
#pragma once
// Files dragged from a file manager onto a window. A target takes a drag that
// carries exactly one local file it can use, and only while its window takes
// input; every other drag is refused, so the cursor shows "no drop". The drag
// is judged by its name alone: what the name stands for (a file, a folder,
// nothing) is asked once it is dropped, off the window's thread, since the
// device may not answer.

#include "core/files/given_file.hpp"

#include <QString>
#include <functional>
#include <optional>

class QMimeData;
class QWidget;

namespace anshou {

class DialogService;

enum class DroppedFileKind {
    AnyFile,       // any existing file that is not a folder
    QuestionFile,  // such a file whose name ends in ".mon", in any case
};

// The file a drag carries, if it carries one local file of kind whose name
// survives the way from the drag's bytes to the window's text exactly (and
// does not end in a slash, which names a folder).
std::optional<QString> droppableFile(const QMimeData* data, DroppedFileKind kind);

// Makes target (and the controls inside it that take drops of their own, such
// as text boxes, which would paste the file's path) take a dropped file of
// kind. Once the drop is over a command starts (through the gate): the path
// is looked at off the window's thread, and take runs inside that command
// when it is a file; a missing file or a folder is told in a message naming
// it. Drops are refused while target is disabled or a modal window is open.
// The drop is always a copy, so the file manager never deletes the file as it
// would after a move.
void acceptFileDrops(QWidget* target, DialogService& dialogs, DroppedFileKind kind,
                     std::function<void(const QString&)> take);

// The look itself, for a command already under way: take(path) once path is
// known to be a file; otherwise the message.
void takeFileOnceLookedAt(QWidget* window, DialogService& dialogs, const QString& path,
                          std::function<void(const QString&)> take);

// The message for a path that is missing, a folder, or failed to be looked
// at; nothing for a file.
std::optional<QString> notAFileText(const QString& path, const GivenFile& given);

}  // namespace anshou
