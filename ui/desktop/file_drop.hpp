// SPDX-License-Identifier: MIT
#pragma once
// Files dragged from a file manager onto a window. A target takes a drag that
// carries exactly one local file it can use, and only while its window takes
// input; every other drag is refused, so the cursor shows "no drop".

#include <QString>
#include <functional>
#include <optional>

class QMimeData;
class QWidget;

namespace anshou {

enum class DroppedFileKind {
    AnyFile,       // any existing file that is not a folder
    QuestionFile,  // such a file whose name ends in ".mon", in any case
};

// The file a drag carries, if it carries one local file of kind whose name
// survives the way from the drag's bytes to the window's text exactly.
std::optional<QString> droppableFile(const QMimeData* data, DroppedFileKind kind);

// Makes target (and the controls inside it that take drops of their own, such
// as text boxes, which would paste the file's path) take a dropped file of
// kind: take runs once the drop is over. Drops are refused while target is
// disabled or a modal window is open. The drop is always a copy, so the file
// manager never deletes the file as it would after a move.
void acceptFileDrops(QWidget* target, DroppedFileKind kind, std::function<void(const QString&)> take);

}  // namespace anshou
