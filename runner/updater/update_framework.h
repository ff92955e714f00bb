// The software-update framework as the update plug-in sees it: one small interface with an
// implementation per platform (the system's framework on macOS, our own appcast updater on Linux)
// and a fake in the tests. The plug-in decides when a check starts and with which feed; the
// framework does the checking, the downloading and every window of it.
#pragma once

#include <QString>
#include <QVariant>
#include <memory>
#include <optional>

namespace tovalia {

// Asked by the framework, at each check, for the feed address to use instead of the configured one.
class UpdaterDelegate {
public:
    // None: the configured feed address.
    virtual std::optional<QString> feedUrlString() const = 0;

protected:
    ~UpdaterDelegate() = default;
};

// The framework's standard controller, with its updater started.
class UpdateController {
public:
    virtual ~UpdateController() = default;
    // The check the user asked for, with the framework's own windows.
    virtual void checkForUpdates() = 0;
    // A quiet check: the user hears of it only when there is an update.
    virtual void checkInBackground() = 0;
};

class UpdateFramework {
public:
    virtual ~UpdateFramework() = default;
    // The feed address and the public signing key as the build's configuration holds them now
    // (on macOS the property list's two entries, of whatever type they are; null when missing).
    virtual QVariant feedSetting() const = 0;
    virtual QVariant publicKeySetting() const = 0;
    // A standard controller with its updater started and `delegate` as the updater's delegate.
    virtual std::unique_ptr<UpdateController> startController(UpdaterDelegate *delegate) = 0;
    // Brings the application to the front, ignoring other applications.
    virtual void activateApplication() = 0;
    // Removes the stored feed override ("TovaliaUpdateFeedOverride") from the user's defaults.
    virtual void removeStoredFeedOverride() = 0;
};

} // namespace tovalia
