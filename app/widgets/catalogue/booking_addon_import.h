// The dialog that turns existing services, or the options of services, into add-ons in one go:
// one candidate per service without options and one per option, those that cannot become an
// add-on marked with the reason, a pick, and the picked ones created one after another with a
// progress count. It answers the created add-ons (an empty list when closed without a run).
#pragma once

#include "models/catalogue/addon_logic.h"
#include "widgets/common/app_dialog.h"
#include "widgets/common/dialog_answer.h"

#include <QPointer>
#include <QCoro/QCoroTask>
#include <optional>

class QCheckBox;
class QPushButton;
class QScrollArea;

namespace tovalia {

class BookingStore;
class KitText;
class StatusPill;
class ToggleSwitch;

class AddonImportDialog : public AppDialog {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 620;
    static constexpr int kListMaxHeight = 380;

    AddonImportDialog(BookingStore *store, std::optional<qint64> excludeServiceId, QWidget *parent = nullptr);
    ~AddonImportDialog() override;

    bool isAnswered() const { return m_once.isAnswered(); }
    QList<Addon> answer() const { return m_once.answer(); }
    const QList<AddonCandidate> &candidates() const { return m_selection.candidates; }
    bool isImporting() const { return m_importing; }
    int doneCount() const { return m_done; }
    int countedSelection() const;

    QCheckBox *selectAll() const { return m_all; }
    QCheckBox *checkFor(const QString &key) const;
    // The second line of a candidate's row (its problem or its facts).
    QString lineFor(const QString &key) const;
    KitText *countLabel() const { return m_count; }
    ToggleSwitch *keepStaffSwitch() const { return m_keep; }
    QScrollArea *list() const { return m_list; }
    QPushButton *importButton() const { return m_import; }
    QPushButton *cancelButton() const { return m_cancel; }
    // The last failed run's text, empty when none.
    QString errorText() const;

    // What the import button does.
    void import();

Q_SIGNALS:
    void answered(const QList<tovalia::Addon> &created);

protected:
    void done(int result) override;

private:
    struct Line {
        QString key;
        QCheckBox *check = nullptr;
        KitText *second = nullptr;
    };

    QCoro::Task<void> runImport();
    void refresh();
    QList<Addon> storeAddons() const;

    QPointer<BookingStore> m_store;
    AddonImportSelection m_selection;
    bool m_keepStaff = true;
    bool m_importing = false;
    int m_done = 0;
    int m_runCount = 0;
    AnswerOnce<QList<Addon>> m_once;

    QCheckBox *m_all = nullptr;
    KitText *m_count = nullptr;
    QScrollArea *m_list = nullptr;
    QList<Line> m_lines;
    ToggleSwitch *m_keep = nullptr;
    KitText *m_keepSub = nullptr;
    KitText *m_error = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_import = nullptr;
};

AddonImportDialog *openAddonImportDialog(QWidget *context, BookingStore *store,
                                         std::optional<qint64> excludeServiceId = std::nullopt);
QCoro::Task<QList<Addon>> answerOf(AddonImportDialog *dialog);
// Opens the dialog over `context`'s window; the created add-ons, empty when closed without them.
QCoro::Task<QList<Addon>> showAddonImportDialog(QWidget *context, BookingStore *store,
                                                std::optional<qint64> excludeServiceId = std::nullopt);

} // namespace tovalia
