// The dialog that merges two records of one person: the member searches the other record, chooses
// which of the two stays, and the cloud service moves bookings, tags and custom answers to it and
// removes the other. Two records both bound to LINE cannot be merged. It answers once, by
// `answered`: the id of the record kept after a merge, none when it goes otherwise.
#pragma once

#include "models/customer/customer_api.h"
#include "models/customer/customer_models.h"
#include "widgets/common/app_dialog.h"
#include "widgets/common/dialog_answer.h"

#include <QList>
#include <optional>
#include <QCoro/QCoroTask>

class QButtonGroup;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QVBoxLayout;

namespace tovalia {

class Callout;
class KitText;
class ListRow;
class SpinnerWidget;
class WorkspaceController;

// Whether the member may merge customers ("customers.merge").
bool canMergeCustomers(const WorkspaceController *ws);

class MergeCustomerDialog : public AppDialog {
    Q_OBJECT
public:
    static constexpr int kSearchLimit = 8;
    static constexpr int kResultsMaxHeight = 220;

    // Starts the search for the current customer's phone, else his name, when there is one.
    MergeCustomerDialog(CustomerApi api, const Customer &current, QWidget *parent = nullptr);
    ~MergeCustomerDialog() override;

    bool isAnswered() const { return m_once.isAnswered(); }
    std::optional<qint64> answer() const { return m_once.answer(); }

    QLineEdit *searchField() const { return m_field; }
    const QList<Customer> &results() const { return m_results; }
    bool searching() const { return m_searching; }
    const std::optional<Customer> &selected() const { return m_selected; }
    bool keepCurrent() const { return m_keepCurrent; }
    bool merging() const { return m_merging; }
    const std::optional<QString> &errorText() const { return m_error; }
    // The muted line shown instead of the results; empty while the results show.
    QString placeholderText() const;
    const QList<ListRow *> &resultRows() const { return m_rows; }
    QRadioButton *keepCurrentChoice() const { return m_keepThis; }
    QRadioButton *keepOtherChoice() const { return m_keepOther; }
    // The LINE conflict warning, shown when both records are bound to LINE.
    Callout *lineConflict() const { return m_conflict; }
    QPushButton *mergeButton() const { return m_merge; }
    QPushButton *cancelButton() const { return m_cancel; }

    // A result row's subtitle: the phone, the LINE state, the visits.
    static QString resultSubtitle(const Customer &customer);
    bool bothOnLine() const;

Q_SIGNALS:
    void answered(std::optional<qint64> keptId);

protected:
    void done(int result) override;

private:
    MergeCustomerDialog(CustomerApi api, const Customer &current, QWidget *content, QWidget *parent);
    QCoro::Task<void> search(QString text);
    QCoro::Task<void> runMerge();
    void select(const Customer &customer);
    void refresh();
    void rebuildRows();
    bool stillOpen() const { return !m_once.isAnswered(); }

    CustomerApi m_api;
    Customer m_current;
    QList<Customer> m_results;
    bool m_searching = false;
    std::optional<Customer> m_selected;
    bool m_keepCurrent = true;
    bool m_merging = false;
    std::optional<QString> m_error;
    quint64 m_searchNumber = 0;
    AnswerOnce<std::optional<qint64>> m_once;

    QLineEdit *m_field = nullptr;
    SpinnerWidget *m_spinner = nullptr;
    QWidget *m_resultsScroll = nullptr;
    QWidget *m_resultsBox = nullptr;
    QVBoxLayout *m_resultsColumn = nullptr;
    KitText *m_placeholder = nullptr;
    QList<ListRow *> m_rows;
    QWidget *m_keepBox = nullptr;
    QButtonGroup *m_keepGroup = nullptr;
    QRadioButton *m_keepThis = nullptr;
    KitText *m_keepThisSub = nullptr;
    QRadioButton *m_keepOther = nullptr;
    KitText *m_keepOtherSub = nullptr;
    Callout *m_conflict = nullptr;
    Callout *m_errorCallout = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_merge = nullptr;
};

// Opens the dialog over `context`'s window.
MergeCustomerDialog *openMergeCustomerDialog(QWidget *context, CustomerApi api, const Customer &current);
QCoro::Task<std::optional<qint64>> answerOf(MergeCustomerDialog *dialog);

} // namespace tovalia
