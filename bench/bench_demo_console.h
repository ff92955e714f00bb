// The console against the demo service, for benchmarks that time what a user does: the demo
// service is started beside the benchmark (from the same build) with the sizes asked for, and a
// console window signs in to it, offscreen unless a platform is set.
#pragma once

#include "core/auth_controller.h"
#include "core/clock.h"
#include "core/memory_key_store.h"
#include "core/memory_release.h"
#include "core/ui_prefs.h"
#include "local_time_zone.h"
#include "screens/home_shell.h"
#include "screens/shell_state.h"
#include "screens/shell_view.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QNetworkAccessManager>
#include <QPaintEvent>
#include <QProcess>
#include <QCoro/QCoroTask>
#include <cstdio>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <functional>
#include <memory>
#include <optional>

namespace tovalia::bench {

// Runs the event loop until `done` holds or `ms` pass; false on time out.
inline bool spinUntil(const std::function<bool()> &done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

template <typename T>
T awaitTask(QCoro::Task<T> task)
{
    std::optional<T> out;
    auto run = [](QCoro::Task<T> t, std::optional<T> *into) -> QCoro::Task<void> { *into = co_await std::move(t); };
    auto running = run(std::move(task), &out);
    spinUntil([&] { return out.has_value(); }, 60000);
    return std::move(*out);
}

// What the console's host does before its application starts: the offscreen platform unless
// another is set, the time zone read once, freed memory given back after quiet moments; and the
// offscreen platform's warning on every window that it cannot pass size hints on is dropped.
inline void startLikeTheConsole()
{
    qputenv("QT_QPA_PLATFORM", qEnvironmentVariable("QT_QPA_PLATFORM", QStringLiteral("offscreen")).toUtf8());
    pinLocalTimeZone();
#ifdef __GLIBC__
    setFreedMemoryRelease([] { malloc_trim(0); });
#endif
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &text) {
        if (!text.contains(QLatin1String("propagateSizeHints")))
            std::fprintf(stderr, "%s\n", qPrintable(text));
    });
}

// An application that times every event the UI thread handles at the top level, so that a
// hold-up can be measured and named.
class TimedApplication : public QApplication {
public:
    using QApplication::QApplication;
    struct Longest {
        double ms = 0;
        QString what; // the receiver's class and the event's type
    };
    Longest longest;

    bool notify(QObject *receiver, QEvent *event) override
    {
        if (m_depth > 0)
            return QApplication::notify(receiver, event);
        ++m_depth;
        QElapsedTimer t;
        t.start();
        const int type = event->type();
        // Named before the event: it may delete its receiver (a deferred delete does).
        const char *className = receiver->metaObject()->className();
        const bool done = QApplication::notify(receiver, event);
        const double ms = t.nsecsElapsed() / 1e6;
        --m_depth;
        if (ms > longest.ms)
            longest = {ms, QString::fromLatin1(className) + QStringLiteral(" event ") + QString::number(type)};
        return done;
    }

private:
    int m_depth = 0;
};

// Counts the paints of the widgets whose events it filters: in all, and by the widget's class with
// the area painted.
class PaintCounter : public QObject {
public:
    int paints = 0;
    QHash<QString, QPair<int, qint64>> byClass;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Paint || !watched->isWidgetType())
            return false;
        ++paints;
        auto &[count, area] = byClass[QString::fromLatin1(watched->metaObject()->className())];
        ++count;
        const QRect r = static_cast<QPaintEvent *>(event)->rect();
        area += qint64(r.width()) * r.height();
        return false;
    }
};

// The demo service, running while this lives.
class DemoServiceProcess {
public:
    // Starts it with `arguments`; false when it did not say where it listens.
    bool start(const QStringList &arguments)
    {
        m_process.start(QCoreApplication::applicationDirPath() + QStringLiteral("/../tools/demo-service/tovalia-demo-service"),
                        arguments);
        spinUntil([&] {
            m_process.waitForReadyRead(10);
            while (m_process.canReadLine()) {
                const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
                if (line.startsWith(QLatin1String("ACCOUNT_SERVER=")))
                    m_accountServer = line.mid(15);
            }
            return !m_accountServer.isEmpty();
        }, 30000);
        return !m_accountServer.isEmpty();
    }
    QString accountServer() const { return m_accountServer; }
    ~DemoServiceProcess()
    {
        m_process.kill();
        m_process.waitForFinished();
    }

private:
    QProcess m_process;
    QString m_accountServer;
};

// A console window signed in to the demo's shop, `width` × `height`, on its dashboard.
class DemoConsole {
public:
    DemoConsole(const QString &accountServer, int width = 1280, int height = 860)
        : m_prefs(&m_keys), m_auth(&m_nam, QUrl(accountServer), &m_keys, QStringLiteral("9.9.9"), &m_clock)
    {
        awaitTask([](AuthController *a) -> QCoro::Task<bool> { co_await a->start(); co_return true; }(&m_auth));
        const auto failure = awaitTask(m_auth.login(QStringLiteral("demo@tovalia.test"), QStringLiteral("demo1234")));
        if (failure) {
            std::fprintf(stderr, "sign-in failed: %s\n", qPrintable(*failure));
            return;
        }
        const ShellServices services{.nam = &m_nam, .clock = &m_clock, .prefs = &m_prefs};
        m_home = std::make_unique<HomeShell>(&m_auth, services);
        m_home->resize(width, height);
        m_home->show();
        spinUntil([&] { return m_home->innerView() != nullptr; }, 20000);
        if (!m_home->innerView())
            return;
        go(QStringLiteral("dashboard.home"));
        spinUntil([] { return false; }, 300); // the dashboard settles
    }
    // Goes to the entry as a click on it does. A click's navigation runs inside an event, and the
    // page it leaves is deleted as soon as that event is over; called from outside every event, as
    // a benchmark calls it, the page left would stay, hidden and still at work, to the end of the
    // program. It is deleted now instead.
    void go(const QString &entryId)
    {
        state()->go(entryId);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    bool ready() const { return m_home && m_home->innerView(); }
    HomeShell *home() const { return m_home.get(); }
    InnerShellState *state() const { return m_home->innerView()->state(); }
    QNetworkAccessManager *nam() { return &m_nam; }

private:
    QNetworkAccessManager m_nam;
    MemoryKeyStore m_keys;
    SystemClock m_clock;
    UiPrefs m_prefs;
    AuthController m_auth;
    std::unique_ptr<HomeShell> m_home;
};

} // namespace tovalia::bench
