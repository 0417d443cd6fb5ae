#include "file_operation.hpp"

#include "busy_caption.hpp"
#include "dialog_service.hpp"
#include "file_error_text.hpp"

#include <QWidget>

namespace anshou {

bool runFileOperation(QWidget* window, DialogService& dialogs, const QString& runningCaption,
                      const std::function<void()>& operation) {
    QString failure;
    try {
        BusyCaption busy(window, runningCaption.isEmpty() ? window->windowTitle() : runningCaption);
        operation();
    } catch (const FileError& error) {
        failure = fileErrorText(error);
    }
    if (failure.isEmpty()) return true;
    dialogs.ShowMessage(window, failure, MessageStyle::OkOnly);
    return false;
}

}  // namespace anshou
