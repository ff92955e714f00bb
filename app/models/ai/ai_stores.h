// The AI page's server data for its views: knowledge documents, unanswered questions by status
// and the shop's outside-provider keys with their model lists. Loads never throw (they keep an
// error text and the last good data); changes throw to the calling view and change the store only
// after a successful reply. A released store changes no more listeners.
#pragma once

#include "core/settling_reply_order.h"
#include "models/ai/ai_models.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QCoro/QCoroTask>
#include <chrono>
#include <exception>
#include <optional>

namespace tovalia {

class WorkerApi;

// The text the AI views show for a failure: the user message of an ApiException or a
// NetworkException, otherwise "發生錯誤：" and the error's text.
QString aiErrText(const std::exception &error);
// The same for a caught failure of any kind.
QString aiErrText(std::exception_ptr error);

// What the three stores share: the change signal and the release.
class AiStore : public QObject {
    Q_OBJECT
public:
    // Sets the released flag and drops every listener; nothing is notified afterwards.
    virtual void release();
    bool released() const { return m_released; }
    // The client the store talks through (the views' own reads go through it too).
    WorkerApi *api() const { return m_api; }

Q_SIGNALS:
    void changed();

protected:
    AiStore(WorkerApi *api, QObject *parent);
    void notify();

    WorkerApi *m_api;

private:
    bool m_released = false;
};

class KbStore : public AiStore {
    Q_OBJECT
public:
    explicit KbStore(WorkerApi *api, QObject *parent = nullptr);

    const QList<KbDoc> &docs() const { return m_docs; }
    qint64 totalChars() const { return m_totalChars; }
    bool loading() const { return m_loading; }
    bool loaded() const { return m_loaded; }
    const std::optional<QString> &error() const { return m_error; }
    int activeCount() const;

    // GET "/v1/kb". A reply overtaken by a later load is dropped; so is one sent before a
    // change (create, update, delete), and the list is then read again once the changes end.
    QCoro::Task<void> load();
    // The changes merge their document into the list, unless a later change of the same
    // document has already landed.
    QCoro::Task<std::optional<KbDoc>> create(QString content, QString title, QString status = QStringLiteral("active"));
    // PUT of `changes` (any of "title", "content", "status").
    QCoro::Task<std::optional<KbDoc>> update(qint64 id, Json changes);
    QCoro::Task<void> deleteDoc(qint64 id);

    // A known id keeps its place, a new one goes first; the total is recounted.
    void upsert(const KbDoc &doc);
    void remove(qint64 id);

private:
    // False when a later change of document `id` has landed; else records `write` as landed.
    bool docWriteLanded(qint64 id, quint64 write);

    QList<KbDoc> m_docs;
    qint64 m_totalChars = 0;
    bool m_loading = false;
    bool m_loaded = false;
    std::optional<QString> m_error;
    SettlingReplyOrder m_order;
    quint64 m_lastRead = 0;
    quint64 m_docWrites = 0;
    QHash<qint64, quint64> m_docWritesApplied;
};

// The number of open questions, for the page's badge.
class AiOpenCount : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    std::optional<qint64> value() const { return m_value; }
    void setValue(std::optional<qint64> value);

Q_SIGNALS:
    void changed();

private:
    std::optional<qint64> m_value;
};

class AiMissesStore : public AiStore {
    Q_OBJECT
public:
    static constexpr qint64 kMaxTotal = 1'073'741'824;

    explicit AiMissesStore(WorkerApi *api, QObject *parent = nullptr);

    // None: not loaded, to be loaded when shown.
    std::optional<QList<AiMiss>> list(const QString &status) const { return m_lists.value(status); }
    std::optional<qint64> total(const QString &status) const;
    std::optional<QString> error(const QString &status) const;
    const QSet<QString> &loadingStatuses() const { return m_loadingStatuses; }
    AiOpenCount *openCount() const { return m_openCount; }

    // GET "/v1/ai/misses?status=…". A silent load keeps the status's old error while it runs.
    QCoro::Task<void> load(QString status, bool silent = false);
    QCoro::Task<void> setStatus(AiMiss miss, QString status);
    // The knowledge document the answer went into, when the reply names one.
    QCoro::Task<std::optional<KbDoc>> resolve(AiMiss miss, QString answer);

    void release() override;

private:
    void moved(const AiMiss &updated, const QString &oldStatus);

    QHash<QString, std::optional<QList<AiMiss>>> m_lists;
    QHash<QString, qint64> m_totals;
    QHash<QString, QString> m_errors;
    QSet<QString> m_loadingStatuses;
    QHash<QString, quint64> m_loadGen;
    AiOpenCount *m_openCount;
};

class AiProvidersStore : public AiStore {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kModelTestTimeout{40000};

    explicit AiProvidersStore(WorkerApi *api, QObject *parent = nullptr);

    const AiProviderKeys &providers() const { return m_providers; }
    bool loading() const { return m_loading; }
    bool loaded() const { return m_loaded; }
    bool missing() const { return m_missing; }
    const std::optional<QString> &error() const { return m_error; }
    std::optional<QList<AiExtModel>> models(const QString &provider) const;
    const QSet<QString> &loadingModels() const { return m_loadingModels; }
    std::optional<QString> modelError(const QString &provider) const;

    AiProviderKey keyOf(const QString &provider) const;

    // One key load at a time: a call while one runs returns at once.
    QCoro::Task<void> load();
    // One list load per provider at a time.
    QCoro::Task<void> loadModels(QString provider);
    // The key travels only in this request's body; the store never keeps it.
    QCoro::Task<void> setKey(QString provider, QString key);
    QCoro::Task<void> removeKey(QString provider);
    // None when the service has no model test.
    QCoro::Task<std::optional<AiModelTestResult>> testModel(QString modelId);

    // The model test's deadline; tests shorten it.
    std::chrono::milliseconds testTimeout = kModelTestTimeout;

private:
    AiProviderKeys m_providers;
    bool m_loading = false;
    bool m_loaded = false;
    bool m_missing = false;
    std::optional<QString> m_error;
    QHash<QString, QList<AiExtModel>> m_models;
    QSet<QString> m_loadingModels;
    QHash<QString, QString> m_modelErrors;
};

// The "ai" section of the shop's settings document, shared by the AI page's sections, kept in
// step with the AI on/off switches of the same workspace.
class AiSettingsStore : public AiStore {
    Q_OBJECT
public:
    explicit AiSettingsStore(WorkerApi *api, QObject *parent = nullptr);

    const std::optional<AiSettings> &settings() const { return m_settings; }
    const QString &shopName() const { return m_shopName; }
    bool loading() const { return m_loading; }
    const std::optional<QString> &error() const { return m_error; }

    // GET "/v1/settings"; a call while one runs returns at once. Never throws. A reply older than
    // a change of the section (the workspace's settings order) is dropped and read again.
    QCoro::Task<void> load();
    // PUT "/v1/settings" with {"ai": patch}; the record after the change (the store's newer one
    // when a later reply overtook it). Throws the request's failure before anything changes.
    QCoro::Task<AiSettings> save(Json patch);
    QCoro::Task<AiSettings> setEnabled(bool value);

    void release() override;

private:
    // False when the reply holds no settings document. `scope` is the workspace the request went to.
    bool applySettings(const Json &reply, const QString &scope);
    void onEnabledSync();

    std::optional<AiSettings> m_settings;
    QString m_shopName;
    bool m_loading = false;
    std::optional<QString> m_error;
};

} // namespace tovalia
