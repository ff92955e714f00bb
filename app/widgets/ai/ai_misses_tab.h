// The unanswered-questions section of the AI page: the questions the AI could not answer, by
// status, with the detail of one question beside the list on wide windows; answering a question
// adds it to the knowledge base, ignoring or reopening moves it between the lists.
#pragma once

#include "models/ai/ai_models.h"
#include "widgets/ai/ai_page_parts.h"
#include "widgets/common/app_dialog.h"

#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>
#include <QCoro/QCoroTask>
#include <functional>
#include <optional>

class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QProgressBar;
class QVBoxLayout;

namespace tovalia {

class AiMissListModel;
class AiMissesStore;
class AiRowList;
class Callout;
class MissDetailView;
class MissRowDelegate;
class Clock;
class KbStore;
class KitText;
class SubNav;

// "填寫答案": answers one question through the store; `answered` gets the trimmed answer.
class ResolveDialog : public AppDialog {
    Q_OBJECT
public:
    ResolveDialog(const AiMiss &miss, AiMissesStore *store, QWidget *parent = nullptr);
    QPlainTextEdit *answerField() const { return m_answer; }
    bool isSaving() const { return m_saving; }
    void submit();

Q_SIGNALS:
    void answered(const QString &answer);

private:
    QCoro::Task<void> run(QString answer);
    void refresh();

    AiMiss m_miss;
    QPointer<AiMissesStore> m_store;
    QPlainTextEdit *m_answer = nullptr;
    Callout *m_error = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_save = nullptr;
    bool m_saving = false;
    std::optional<QString> m_errorText;
};

class AiMissesTab : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxAnswer = 2000;

    AiMissesTab(AiMissesStore *store, KbStore *kb, AiHeaderBuilder header, std::function<void()> onOpenKb,
                std::function<void()> onOpenTester, const Clock *clock, QWidget *parent = nullptr);
    ~AiMissesTab() override;

    QString status() const { return m_status; }
    bool isWide() const { return m_wide; }
    int listWidth() const;
    SubNav *filterNav() const { return m_nav; }
    // The question list: its rows, and the view that paints them.
    AiMissListModel *missModel() const { return m_model; }
    AiRowList *missList() const { return m_list; }
    QPlainTextEdit *answerField() const { return m_answer; }
    std::optional<AiMiss> current() const;
    const std::optional<QString> &answerError() const { return m_answerError; }
    bool isBusy(qint64 id) const { return m_busy.contains(id); }
    // The detail's pills and position as shown ("被問 5 次", "2 / 7").
    QString countText() const;
    bool countWarns() const;
    QString positionText() const;

    void select(const QString &status);
    void pick(const AiMiss &miss);
    void setStatus(const AiMiss &miss, const QString &status);
    void submitInline();
    void resolve(const AiMiss &miss);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QCoro::Task<void> runSetStatus(AiMiss miss, QString status, QString message);
    QCoro::Task<void> runSubmit(AiMiss miss, QString answer, std::optional<qint64> next);
    void afterResolved();
    void refresh();
    // The list's loading, error or empty view, or none when its rows show.
    QWidget *listState(const std::optional<QList<AiMiss>> &list);
    QString listStateKey(const std::optional<QList<AiMiss>> &list) const;
    QString detailKey(const std::optional<QList<AiMiss>> &list) const;
    void rowPart(const QModelIndex &index, int part);
    void rowTapped(const QModelIndex &index);
    std::optional<QList<AiMiss>> currentList() const;

    QPointer<AiMissesStore> m_store;
    QPointer<KbStore> m_kb;
    std::function<void()> m_onOpenKb;
    std::function<void()> m_onOpenTester;
    const Clock *m_clock;
    QString m_status = QStringLiteral("open");
    QSet<qint64> m_busy;
    std::optional<qint64> m_selectedId;
    std::optional<QString> m_answerError;
    bool m_wide = false;

    QToolButton *m_refresh = nullptr;
    QWidget *m_loading = nullptr;
    QWidget *m_card = nullptr;
    QWidget *m_listColumn = nullptr;
    SubNav *m_nav = nullptr;
    KitText *m_hint = nullptr;
    AiMissListModel *m_model = nullptr;
    MissRowDelegate *m_delegate = nullptr;
    AiRowList *m_list = nullptr;
    QWidget *m_stateScroll = nullptr;
    QVBoxLayout *m_listBodyLayout = nullptr;
    QString m_listStateKey;
    std::optional<QString> m_detailKey;
    QWidget *m_divider = nullptr;
    QWidget *m_detailPane = nullptr;
    QVBoxLayout *m_detailLayout = nullptr;
    MissDetailView *m_detail = nullptr;
    QWidget *m_detailEmpty = nullptr;
    QPlainTextEdit *m_answer = nullptr;
};

} // namespace tovalia
