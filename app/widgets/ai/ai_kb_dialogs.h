// The knowledge base's two dialogs: the document editor (a new text document or an existing one,
// with its switch for the AI) and the upload of files that the cloud service converts to text.
// Both are modal, are not closed by a click outside, and route Esc and the window's close to
// their own close step, which refuses while a request is in flight. They are framed as every
// dialog of the console (dialog_host.h).
#pragma once

#include "core/worker_api.h"
#include "models/ai/ai_models.h"

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QCoro/QCoroTask>
#include <exception>
#include <functional>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace tovalia {

class KbStore;
class KitText;

// ---- Upload rules

// The largest file the knowledge base takes: 10 MiB.
inline constexpr qint64 kKbMaxUploadBytes = 10'485'760;
// The longest converted text the upload preview shows.
inline constexpr int kKbPreviewChars = 1500;

// The name without its last extension: the text before the last "." unless that "." is the
// first character; otherwise the whole name.
QString kbStem(const QString &name);
// Why a file of this name and size is not sent, or none: the type's refusal, then too large,
// then empty.
std::optional<QString> kbLocalRefusal(const QString &name, qint64 size);
// Text for a header: UTF-8 percent-encoded as a URI component (letters, digits and - _ . ! ~ * ' ( ) stay).
QByteArray kbHeaderText(const QString &text);
// The upload's "Content-Type" for a file name.
QByteArray kbContentType(const QString &name);
// "X-File-Name", and "X-Title" when the trimmed title is not empty.
HeaderList kbUploadHeaders(const QString &name, const QString &title);
// The preview of a converted text: whole up to 1,500 characters, else cut with the note.
QString kbPreviewText(const QString &text);
// The text of a failed upload: a conversion refusal names itself, anything else as `aiErrText`.
QString kbUploadErrText(std::exception_ptr error);
// A file that cannot be sent as it stands at upload time; its message is shown as it is.
class KbFileError : public std::exception {
public:
    explicit KbFileError(QString message);
    QString message;
    const char *what() const noexcept override { return m_what.constData(); }

private:
    QByteArray m_what;
};
// Reads a regular file of at most `cap` bytes whole; throws KbFileError (the size message for a
// file that grew past the cap, "無法讀取檔案" for one that cannot be read).
QByteArray readKbUploadFile(const QString &path, qint64 cap = kKbMaxUploadBytes);

// ---- File picking

using KbFilesCallback = std::function<void(QStringList)>;

// Opens the open panel (widgets/common/file_panels) for several existing files ("上傳", one filter
// "文件" with the nine extensions); `done` gets the chosen paths, none when cancelled.
void pickKbFiles(QWidget *context, KbFilesCallback done);

// ---- Document editor

class KbDocEditorDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int kMaxTitle = 200;
    static constexpr int kMaxContent = 200'000;

    KbDocEditorDialog(KbStore *kb, std::optional<KbDoc> doc, QWidget *parent = nullptr);

    bool isNew() const { return m_isNew; }
    bool isDirty() const;
    bool isSaving() const { return m_saving; }
    bool isLoading() const { return m_loading; }
    const std::optional<QString> &loadError() const { return m_loadError; }
    // The first validation message that applies, or none.
    std::optional<QString> validationError() const;
    // The document a save returned (none unless a save succeeded).
    const std::optional<KbDoc> &savedDoc() const { return m_saved; }

    QLineEdit *titleField() const { return m_title; }
    QPlainTextEdit *contentField() const { return m_content; }
    QCheckBox *activeSwitch() const { return m_switch; }
    QPushButton *saveButton() const { return m_saveButton; }
    QPushButton *cancelButton() const { return m_cancel; }
    QString subtitleText() const;
    QString footnoteText() const;
    QString counterText() const;

    void save();
    // The close step: refused while saving; asks before unsaved changes go.
    void requestClose();
    void retryLoad();

Q_SIGNALS:
    // The dialog ended: the saved document, none when nothing was saved.
    void finishedWith(std::optional<KbDoc> saved);

protected:
    void reject() override;
    void closeEvent(QCloseEvent *event) override;

private:
    QCoro::Task<void> load();
    QCoro::Task<void> runSave();
    void applyDoc(const KbDoc &doc);
    void finish();
    void refresh();
    void rebuildHeaderIcon();

    QPointer<KbStore> m_kb;
    std::optional<KbDoc> m_doc;
    std::optional<KbDoc> m_saved;
    bool m_isNew;
    bool m_enabled = true;
    bool m_loading = false;
    std::optional<QString> m_loadError;
    bool m_saving = false;
    bool m_finished = false;
    bool m_asking = false;
    QString m_origTitle;
    QString m_origContent;
    bool m_origEnabled = true;

    QWidget *m_iconBox = nullptr;
    KitText *m_heading = nullptr;
    KitText *m_subtitle = nullptr;
    QCheckBox *m_switch = nullptr;
    QToolButton *m_close = nullptr;
    QStackedWidget *m_body = nullptr;
    QWidget *m_errorBox = nullptr;
    QLineEdit *m_title = nullptr;
    KitText *m_fileNote = nullptr;
    QPlainTextEdit *m_content = nullptr;
    KitText *m_footnote = nullptr;
    KitText *m_counter = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_saveButton = nullptr;
};

// Opens the editor over `context`'s window; `done` gets the saved document or none.
KbDocEditorDialog *showKbDocEditor(QWidget *context, KbStore *kb, std::optional<KbDoc> doc,
                                   std::function<void(std::optional<KbDoc>)> done);

// ---- Upload dialog

enum class UpState { ready, invalid, uploading, done, failed };

class KbUploadDialog : public QDialog {
    Q_OBJECT
public:
    struct Item {
        QString path;
        QString name;
        QLineEdit *title = nullptr; // owned by the dialog
        qint64 size = 0;
        UpState state = UpState::ready;
        std::optional<QString> error;
        std::optional<KbDoc> doc;
        bool expanded = false;
    };

    KbUploadDialog(KbStore *kb, const QStringList &files, QWidget *parent = nullptr);
    ~KbUploadDialog() override;

    const QList<Item> &items() const { return m_items; }
    bool isUploading() const { return m_uploading; }
    // The documents of the items that hold one, in queue order.
    QList<KbDoc> result() const;
    int pendingCount() const;
    // "3 / 3" while the bar shows, else empty.
    QString progressText() const;
    QPushButton *mainButton() const { return m_main; }
    QPushButton *moreButton() const { return m_more; }
    QToolButton *closeButton() const { return m_close; }
    // The preview shown for item `index` (empty when none).
    QString previewOf(int index) const;
    QString pillTextOf(int index) const;

    void addFiles(const QStringList &paths);
    void removeItem(int index);
    void toggleExpanded(int index);
    void start();
    void pickMore();
    // The close step: ignored while uploading.
    void requestClose();

Q_SIGNALS:
    void finishedWith(QList<KbDoc> docs);

protected:
    void reject() override;
    void closeEvent(QCloseEvent *event) override;

private:
    QCoro::Task<void> run();
    void rebuildRows();
    void refresh();
    QWidget *row(int index);

    QPointer<KbStore> m_kb;
    QList<Item> m_items;
    bool m_uploading = false;
    bool m_started = false;
    bool m_finished = false;

    QToolButton *m_close = nullptr;
    QProgressBar *m_bar = nullptr;
    KitText *m_barText = nullptr;
    QWidget *m_barBox = nullptr;
    QWidget *m_rows = nullptr;
    QVBoxLayout *m_rowsLayout = nullptr;
    KitText *m_doneText = nullptr;
    QPushButton *m_more = nullptr;
    QPushButton *m_main = nullptr;
};

// Opens the upload dialog over `context`'s window; `done` gets the created documents.
KbUploadDialog *showKbUploadDialog(QWidget *context, const QStringList &files, KbStore *kb,
                                   std::function<void(QList<KbDoc>)> done);

} // namespace tovalia
