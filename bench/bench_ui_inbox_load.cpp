// The inbox as a busy shop opens it: the demo service (started beside this program, from the same
// build) holds N more conversations (10,000 unless given); the console signs in, goes to the inbox
// and times the first showing of the list (from the page being asked for to the list painted with
// its rows), and the longest the UI thread was held up meanwhile (the lateness of a 1 ms timer).
// Each run signs in afresh; medians are printed.
//
//   bench_ui_inbox_load [CONVERSATIONS] [RUNS]
#include "core/auth_controller.h"
#include "core/clock.h"
#include "core/memory_key_store.h"
#include "core/ui_prefs.h"
#include "pages/inbox/inbox_list_pane.h"
#include "screens/home_shell.h"
#include "screens/shell_state.h"
#include "screens/shell_view.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListView>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QTimer>
#include <QCoro/QCoroTask>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace tovalia;
using namespace Qt::StringLiterals;

namespace {

// Runs the event loop until `done` holds or `ms` pass; false on time out.
bool spinUntil(const std::function<bool()> &done, int ms)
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

// Times every event the UI thread handles at the top level, so that a hold-up can be named.
class TimedApplication : public QApplication {
public:
    using QApplication::QApplication;
    struct Longest {
        double ms = 0;
        QString what;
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
        const bool done = QApplication::notify(receiver, event);
        const double ms = t.nsecsElapsed() / 1e6;
        --m_depth;
        if (ms > longest.ms)
            longest = {ms, QString::fromLatin1(receiver->metaObject()->className()) + u" event "_s + QString::number(type)};
        return done;
    }

private:
    int m_depth = 0;
};

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

} // namespace

int main(int argc, char **argv)
{
    // The offscreen platform says on every window that it cannot pass size hints on.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &text) {
        if (!text.contains(u"propagateSizeHints"_s))
            std::fprintf(stderr, "%s\n", qPrintable(text));
    });
    qputenv("QT_QPA_PLATFORM", qEnvironmentVariable("QT_QPA_PLATFORM", u"offscreen"_s).toUtf8());
    TimedApplication app(argc, argv);
    const int size = argc > 1 ? std::max(0, std::atoi(argv[1])) : 10000;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;

    QProcess service;
    service.start(QCoreApplication::applicationDirPath() + u"/../tools/demo-service/tovalia-demo-service"_s,
                  {u"--conversations"_s, QString::number(size)});
    QString accountServer;
    spinUntil([&] {
        service.waitForReadyRead(10);
        while (service.canReadLine()) {
            const QString line = QString::fromUtf8(service.readLine()).trimmed();
            if (line.startsWith(u"ACCOUNT_SERVER="_s))
                accountServer = line.mid(15);
        }
        return !accountServer.isEmpty();
    }, 30000);
    if (accountServer.isEmpty()) {
        std::fprintf(stderr, "the demo service did not start\n");
        return 1;
    }

    std::vector<double> shown, stall;
    for (int run = 0; run < runs; ++run) {
        QNetworkAccessManager nam;
        MemoryKeyStore keys;
        SystemClock clock;
        UiPrefs prefs(&keys);
        AuthController auth(&nam, QUrl(accountServer), &keys, u"9.9.9"_s, &clock);
        awaitTask([](AuthController *a) -> QCoro::Task<bool> { co_await a->start(); co_return true; }(&auth));
        const auto failure = awaitTask(auth.login(u"demo@tovalia.test"_s, u"demo1234"_s));
        if (failure) {
            std::fprintf(stderr, "sign-in failed: %s\n", qPrintable(*failure));
            return 1;
        }
        const ShellServices services{.nam = &nam, .clock = &clock, .prefs = &prefs};
        HomeShell home(&auth, services);
        home.resize(1280, 860);
        home.show();
        spinUntil([&] { return home.innerView() != nullptr; }, 20000);
        InnerShellState *state = home.innerView()->state();
        state->go(u"dashboard.home"_s);
        spinUntil([] { return false; }, 300); // the dashboard settles

        // The UI thread's lateness: a 1 ms timer whose ticks should follow each other closely.
        double worst = 0;
        QElapsedTimer since;
        QTimer tick;
        tick.setInterval(1);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            worst = std::max(worst, since.nsecsElapsed() / 1e6);
            since.restart();
        });
        since.start();
        tick.start();
        app.longest = {};
        QElapsedTimer timer;
        timer.start();
        state->go(u"inbox.all"_s);
        InboxListPane *pane = nullptr;
        const bool ok = spinUntil([&] {
            if (!pane)
                pane = home.findChild<InboxListPane *>();
            return pane && pane->isVisible() && pane->list()->model() && pane->list()->model()->rowCount() > 0;
        }, 30000);
        QCoreApplication::processEvents(); // the list's first paint
        shown.push_back(timer.nsecsElapsed() / 1e6);
        tick.stop();
        stall.push_back(worst);
        if (!ok) {
            std::fprintf(stderr, "the list did not show\n");
            return 1;
        }
        std::printf("run %d: %d rows shown after %.1f ms, longest UI hold-up %.1f ms (longest event %.1f ms: %s)\n",
                    run + 1, pane->list()->model()->rowCount(), shown.back(), stall.back(), app.longest.ms,
                    qPrintable(app.longest.what));
    }
    std::printf("inbox of %d more conversations: first shown %.1f ms, longest UI hold-up %.1f ms (medians of %d)\n",
                size, median(shown), median(stall), runs);
    service.kill();
    service.waitForFinished();
    return 0;
}
