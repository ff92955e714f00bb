/*
 * Puts a file dialog's texts into the application's language and locale. A translator answers a
 * few names from a fixed table, while an identity proxy rewrites the display text of the date and
 * size columns and passes the rest through. speakConsoleLocale installs that proxy on a dialog.
 */
#include "widgets/common/stock_dialog_locale.h"

#include <QDateTime>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLocale>
#include <cstring>

namespace tovalia {

namespace {

struct CatalogueEntry {
    const char *context;
    const char *source;
    const char *text;
};

// What the file dialog's list calls what is not a file with a type of its own.
constexpr CatalogueEntry kEntries[] = {
    {"QAbstractFileIconProvider", "Folder", "資料夾"},
    {"QAbstractFileIconProvider", "File Folder", "資料夾"},
    {"QAbstractFileIconProvider", "Drive", "磁碟機"},
    {"QAbstractFileIconProvider", "Shortcut", "捷徑"},
    {"QAbstractFileIconProvider", "Alias", "替身"},
    {"QAbstractFileIconProvider", "Unknown", "未知"},
};

} // namespace

// Context and source must both match; the disambiguation and the count are ignored.
QString StockDialogCatalogue::translate(const char *context, const char *sourceText, const char *, int) const
{
    if (!context || !sourceText)
        return {};
    for (const CatalogueEntry &e : kEntries) {
        if (std::strcmp(e.context, context) == 0 && std::strcmp(e.source, sourceText) == 0)
            return QString::fromUtf8(e.text);
    }
    // A null string means no translation here, so Qt goes on to its other translators.
    return {};
}

QVariant FileListLocaleProxy::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || (index.column() != kDateColumn && index.column() != kSizeColumn))
        return QIdentityProxyModel::data(index, role);
    const auto *files = qobject_cast<const QFileSystemModel *>(sourceModel());
    if (!files)
        return QIdentityProxyModel::data(index, role);
    // The file system model understands its own indexes, not the proxy's.
    const QModelIndex source = mapToSource(index);
    if (index.column() == kDateColumn) {
        const QDateTime time = files->lastModified(source);
        if (time.isValid())
            return QLocale().toString(time.toLocalTime(), QLocale::ShortFormat);
    } else if (!files->isDir(source)) {
        return QLocale().formattedDataSize(files->size(source));
    }
    // Reached by folders in the size column and by entries without a valid time, which keep the
    // source model's text.
    return QIdentityProxyModel::data(index, role);
}

void speakConsoleLocale(QFileDialog *dialog)
{
    // A dialog that already has this proxy is left alone, so repeated calls do not stack another
    // one.
    if (!dialog || qobject_cast<FileListLocaleProxy *>(dialog->proxyModel()))
        return;
    // A native dialog leaves the model alone and draws in the system's language.
    dialog->setProxyModel(new FileListLocaleProxy(dialog));
}

} // namespace tovalia

#include "moc_stock_dialog_locale.cpp"
