/*
 * Shows an update from the check to the saved file as one dialog that changes its state. Each show
 * function calls enter() for the texts and visible parts and then sets the buttons that belong to
 * the state. The dialog does no update work itself: it emits downloadRequested and
 * openFolderRequested, and the show functions put the progress on screen. The constructor starts
 * in the checking state.
 */
#include "platform/linux/update_dialog.h"

#include "models/byte_size_text.h"
#include "updater/update_rules.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/meters.h"

#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tovalia {
// The dialog's content, made before the frame so that the frame sizes itself to it.
class UpdateDialog::Body : public QWidget {
public:
    Body()
    {
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(12);
        message = wrappedKitText(QString(), textStyle(TextRole::bodyMedium), this);
        message->setSelectable(true);
        // Release notes come from the feed: plain text, no links and nothing fetched.
        notes = new QPlainTextEdit(this);
        notes->setReadOnly(true);
        // Tab skips the notes and goes on to the buttons, while a click still gives them the focus
        // for scrolling or copying.
        notes->setFocusPolicy(Qt::ClickFocus);
        notes->setAccessibleName(UpdateDialog::tr("版本說明"));
        notes->setMinimumHeight(140);
        notes->setMaximumHeight(260);
        meter = new MeterBar(0, 6, 101, this);
        progress = mutedKitText(QString(), TextRole::bodySmall, this);
        progress->setAccessibleName(UpdateDialog::tr("下載進度"));
        column->addWidget(message);
        column->addWidget(notes);
        column->addWidget(meter);
        column->addWidget(progress);
    }

    KitText *message;
    QPlainTextEdit *notes;
    MeterBar *meter;
    KitText *progress;
};

// The body must exist before the AppDialog base is constructed, which takes it as an argument.
// Delegation creates it first and lets the second constructor copy the pointers to its widgets.
UpdateDialog::UpdateDialog(QWidget *parent) : UpdateDialog(new Body, parent) {}

UpdateDialog::UpdateDialog(Body *body, QWidget *parent)
    : AppDialog(tr("軟體更新"), lineIcon(Icon::systemUpdate), body, parent), m_body(body), m_message(body->message),
      m_notes(body->notes), m_meter(body->meter), m_progress(body->progress)
{
    setObjectName(QStringLiteral("updateDialog"));
    setMaxWidth(520);
    showChecking();
}

QString UpdateDialog::message() const { return m_message->text(); }

// The common part of every state change. It sets each visibility and the destructive look anew, so
// nothing is left over from the state before.
void UpdateDialog::enter(State state, const QString &subtitle, const QString &message)
{
    m_state = state;
    setSubtitle(subtitle);
    m_message->setText(message);
    // Reads the notes already in the widget, so they must be set before enter() is called. An
    // offer without notes hides the box.
    m_notes->setVisible(state == State::Offer && !m_notes->toPlainText().isEmpty());
    m_meter->setVisible(state == State::Downloading || state == State::Verifying);
    m_progress->setVisible(state == State::Downloading || state == State::Verifying);
    setDestructive(state == State::Failed);
}

void UpdateDialog::showChecking()
{
    enter(State::Checking, QString(), tr("正在檢查更新…"));
    QPushButton *cancel = textButton(tr("取消"));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    setActions({cancel});
}

// The button accepts here, while the cancel button of the checking state rejects.
void UpdateDialog::showUpToDate(const QString &appVersion)
{
    enter(State::UpToDate, tr("已是最新版本"), tr("目前使用的 %1 版已是最新版本。").arg(appVersion));
    QPushButton *ok = filledButton(tr("好"));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    setActions({ok});
}

void UpdateDialog::showOffer(const AppcastItem &item, const QString &appVersion)
{
    QString text = tr("新版本 %1 已推出，目前使用的是 %2 版。").arg(item.displayVersion(), appVersion);
    // The date is that of the user's time zone: an update published at 20:00 UTC shows the next
    // day's date in Taiwan (UTC+8). An invalid date leaves the line out.
    if (item.published.isValid())
        text += QLatin1Char('\n') + tr("發布日期：%1").arg(QLocale(QLocale::Chinese, QLocale::Taiwan)
                                                               .toString(item.published.toLocalTime().date(), QLocale::ShortFormat));
    // A length of zero or less means there is no size to show, and the line is left out.
    if (item.enclosure.length > 0)
        text += QLatin1Char('\n') + tr("檔案大小：%1").arg(byteSizeText(item.enclosure.length));
    // Must come before enter(), which decides from this text whether the notes are shown.
    m_notes->setPlainText(item.releaseNotes);
    enter(State::Offer, tr("有新版本可以下載"), text);
    QPushButton *later = textButton(tr("稍後"));
    QPushButton *download = filledButton(tr("下載更新"));
    connect(later, &QPushButton::clicked, this, &QDialog::reject);
    // The button only emits the signal; the offer stays on screen until another show function is
    // called.
    connect(download, &QPushButton::clicked, this, &UpdateDialog::downloadRequested);
    setActions({later, download});
}

// Meant to be called again for each progress report. Only the first call sets the texts and the
// cancel button; later ones change the meter and the numbers, so the button is not replaced while
// the user is pressing it.
void UpdateDialog::showDownloading(qint64 taken, qint64 total)
{
    const bool entering = m_state != State::Downloading;
    if (entering)
        enter(State::Downloading, tr("正在下載更新"), tr("下載完成後會先驗證檔案的簽章。"));
    // 30 of 120 bytes gives 25 percent. A total of zero or less gives 0, which avoids a division
    // by zero.
    m_meter->setPercent(total > 0 ? 100.0 * double(taken) / double(total) : 0);
    m_progress->setText(tr("%1 / %2").arg(byteSizeText(taken), byteSizeText(total)));
    if (entering) {
        QPushButton *cancel = textButton(tr("取消下載"));
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
        setActions({cancel});
    }
}

void UpdateDialog::showVerifying()
{
    enter(State::Verifying, tr("正在驗證更新檔"), tr("正在確認更新檔的簽章…"));
    // The progress text keeps its last value from the download, as only the meter is set here.
    m_meter->setPercent(100);
    // An empty list takes the cancel button away, so the dialog offers no button while the
    // signature is checked.
    setActions({});
}

// The text says that the signature has been verified, so this may be called only after a
// successful check.
void UpdateDialog::showSaved(const QString &path)
{
    enter(State::Saved, tr("更新檔已下載"),
          tr("更新檔已通過簽章驗證，儲存在：\n%1\n\n請結束 Tovalia 後自行安裝這個檔案。").arg(path));
    QPushButton *folder = outlinedButton(tr("開啟資料夾"));
    QPushButton *done = filledButton(tr("完成"));
    // Opening the folder leaves the dialog open; only the other button closes it with accept.
    connect(folder, &QPushButton::clicked, this, &UpdateDialog::openFolderRequested);
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
    setActions({folder, done});
}

// The message is shown as given, so the caller must pass text that is ready for the user. Closing
// rejects the dialog, as cancelling does.
void UpdateDialog::showFailed(const QString &message)
{
    enter(State::Failed, tr("更新失敗"), message);
    QPushButton *close = filledButton(tr("關閉"));
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    setActions({close});
}

} // namespace tovalia
