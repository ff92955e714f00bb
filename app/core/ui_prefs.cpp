#include "core/ui_prefs.h"

#include "core/platform_services.h"
#include "core/task_util.h"

#include <QLoggingCategory>
#include <QPointer>
#include <exception>

Q_LOGGING_CATEGORY(lcPrefs, "tovalia.prefs")

namespace tovalia {

using namespace Qt::StringLiterals;

namespace {

constexpr char kModeKey[] = "oa_switch_mode";

QString prefsKey() { return QString::fromLatin1(keys::kUiPrefs); }

SecureKeyStore *&sharedStore()
{
    static SecureKeyStore *store = nullptr;
    return store;
}

} // namespace

OaSwitchMode parseOaSwitchMode(const Json &value)
{
    return value.is_string() && value.get_ref<const std::string &>() == "tabs" ? OaSwitchMode::Tabs
                                                                                : OaSwitchMode::Dropdown;
}

QString oaSwitchModeName(OaSwitchMode mode)
{
    return mode == OaSwitchMode::Tabs ? u"tabs"_s : u"dropdown"_s;
}

UiPrefs::UiPrefs(SecureKeyStore *store, QObject *parent) : QObject(parent), m_store(store) {}

UiPrefs &UiPrefs::instance()
{
    // Deliberately never destroyed: it lives as long as the process.
    static UiPrefs *prefs = new UiPrefs(sharedStore());
    return *prefs;
}

void UiPrefs::setSharedStore(SecureKeyStore *store) { sharedStore() = store; }

OaSwitchMode UiPrefs::oaSwitchMode() const { return parseOaSwitchMode(member(m_map, kModeKey)); }

QCoro::Task<void> UiPrefs::load()
{
    QPointer self(this);
    if (!m_loadStarted) {
        m_loadStarted = true;
        startDetached(runLoad(), "UiPrefs load");
    }
    while (self && !m_loaded) {
        if (!co_await signalOrDestroyed(this, &UiPrefs::changed))
            co_return;
    }
}

QCoro::Task<void> UiPrefs::runLoad()
{
    QPointer self(this);
    std::optional<QString> text;
    if (m_store.backend()) {
        try {
            text = co_await m_store.read(prefsKey());
        } catch (...) {
            // A failed read leaves the defaults.
        }
        if (!self)
            co_return;
    }

    bool writeBack = false;
    if (text) {
        std::optional<Json> stored = parseJson(text->toUtf8());
        if (stored && stored->is_object()) {
            Json merged = std::move(*stored);
            // Values set during this run before the load finished win over the stored ones.
            for (auto it = m_map.begin(); it != m_map.end(); ++it)
                merged[it.key()] = it.value();
            // A change made before the load finished has already written the map as it stood
            // then; when the stored object held more than that, write the merged map back so
            // that the stored members are not lost.
            writeBack = m_changedBeforeLoad && merged != m_map;
            m_map = std::move(merged);
        }
    }
    m_loaded = true;
    Q_EMIT changed();
    if (self && writeBack)
        co_await save();
}

QCoro::Task<void> UiPrefs::setOaSwitchMode(OaSwitchMode mode)
{
    QPointer self(this);
    if (m_loaded && mode == oaSwitchMode())
        co_return;
    m_map[kModeKey] = oaSwitchModeName(mode).toStdString();
    if (!m_loaded)
        m_changedBeforeLoad = true;
    Q_EMIT changed();
    if (!self)
        co_return;
    co_await save();
}

QCoro::Task<void> UiPrefs::save()
{
    QPointer self(this);
    const quint64 ticket = ++m_requested;
    while (m_writing) {
        if (!co_await signalOrDestroyed(this, &UiPrefs::writeFinished) || !self)
            co_return;
    }
    if (m_written >= ticket)
        co_return; // a write that started later already carried this change

    m_writing = true;
    const quint64 covers = m_requested;
    const QString text = QString::fromUtf8(dumpJson(m_map));
    QString failure;
    if (!m_store.backend()) {
        failure = u"no secure storage"_s;
    } else {
        try {
            co_await m_store.write(prefsKey(), text);
        } catch (const SecureStorageError &e) {
            failure = e.message;
        } catch (const std::exception &e) {
            failure = QString::fromUtf8(e.what());
        } catch (...) {
            failure = u"unknown error"_s;
        }
        if (!self)
            co_return;
    }
    if (!failure.isEmpty())
        qCDebug(lcPrefs).noquote() << u"UiPrefs: 無法儲存偏好設定："_s + failure;
    m_writing = false;
    m_written = covers;
    Q_EMIT writeFinished();
}

} // namespace tovalia

#include "moc_ui_prefs.cpp"
