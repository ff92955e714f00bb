// The inner shell's count of mounted page headers that show the shell's sub-navigation
// themselves. Headers add and remove themselves at any moment; the count is published once the
// current frame is done, so that several changes within one frame give one publication with the
// last count, and the shell's own sub-navigation follows it.
#pragma once

#include "widgets/common/shell_scope.h"

#include <QObject>
#include <QTimer>

namespace tovalia {

class ShellHeaderCounter : public QObject, public ShellHeaderHost {
    Q_OBJECT
public:
    explicit ShellHeaderCounter(QObject *parent = nullptr);

    void addHeader() override { set(m_count + 1); }
    void removeHeader() override { set(m_count - 1); }
    // Stores the count and schedules a publication for the end of the frame (once).
    void set(int count);

    int count() const { return m_count; }
    // The count as last published; lags `count` by at most one frame.
    int published() const { return m_published; }
    bool publicationScheduled() const { return m_scheduled; }
    bool disposed() const { return m_disposed; }

    // No publication happens from now on, not even one already scheduled.
    void dispose();

    // The end-of-frame handler (tests call it directly).
    void publish();

Q_SIGNALS:
    // The published count changed.
    void publishedChanged(int count);

private:
    int m_count = 0;
    int m_published = 0;
    bool m_scheduled = false;
    bool m_disposed = false;
    QTimer m_frame;
};

} // namespace tovalia
