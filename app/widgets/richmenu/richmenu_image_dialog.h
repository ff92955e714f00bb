// "上傳背景圖": the background picture of one rich-menu page, chosen through the open panel or a
// typed path. The file is read once, within its cap; a PNG or JPEG that already measures 2500 × the
// page's height within 1 MiB is taken unchanged, any other picture is cropped to the page with the
// default cover frame and compressed on the worker. "使用這張圖" answers the prepared picture once
// by `answered`; closing otherwise answers none.
#pragma once

#include "models/richmenu/rich_menu_state.h"
#include "widgets/common/app_dialog.h"
#include "widgets/common/dialog_answer.h"

#include <optional>
#include <qcoro/qcorotask.h>

class QLineEdit;
class QProgressBar;
class QPushButton;

namespace tovalia {

class KitText;

// Files above this are refused before they are read.
inline constexpr qint64 kRmImageFileCap = 83'886'080;

class RichMenuImageDialog : public AppDialog {
    Q_OBJECT
public:
    RichMenuImageDialog(const QList<RichMenuArea> &areas, const QString &size, QWidget *parent = nullptr);
    ~RichMenuImageDialog() override;

    QLineEdit *pathField() const { return m_path; }
    QPushButton *browseButton() const { return m_browse; }
    // "檢查圖片" until something is picked, then "使用這張圖".
    QPushButton *mainButton() const { return m_main; }
    // The failure under the path field, empty while there is none.
    QString errorText() const;
    // "讀取圖片…" or "壓縮圖片…" while working, else empty.
    QString busyText() const;
    // The prepared picture, once there is one.
    const std::optional<PickedRichMenuImage> &picked() const { return m_picked; }
    // "PNG・2500 × 1686・812 KB" and the notes of the preparation, once picked.
    QString resultText() const;
    bool isAnswered() const { return m_once.isAnswered(); }
    std::optional<PickedRichMenuImage> answer() const { return m_once.answer(); }

    // Reads the path field's file and prepares it.
    void read();

Q_SIGNALS:
    void answered(std::optional<PickedRichMenuImage> picked);
    // The preparation of the last read ended (picked or failed).
    void settled();

protected:
    void done(int result) override;

private:
    void browse();
    void resetPicked();
    void setBusy(const QString &text);
    void fail(const QString &text);
    void refresh();
    QCoro::Task<void> process(QByteArray bytes);

    QList<RichMenuArea> m_areas;
    int m_height;
    QLineEdit *m_path = nullptr;
    QPushButton *m_browse = nullptr;
    QPushButton *m_main = nullptr;
    QPushButton *m_cancel = nullptr;
    QProgressBar *m_progress = nullptr;
    KitText *m_busy = nullptr;
    KitText *m_error = nullptr;
    KitText *m_result = nullptr;
    KitText *m_tip = nullptr;
    QString m_busyText;
    int m_readSeq = 0;
    std::optional<PickedRichMenuImage> m_picked;
    AnswerOnce<std::optional<PickedRichMenuImage>> m_once;
};

RichMenuImageDialog *showRichMenuImageDialog(QWidget *context, const QList<RichMenuArea> &areas, const QString &size);
QCoro::Task<std::optional<PickedRichMenuImage>> answerOf(RichMenuImageDialog *dialog);

} // namespace tovalia
