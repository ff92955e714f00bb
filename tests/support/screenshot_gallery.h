// The screenshot tests' gallery: named views, each rendered in the light and the dark theme to
// "<dir>/<name>-<light|dark>.png" beside the test for review by eye, and checked for showing
// something. Header-only: it needs the widgets library, which the rest of the test support does
// without.
#pragma once

#include "screenshot_check.h"
#include "theme/theme_manager.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>
#include <QtTest/QTest>
#include <concepts>
#include <functional>
#include <map>
#include <memory>
#include <utility>

namespace tovalia::test {

// A column of views on the page colour, `width` wide and, when given, `height` high.
class ShotStage : public QWidget {
public:
    explicit ShotStage(int width, int height = 0)
    {
        setFixedWidth(width);
        if (height > 0)
            setFixedHeight(height);
        column = new QVBoxLayout(this);
        column->setContentsMargins(16, 16, 16, 16);
        column->setSpacing(12);
    }

    ShotStage *add(QWidget *w, int stretch = 0, Qt::Alignment align = {})
    {
        column->addWidget(w, stretch, align);
        return this;
    }

    // Widgets side by side at their own sizes, from the start.
    ShotStage *row(const QList<QWidget *> &widgets)
    {
        column->addWidget(shotRow(widgets));
        return this;
    }

    static QWidget *shotRow(const QList<QWidget *> &widgets)
    {
        auto *box = new QWidget;
        auto *h = new QHBoxLayout(box);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(8);
        for (QWidget *w : widgets)
            h->addWidget(w, 0, Qt::AlignVCenter);
        h->addStretch(1);
        return box;
    }

    QVBoxLayout *column;

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), currentTokens().canvas); }
};

// Opens `open` over a fresh window and returns the dialog it opened; the window goes with the dialog.
template <typename Open>
QWidget *overWindow(Open open)
{
    auto *window = new QWidget;
    window->resize(900, 760);
    window->show();
    QWidget *dialog = open(window);
    QObject::connect(dialog, &QObject::destroyed, window, &QObject::deleteLater);
    return dialog;
}

// One view of a gallery. A dialog shows itself (over a window of its own, see `overWindow`) and is
// closed afterwards; `beforeClose` lets a busy one be closed. Anything else is shown as a window at
// its preferred size and deleted afterwards.
struct GalleryShot {
    template <typename Make>
        requires std::is_invocable_r_v<QWidget *, Make>
    GalleryShot(Make make, bool dialog = false, std::function<void(QWidget *)> beforeClose = {})
        : make(std::move(make)), dialog(dialog), beforeClose(std::move(beforeClose))
    {
    }
    GalleryShot(std::function<QWidget *()> make, bool dialog = false, std::function<void(QWidget *)> beforeClose = {})
        : make(std::move(make)), dialog(dialog), beforeClose(std::move(beforeClose))
    {
    }

    std::function<QWidget *()> make;
    bool dialog = false;
    std::function<void(QWidget *)> beforeClose;
};

using ShotGallery = std::map<QString, GalleryShot>;

// One test's run through a gallery: a theme of its own, switched by hand, and the output folder.
class ScreenshotRun {
public:
    explicit ScreenshotRun(const QString &dirName) : outDir(screenshotDir(dirName))
    {
        ThemeManager::Options options;
        options.source = ThemeManager::Source::Manual;
        manager = std::make_unique<ThemeManager>(options);
    }

    // Empty when the folder could not be made.
    const QString &dir() const { return outDir; }
    ThemeManager &theme() { return *manager; }

    // Rows "<name> light" and "<name> dark" with the columns "view" and "dark".
    static void addRows(const ShotGallery &gallery)
    {
        QTest::addColumn<QString>("view");
        QTest::addColumn<bool>("dark");
        for (const auto &entry : gallery) {
            QTest::addRow("%s light", qPrintable(entry.first)) << entry.first << false;
            QTest::addRow("%s dark", qPrintable(entry.first)) << entry.first << true;
        }
    }

    // Renders the current row's view, saves the picture and checks that it shows something. A
    // frameless view with a see-through background is shown on the page colour.
    void render(const ShotGallery &gallery)
    {
        QFETCH(QString, view);
        QFETCH(bool, dark);
        manager->setDark(dark, false);
        const GalleryShot &shot = gallery.at(view);
        QPointer<QWidget> widget = shot.make();
        QVERIFY(widget);
        if (!shot.dialog) {
            // The height the view needs at its width: adjustSize alone measures wrapped texts at
            // their unwrapped width and cuts them off.
            widget->adjustSize();
            if (widget->hasHeightForWidth())
                widget->resize(widget->width(), widget->heightForWidth(widget->width()));
            widget->show();
        }
        const bool exposed = QTest::qWaitForWindowExposed(widget);
        QImage image;
        if (exposed) {
            QCoreApplication::processEvents();
            // Views that place their parts once their width is known change their height then.
            for (int pass = 0; pass < 3 && !shot.dialog && widget->hasHeightForWidth(); ++pass) {
                if (widget->layout())
                    widget->layout()->invalidate();
                widget->resize(widget->width(), widget->heightForWidth(widget->width()));
                QCoreApplication::processEvents();
            }
            image = widget->grab().toImage();
            if (widget->testAttribute(Qt::WA_TranslucentBackground)) {
                QImage flat(image.size(), QImage::Format_ARGB32_Premultiplied);
                flat.setDevicePixelRatio(image.devicePixelRatio());
                flat.fill(currentTokens().canvas);
                QPainter(&flat).drawImage(0, 0, image);
                image = flat;
            }
        }
        if (shot.dialog) {
            if (widget && shot.beforeClose)
                shot.beforeClose(widget);
            if (widget)
                widget->close();
        } else {
            delete widget.data();
        }
        QVERIFY(exposed);
        const QString file = QStringLiteral("%1/%2-%3.png").arg(outDir, view, dark ? QStringLiteral("dark") : QStringLiteral("light"));
        QVERIFY2(saveScreenshot(image, file), qPrintable(file));
        QVERIFY2(!looksBlank(image), qPrintable(file));
    }

private:
    QString outDir;
    std::unique_ptr<ThemeManager> manager;
};

} // namespace tovalia::test
