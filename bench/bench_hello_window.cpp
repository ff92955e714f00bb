// The yardstick of start-up: a Qt Widgets window with one label, built like the console, that
// quits after its first paint when TOVALIA_QUIT_AFTER_FIRST_PAINT is set (bench/compare_startup.sh)
// and, like the console, prints "first frame at <µs since the epoch>" once that frame is flushed.
#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <chrono>
#include <cstdio>

namespace {

class FirstPaint : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !m_seen) {
            m_seen = true;
            QTimer::singleShot(0, qApp, [] {
                const auto now = std::chrono::duration_cast<std::chrono::microseconds>(
                    std::chrono::system_clock::now().time_since_epoch());
                std::printf("first frame at %lld\n", static_cast<long long>(now.count()));
                std::fflush(stdout);
                QCoreApplication::quit();
            });
        }
        return false;
    }

private:
    bool m_seen = false;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QLabel window(QStringLiteral("Hello"));
    window.resize(1280, 860);
    if (!qEnvironmentVariableIsEmpty("TOVALIA_QUIT_AFTER_FIRST_PAINT"))
        window.installEventFilter(new FirstPaint(&window));
    window.show();
    return app.exec();
}
