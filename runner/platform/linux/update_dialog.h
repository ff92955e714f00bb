// The updater's one window on Linux: the check, the offer, the download with its progress, the
// verification and the result, one state at a time.
#pragma once

#include "widgets/common/app_dialog.h"

class QPlainTextEdit;
class QPushButton;

namespace tovalia {

class KitText;
class MeterBar;
struct AppcastItem;

class UpdateDialog final : public AppDialog {
    Q_OBJECT
public:
    enum class State { Checking, UpToDate, Offer, Downloading, Verifying, Saved, Failed };

    explicit UpdateDialog(QWidget *parent = nullptr);

    void showChecking();
    void showUpToDate(const QString &appVersion);
    void showOffer(const AppcastItem &item, const QString &appVersion);
    void showDownloading(qint64 taken, qint64 total);
    void showVerifying();
    void showSaved(const QString &path);
    void showFailed(const QString &message);

    State state() const { return m_state; }
    QString message() const;

Q_SIGNALS:
    void downloadRequested();
    void openFolderRequested();

private:
    class Body;
    UpdateDialog(Body *body, QWidget *parent);
    void enter(State state, const QString &subtitle, const QString &message);

    State m_state = State::Checking;
    Body *m_body;
    KitText *m_message;
    QPlainTextEdit *m_notes;
    MeterBar *m_meter;
    KitText *m_progress;
};

} // namespace tovalia
