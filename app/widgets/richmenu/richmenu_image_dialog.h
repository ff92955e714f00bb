// "上傳背景圖": the background picture of one rich-menu page, chosen through the open panel or a
// typed path. The file is read once, off the UI thread and within its cap. A PNG or JPEG that
// already measures 2500 × the page's height within 1 MiB is taken unchanged without decoding; any
// other picture is decoded on the worker (with a fallback reader for formats the decoder does not
// know), cropped in the crop dialog when its size differs from the page's, else compressed on the
// worker. "使用這張圖" answers the prepared picture once by `answered`; closing otherwise answers
// none. Whatever arrives after the dialog closed is dropped.
#pragma once

#include "models/richmenu/image_prep.h"
#include "models/richmenu/rich_menu_state.h"
#include "widgets/common/app_dialog.h"
#include "widgets/common/dialog_answer.h"
#include "widgets/richmenu/richmenu_crop_dialog.h"

#include <QImage>
#include <QPointer>
#include <optional>
#include <qcoro/qcorotask.h>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QToolButton;

namespace tovalia {

class Callout;
class KitText;

// Files above this are refused before they are read.
inline constexpr qint64 kRmImageFileCap = 83'886'080;

class RichMenuImageDialog : public AppDialog {
    Q_OBJECT
public:
    RichMenuImageDialog(const QList<RichMenuArea> &areas, const QString &size, QWidget *parent = nullptr);
    ~RichMenuImageDialog() override;

    // A typed or pasted path as the file system knows it: blanks around it and a pair of quotes
    // around it gone, a local "file://" URL turned into its path, "\ " into a blank (a path copied
    // from a terminal), and a leading "~" into the home folder when there is one.
    static QString normalizePath(const QString &text);
    // The user's real home folder; none when unknown.
    static std::optional<QString> realHome();
    // A picture the image decoder does not know, read by Qt's image readers of the formats the open
    // panel offers; none for anything else, for a header above the pixel limit and on any failure.
    // Blocking: run it on a worker.
    static std::optional<RmSource> decodeWithEngine(const RmInput &input);

    QLineEdit *pathField() const { return m_path; }
    QPushButton *browseButton() const { return m_browse; }
    // The arrow button after the path ("檢查圖片").
    QToolButton *checkButton() const { return m_check; }
    // "檢查圖片", "裁切圖片…" or "使用這張圖".
    QPushButton *mainButton() const { return m_main; }
    QPushButton *cancelButton() const { return m_cancel; }
    // "重新裁切" on the result card.
    QPushButton *recropButton() const { return m_recrop; }
    // The failure under the path field, empty while there is none.
    QString errorText() const;
    // "讀取圖片…" or "壓縮圖片…" while working, else empty.
    QString busyText() const { return m_busyText; }
    // The callout of a picture that waits for its crop, empty while none shows.
    QString cropNotice() const;
    // The prepared picture, once there is one.
    const std::optional<PickedRichMenuImage> &picked() const { return m_picked; }
    // "PNG・2500 × 1686・812 KB" and the notes of the preparation (or the plain-use line), once picked.
    QString resultText() const;
    bool isCropPending() const { return m_cropPending; }
    const std::optional<RmRect> &cropRect() const { return m_cropRect; }
    RmBg background() const { return m_bg; }
    bool holdsSource() const { return m_source.has_value(); }
    bool holdsPreview() const { return !m_preview.isNull(); }
    // The crop dialog while it is open.
    RichMenuCropDialog *cropDialog() const { return m_cropDialog; }
    bool isAnswered() const { return m_once.isAnswered(); }
    std::optional<PickedRichMenuImage> answer() const { return m_once.answer(); }

    // Reads the path field's file and prepares it.
    void read();

Q_SIGNALS:
    void answered(std::optional<PickedRichMenuImage> picked);
    // The work of the last read or crop ended: picked, failed, or waiting for a crop.
    void settled();
    // The progress text changed ("讀取圖片…", "壓縮圖片…", or empty when idle).
    void busyChanged(const QString &text);
    // The crop dialog opened.
    void cropOpened(RichMenuCropDialog *dialog);

protected:
    void done(int result) override;

private:
    void browse();
    void resetPicked();
    void setBusy(const QString &text);
    void fail(const QString &text);
    void finish(const RmPrepResult &result);
    void refresh();
    void startCrop();
    // The dialog closed, or a newer read or reset came since `seq`: the work's result is dropped.
    static bool gone(const QPointer<RichMenuImageDialog> &self, int seq);
    QCoro::Task<void> readFile(QString path);
    QCoro::Task<void> process(RmInput input);
    QCoro::Task<void> openCrop();
    QCoro::Task<void> makeThumbnail(QByteArray bytes);

    QList<RichMenuArea> m_areas;
    QString m_size;
    int m_height;
    QLineEdit *m_path = nullptr;
    QToolButton *m_check = nullptr;
    QPushButton *m_browse = nullptr;
    QPushButton *m_main = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_recrop = nullptr;
    QProgressBar *m_progress = nullptr;
    KitText *m_busy = nullptr;
    KitText *m_error = nullptr;
    QWidget *m_tip = nullptr;
    Callout *m_cropCallout = nullptr;
    QWidget *m_card = nullptr;
    QLabel *m_thumb = nullptr;
    KitText *m_resultTitle = nullptr;
    KitText *m_resultNotes = nullptr;

    QString m_busyText;
    QString m_errorText;
    int m_seq = 0; // every read and reset starts a new one; older work is dropped
    std::optional<PickedRichMenuImage> m_picked;
    std::optional<RmPrepResult> m_result;
    QByteArray m_bytes;
    std::optional<RmSource> m_source;
    QImage m_preview;
    std::optional<RmRect> m_cropRect;
    RmBg m_bg = RmBg::White;
    bool m_cropPending = false;
    QPointer<RichMenuCropDialog> m_cropDialog;
    AnswerOnce<std::optional<PickedRichMenuImage>> m_once;
};

RichMenuImageDialog *showRichMenuImageDialog(QWidget *context, const QList<RichMenuArea> &areas, const QString &size);
QCoro::Task<std::optional<PickedRichMenuImage>> answerOf(RichMenuImageDialog *dialog);

} // namespace tovalia
