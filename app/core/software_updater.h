// The library end of the update channel "tovalia/updater".
#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <optional>

namespace tovalia {

class MethodChannel;

class SoftwareUpdater : public QObject {
    Q_OBJECT
public:
    explicit SoftwareUpdater(MethodChannel *channel, QObject *parent = nullptr) : QObject(parent), m_channel(channel) {}
    // Clears the process-wide updater when it is this one.
    ~SoftwareUpdater() override;

    // Each answers false when the host has no handler, does not implement the method, answers
    // nothing or answers with an error.
    QCoro::Task<bool> isAvailable();
    QCoro::Task<bool> checkForUpdates();

    // Whether the host's updater can be used: asked once per instance, the first answer is kept.
    QCoro::Task<bool> autoUpdateAvailable();

Q_SIGNALS:
    void availabilityKnown(bool available);

private:
    QCoro::Task<bool> call(const char *method);

    QPointer<MethodChannel> m_channel;
    std::optional<bool> m_available;
    bool m_asking = false;
};

// The process-wide updater, set by the library entry.
SoftwareUpdater *softwareUpdater();
void setSoftwareUpdater(SoftwareUpdater *updater);

} // namespace tovalia
