// The dialog behind "加入顧客" of the broadcast audience: it searches the customer register as the
// shop types and answers with the one customer clicked, or nothing when it closes otherwise. Only
// customers bound to a LINE user are listed, and none of those the audience already names.
#pragma once

#include "models/customer/customer_api.h"
#include "models/customer/customer_models.h"
#include "widgets/common/app_dialog.h"
#include "widgets/common/dialog_answer.h"

#include <QList>
#include <QSet>
#include <QCoro/QCoroTask>
#include <optional>

class QLineEdit;
class QNetworkAccessManager;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QTimer;
class QVBoxLayout;

namespace tovalia {

class KitText;
class ListRow;

class BroadcastCustomerPickerDialog : public AppDialog {
    Q_OBJECT
public:
    static constexpr int kDebounceMs = 300;
    static constexpr int kLimit = 20;
    static constexpr int kBodyWidth = 420;
    static constexpr int kBodyHeight = 380;

    // `network` fetches the avatars' pictures (none: letters only). Searches at once with the
    // empty text.
    BroadcastCustomerPickerDialog(CustomerApi api, QSet<qint64> exclude, QNetworkAccessManager *network = nullptr,
                                  QWidget *parent = nullptr);
    ~BroadcastCustomerPickerDialog() override;

    bool isAnswered() const { return m_once.isAnswered(); }
    std::optional<Customer> answer() const { return m_once.answer(); }

    // A row's second line: the phone when there is one and "到店 n 次", joined by " · ".
    static QString rowSubtitle(const Customer &customer);

    QLineEdit *searchField() const { return m_field; }
    QTimer *debounce() const { return m_debounce; }
    QProgressBar *progressBar() const { return m_progress; }
    const QList<Customer> &results() const { return m_results; }
    const QList<ListRow *> &rows() const { return m_rows; }
    bool searching() const { return m_searching; }
    // Whether the no-match text shows instead of the list.
    bool showsNoMatch() const;
    KitText *noMatchText() const { return m_noMatch; }
    QPushButton *cancelButton() const { return m_cancel; }
    // The row ↓ and ↑ in the search field moved to, which Enter picks; -1 for none.
    int currentRow() const { return m_current; }

Q_SIGNALS:
    void answered(std::optional<tovalia::Customer> customer);

protected:
    void done(int result) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    BroadcastCustomerPickerDialog(CustomerApi api, QSet<qint64> exclude, QNetworkAccessManager *network,
                                  QWidget *content, QWidget *parent);
    void onChanged(const QString &text);
    QCoro::Task<void> search(QString text);
    void choose(const Customer &customer);
    void refresh();
    void rebuildRows();
    void setCurrentRow(int index);
    void pickCurrent();

    CustomerApi m_api;
    QSet<qint64> m_exclude;
    QNetworkAccessManager *m_network;
    AnswerOnce<std::optional<Customer>> m_once;
    QList<Customer> m_results;
    bool m_searching = false;
    quint64 m_searchSeq = 0;
    QString m_pending;

    QLineEdit *m_field = nullptr;
    QTimer *m_debounce = nullptr;
    QProgressBar *m_progress = nullptr;
    QWidget *m_progressStrip = nullptr;
    QStackedWidget *m_states = nullptr;
    KitText *m_noMatch = nullptr;
    QVBoxLayout *m_rowsColumn = nullptr;
    QList<ListRow *> m_rows;
    int m_current = -1;
    QScrollArea *m_scroll = nullptr;
    QPushButton *m_cancel = nullptr;
};

// Waits for the picker's answer.
QCoro::Task<std::optional<Customer>> answerOf(BroadcastCustomerPickerDialog *dialog);

} // namespace tovalia
