// The pieces of the backup page's restore block: one section row of the checklist, the
// confirmation before a restore and the panel that reports a finished one.
#pragma once

#include "models/setup/backup_file.h"
#include "widgets/common/app_dialog.h"
#include "widgets/common/dialog_answer.h"

#include <QCoro/QCoroTask>
#include <QWidget>
#include <functional>
#include <optional>

class QCheckBox;
class QPushButton;

namespace tovalia {

class KitText;

QIcon backupSectionIcon(const QString &key);

// One restorable section of a chosen file: its box, icon, label and detail, and what the file holds
// of it. A section the file lacks is drawn at half opacity and cannot be ticked.
class BackupSectionRow : public QWidget {
    Q_OBJECT
public:
    // `counts`: the file's counts of the section; none when the file lacks it.
    BackupSectionRow(const QString &key, const TableCounts *counts, bool selected, bool enabled, QWidget *parent = nullptr);

    QString key() const { return m_key; }
    bool isPresent() const { return m_present; }
    QCheckBox *box() const { return m_box; }
    QString secondLine() const;

Q_SIGNALS:
    void toggled(const QString &key, bool on);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QString m_key;
    bool m_present;
    QCheckBox *m_box = nullptr;
    KitText *m_second = nullptr;
};

struct RestoreConfirmAnswer {
    bool backupFirst = true;
};

class RestoreConfirmDialog : public AppDialog {
    Q_OBJECT
public:
    RestoreConfirmDialog(const QStringList &sections, QWidget *parent = nullptr);
    ~RestoreConfirmDialog() override;

    bool isAnswered() const { return m_once.isAnswered(); }
    std::optional<RestoreConfirmAnswer> answer() const { return m_once.answer(); }
    QCheckBox *backupFirstBox() const { return m_backupFirst; }
    QPushButton *confirmButton() const { return m_confirm; }
    QPushButton *cancelButton() const { return m_cancel; }

Q_SIGNALS:
    void answered(const std::optional<RestoreConfirmAnswer> &answer);

protected:
    void done(int result) override;

private:
    AnswerOnce<std::optional<RestoreConfirmAnswer>> m_once;
    QCheckBox *m_backupFirst;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_confirm = nullptr;
};

// Asks before the chosen sections are emptied and restored; none when cancelled.
QCoro::Task<std::optional<RestoreConfirmAnswer>> showRestoreConfirmDialog(QWidget *context, QStringList sections);

// The outcome of a finished restore.
class RestoreResultPanel : public QWidget {
    Q_OBJECT
public:
    RestoreResultPanel(const QStringList &sections, const SectionCounts &restored, QWidget *parent = nullptr);

    QStringList lines() const { return m_lines; }
    // "前往圖文選單" when the rich menus were restored; none otherwise.
    QPushButton *richMenuButton() const { return m_richMenu; }
    KitText *draftNote() const { return m_draftNote; }
    KitText *otherPagesNote() const { return m_otherPages; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QStringList m_lines;
    QPushButton *m_richMenu = nullptr;
    KitText *m_draftNote = nullptr;
    KitText *m_otherPages = nullptr;
};

} // namespace tovalia
