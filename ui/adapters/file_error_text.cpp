// SPDX-License-Identifier: MIT
#include "ui/adapters/file_error_text.hpp"

#include "ui/adapters/paths.hpp"

#include <cerrno>
#include <cstring>

namespace anshou {

namespace {

QString actionText(FileOp op) {
    switch (op) {
        case FileOp::Open:
            return QStringLiteral("を開けませんでした。");
        case FileOp::Create:
            return QStringLiteral("を作成できませんでした。");
        case FileOp::Read:
            return QStringLiteral("を読み込めませんでした。");
        case FileOp::Write:
            return QStringLiteral("に書き込めませんでした。");
        case FileOp::Sync:
            return QStringLiteral("をディスクに書き出せませんでした。");
        case FileOp::Close:
            return QStringLiteral("を閉じられませんでした。");
        case FileOp::Delete:
            return QStringLiteral("を削除できませんでした。");
        case FileOp::Rename:
            return QStringLiteral("を置き換えられませんでした。");
        case FileOp::Inspect:
            return QStringLiteral("の情報を取得できませんでした。");
        case FileOp::Changed:
            return QStringLiteral("が処理の間に変更されました。");
        case FileOp::InPlaceUnconfirmed:
            return QStringLiteral(
                "は新しいファイルに置き換えましたが、ディスクに書き込まれたことを確認できませんでした。");
    }
    return QStringLiteral("を処理できませんでした。");
}

}  // namespace

QString systemReasonText(int errorCode) {
    QString reason;
    switch (errorCode) {
        case ENOENT:
            reason = QStringLiteral("ファイルまたはフォルダーが見つかりません");
            break;
        case EACCES:
        case EPERM:
            reason = QStringLiteral("アクセスが拒否されました");
            break;
        case ENOSPC:
            reason = QStringLiteral("ディスクの空き容量が足りません");
            break;
        case EDQUOT:
            reason = QStringLiteral("ディスク使用量の上限を超えました");
            break;
        case EFBIG:
            reason = QStringLiteral("ファイルが大きすぎます");
            break;
        case EISDIR:
            reason = QStringLiteral("ファイルではなくフォルダーです");
            break;
        case ENOTDIR:
            reason = QStringLiteral("パスの途中にフォルダーでないものがあります");
            break;
        case EROFS:
            reason = QStringLiteral("読み取り専用のファイルシステムです");
            break;
        case EIO:
            reason = QStringLiteral("入出力エラーが発生しました");
            break;
        case EBUSY:
        case ETXTBSY:
            reason = QStringLiteral("ファイルが使用中です");
            break;
        case ENAMETOOLONG:
            reason = QStringLiteral("ファイル名が長すぎます");
            break;
        case ELOOP:
            reason = QStringLiteral("シンボリックリンクの参照が多すぎます");
            break;
        case EMFILE:
        case ENFILE:
            reason = QStringLiteral("開いているファイルが多すぎます");
            break;
        case EEXIST:
            reason = QStringLiteral("同じ名前のファイルがすでにあります");
            break;
        // What the file code gives for anything but a regular file.
        case ENOTSUP:
            reason = QStringLiteral("デバイスや名前付きパイプなど、通常のファイルでないものには使えません");
            break;
        case EILSEQ:
            reason = QStringLiteral("ファイル名に UTF-8 として読めない文字があり、名前を正確に扱えません");
            break;
        case ENXIO:
        case ENODEV:
            reason = QStringLiteral("デバイスが見つかりません");
            break;
        default:
            // No words of our own for it: the system's, which follow its
            // locale (Japanese under a Japanese one), with the number that
            // names the error whatever the language.
            return QString::fromLocal8Bit(std::strerror(errorCode)) + QStringLiteral("（エラー番号 ") +
                   QString::number(errorCode) + QStringLiteral("）");
    }
    return reason;
}

QString fileErrorText(const FileError& error) {
    // A new file is put in place only over the entry that was checked; a
    // refused rename means that entry changed meanwhile, which the system's
    // "file exists" does not tell the user.
    const QString reason =
        error.op() == FileOp::Rename && error.errorCode() == EEXIST
            ? QStringLiteral(
                  "処理の間に、この名前が別のもの（別のファイル、リンク、フォルダー）に変わりました")
        : error.op() == FileOp::Changed
            ? QStringLiteral(
                  "読み込みの間に大きさか更新日時が変わったため、結果はどの時点のファイルとも一致しません。以前のファイルはそのまま残しました")
            : systemReasonText(error.errorCode());
    QString text = QStringLiteral("ファイル「") + pathToQString(error.path()) + QStringLiteral("」") +
                   actionText(error.op()) + u'\n' + QStringLiteral("理由：") + reason;
    if (const auto done = error.bytesDone(); done && *done > 0)
        text += u'\n' + QStringLiteral("先頭から ") + QString::number(*done) +
                QStringLiteral(" バイト目までは 0 で上書きしました。");
    // A working file may hold a plain copy of a restored file: the user must
    // know where it is to delete it.
    if (!error.leftBehind().empty()) {
        text += u'\n' + QStringLiteral("次の作業ファイルを削除できませんでした。不要なら削除してください：");
        for (const auto& left : error.leftBehind()) text += u'\n' + pathToQString(left);
    }
    return text;
}

}  // namespace anshou
