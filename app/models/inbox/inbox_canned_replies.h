// Canned replies: the shop's saved answers, with an optional slash command by which the composer
// finds them and a free-text category by which the manager groups them. The store loads, creates,
// changes and deletes them on the cloud service, answers searches, lists the categories and asks
// the service to fill the template variables of a reply for one conversation. It holds no timer
// and never reloads by itself.
#pragma once

#include "core/json.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QCoro/QCoroTask>
#include <optional>

class QRegularExpression;

namespace tovalia {

class WorkerApi;

struct CannedReply {
    qint64 id = 0; // 0 until saved
    QString title;
    QString text;
    qint64 sort = 0;
    QString shortcut; // empty or "/…"
    QString category;

    // Lenient: the inbox readers; "updated_at" is ignored.
    static CannedReply fromJson(const Json &obj);
    // Exactly "title", "text", "shortcut", "category".
    Json toJson() const;

    // A stored shortcut is empty or matches this whole: "/" and 1 to 20 of a–z, 0–9, "_", "-".
    static const QRegularExpression &shortcutPattern();
    static bool shortcutValid(const QString &shortcut);
    // The ten template variables, in the order they are offered.
    static const QStringList &variables();
    // The description of a variable; empty for any other text.
    static QString variableHint(const QString &variable);

    bool operator==(const CannedReply &) const = default;
};

// The text the service filled in and the variables it had no data for.
struct RenderedText {
    QString text;
    QStringList missing;
    bool operator==(const RenderedText &) const = default;
};

class CannedRepliesController : public QObject {
    Q_OBJECT
public:
    // `api` outlives the controller, or the controller is destroyed first.
    explicit CannedRepliesController(WorkerApi *api, QObject *parent = nullptr);

    // Sorted by sort, then id. Replaced whole on every change.
    const QList<CannedReply> &items() const { return m_items; }
    bool loading() const { return m_loading; }
    bool loaded() const { return m_loaded; }
    const std::optional<QString> &error() const { return m_error; }

    // GET "/v1/canned-replies". Returns at once while a load runs (even when forced) and, unless
    // forced, once a load has succeeded. Never throws: a failure goes to error().
    QCoro::Task<void> load(bool force = false);
    // POST with `requestKey` (a fresh one when empty), then a forced load (after a load already
    // running, whose list may predate the change). The request's failure reaches the caller. A
    // caller that may repeat a create whose answer was lost keeps its key until one succeeds:
    // the service stores a key's reply once.
    QCoro::Task<void> create(CannedReply reply, QString requestKey = {});
    // A fresh request key from the client's clock.
    QString newRequestKey() const;
    // PUT "/v1/canned-replies/<id>", then a forced load as create does.
    QCoro::Task<void> update(qint64 id, CannedReply reply);
    // DELETE; on success the item leaves the list without a reload.
    QCoro::Task<void> remove(qint64 id);

    // The distinct trimmed non-empty categories, in code-unit order.
    QStringList categories() const;
    // Shortcut prefix hits, then title hits, then text hits, each in stored order; items() itself
    // for an empty query.
    QList<CannedReply> match(const QString &query) const;
    // The text with its variables filled for a conversation; no request for a text without "{".
    QCoro::Task<RenderedText> render(QString text, qint64 conversationId);

Q_SIGNALS:
    void changed();
    // A load has ended (after changed()).
    void loadFinished();

private:
    QCoro::Task<void> reloadAfterChange();

    QPointer<WorkerApi> m_api;
    QList<CannedReply> m_items;
    bool m_loading = false;
    bool m_loaded = false;
    std::optional<QString> m_error;
};

// The trimmed category of a reply (the manager's grouping key).
inline QString cannedCategory(const CannedReply &r) { return r.category.trimmed(); }

} // namespace tovalia
