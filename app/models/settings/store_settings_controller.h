// What the store settings editor decides, apart from how it looks: the edit state (the document
// and the values being edited), the reads that fill it — the document and the LINE status side by
// side, once; the staff list for the notification card; the opening-hours preview for the shop
// card — the save of what changed and the discard, with the states and failures of each. The
// editor draws the state after every `changed`, lets its inputs take the values again on
// `valuesReplaced`, and shows every `notice` as a one-line message. Answers that arrive after the
// controller is gone are dropped.
#pragma once

#include "models/settings/line_connection.h"
#include "models/settings/store_settings_edit.h"
#include "models/staff/staff_models.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <optional>

namespace tovalia {

class WorkerApi;
class WorkspaceController;

// The cards of the editor; the settings page shows a few of them at a time.
enum class StoreCard { shop, autoReply, replyRules, notify, line };
using StoreCards = QSet<StoreCard>;

// The opening-hours preview as the editor has fetched it.
struct StoreHoursState {
    std::optional<HoursPreview> preview;
    bool loading = false;
    std::optional<QString> error;
    // The service offers the preview and the hours flag.
    bool supported = false;
};

// The LINE connection as the editor has read it.
struct StoreLineState {
    std::optional<LineStatus> status;
    bool loading = false;
    std::optional<QString> error;
};

// The staff list as the editor has fetched it: none until it arrived.
struct StoreStaffState {
    std::optional<QList<StaffMember>> members;
    bool loading = false;
    std::optional<QString> error;
};

class StoreSettingsController : public QObject {
    Q_OBJECT
public:
    StoreSettingsController(WorkspaceController *ws, StoreCards cards, QObject *parent = nullptr);
    ~StoreSettingsController() override;

    WorkspaceController *workspace() const;

    // The cards shown now. A shop card that arrives fetches the hours preview again, a
    // notification card the staff list (once the document is there).
    void setCards(StoreCards cards);
    const StoreCards &cards() const { return m_cards; }

    // The state.
    StoreSettingsEdit &edit() { return m_edit; }
    const StoreSettingsEdit &edit() const { return m_edit; }
    bool isLoading() const { return m_loading; }
    const std::optional<QString> &loadError() const { return m_loadError; }
    bool isSaving() const { return m_saving; }
    // The bar's message in place of its usual text: a refused or failed save.
    const std::optional<QString> &barMessage() const { return m_barMessage; }
    // A save was refused for the fields: every field shows its error.
    bool showErrors() const { return m_showErrors; }
    // The preview with `supported` as it stands.
    StoreHoursState hours() const;
    // The service answered the preview with "not_found": no preview for the editor's life.
    bool hoursUnsupported() const { return m_hoursUnsupported; }
    const StoreLineState &line() const { return m_line; }
    const StoreStaffState &staff() const { return m_staff; }
    bool deployed() const;
    bool dirty() const { return m_edit.dirty(); }
    bool hoursSupported() const;
    // The cloud service keeps staff recipients (0.10.0 on).
    bool staffVersion() const;

    // The document and the LINE status, side by side, unless the document is there, on its way
    // or failed (a failed read is tried again only by load()).
    void maybeLoad();
    QCoro::Task<void> load();
    QCoro::Task<void> loadLine();
    // Only while the notification card shows and the service keeps staff recipients.
    QCoro::Task<void> loadStaff();
    QCoro::Task<void> loadHours();
    // Sends what differs from the document; fields that fail their checks send nothing and
    // show their errors. What was typed while the save was on its way stays.
    QCoro::Task<void> save();
    // The values go back to the document's.
    void discard();
    // A value was changed in an input: the bar's message goes.
    void edited();
    // The keyword input's text added to the skip keywords (see addKeywords in reply_rules.h);
    // true when the input is to be emptied.
    bool addKeywords(const QString &input);
    void removeKeyword(const QString &keyword);
    // Typing into the keyword input clears its message.
    void clearKeywordError();
    // The LINE connection page closed: the LINE status and the cloud status are read again.
    void lineClosed();

Q_SIGNALS:
    void changed();
    // The edit's values were replaced (a load, a save or a discard): the inputs take them.
    void valuesReplaced();
    // A one-line message for the member.
    void notice(const QString &text);

private:
    WorkerApi *api() const;

    QPointer<WorkspaceController> m_ws;
    StoreCards m_cards;
    StoreSettingsEdit m_edit;
    bool m_loading = false;
    std::optional<QString> m_loadError;
    bool m_saving = false;
    std::optional<QString> m_barMessage;
    bool m_showErrors = false;
    bool m_hoursUnsupported = false;
    StoreHoursState m_hours;
    StoreLineState m_line;
    StoreStaffState m_staff;
};

} // namespace tovalia
