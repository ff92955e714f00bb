// The user's appearance preferences on this computer, kept in secure storage under one key as
// one JSON object. Never sent to a server.
#pragma once

#include "core/json.h"
#include "core/secure_store.h"

#include <QObject>
#include <QString>
#include <QCoro/QCoroTask>

namespace tovalia {

class SecureKeyStore;

// How the user switches between the account's LINE Official Accounts: the brand block's menu
// (the default) or a tab strip above the pages.
enum class OaSwitchMode { Dropdown, Tabs };

// `Tabs` only for exactly the text "tabs"; `Dropdown` for anything else, none included.
OaSwitchMode parseOaSwitchMode(const Json &value);
// "dropdown" or "tabs", the stored form.
QString oaSwitchModeName(OaSwitchMode mode);

class UiPrefs : public QObject {
    Q_OBJECT
public:
    explicit UiPrefs(SecureKeyStore *store, QObject *parent = nullptr);

    // The process-wide preferences, made on first use over the store given to `setSharedStore`
    // (the console's entry sets it before anything else runs) and never destroyed.
    static UiPrefs &instance();
    static void setSharedStore(SecureKeyStore *store);

    // Starts the one load on the first call; every call completes when that load has finished.
    QCoro::Task<void> load();
    bool isLoaded() const { return m_loaded; }

    OaSwitchMode oaSwitchMode() const;
    // Sets the mode, tells the listeners at once, then writes the whole map; completes when the
    // write has finished or failed (a failure keeps the mode for this run and is only logged).
    // Once loaded, choosing the mode already in force does nothing.
    QCoro::Task<void> setOaSwitchMode(OaSwitchMode mode);

Q_SIGNALS:
    // After the load and after every change.
    void changed();
    // After each write to the store has ended, successful or not.
    void writeFinished();

private:
    QCoro::Task<void> runLoad();
    QCoro::Task<void> save();

    SecureStore m_store;
    Json m_map = Json::object();
    bool m_loadStarted = false;
    bool m_loaded = false;
    bool m_changedBeforeLoad = false;
    // Writes run one at a time; a waiting write is covered by the next one that starts.
    bool m_writing = false;
    quint64 m_requested = 0;
    quint64 m_written = 0;
};

} // namespace tovalia
