// The stock dialogs in the console's language. Qt's own catalogue leaves some of their texts in
// English (a folder's type in the file dialog), and the file dialog writes its dates in the
// system's locale rather than the console's: `StockDialogCatalogue` answers the texts Qt's lacks,
// and `speakConsoleLocale` gives a file dialog a list whose dates follow the console's locale.
#pragma once

#include <QIdentityProxyModel>
#include <QTranslator>

class QFileDialog;

namespace tovalia {

// The texts of Qt's stock dialogs that Qt's Traditional Chinese catalogue has none for. Installed
// beside Qt's own; it answers nothing else.
class StockDialogCatalogue : public QTranslator {
    Q_OBJECT
public:
    using QTranslator::QTranslator;
    QString translate(const char *context, const char *sourceText, const char *disambiguation = nullptr,
                      int n = -1) const override;
    bool isEmpty() const override { return false; }
};

// A file list as the file dialog shows it, with the modification time in the console's locale.
class FileListLocaleProxy : public QIdentityProxyModel {
    Q_OBJECT
public:
    // The columns of the size and the modification time in the file system's model.
    static constexpr int kSizeColumn = 1;
    static constexpr int kDateColumn = 3;
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
};

// Gives `dialog` a list whose dates follow the console's locale (a native dialog, which draws its
// own list, leaves it unused).
void speakConsoleLocale(QFileDialog *dialog);

} // namespace tovalia
