// The one main window of the console.
#pragma once

#include <QMainWindow>
#include <QRectF>
#include <QSize>

class QSettings;

namespace tovalia {

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    static constexpr QSize kMinimumSize{900, 600};
    static constexpr QSize kLargestInitial{1280, 820};
    static constexpr int kMargin = 40;
    static constexpr char kAutosaveName[] = "BriselMainWindow";

    // `settings` keeps the saved frame; null uses the application's default settings.
    explicit MainWindow(QSettings *settings = nullptr, QWidget *parent = nullptr);

    // The first frame inside a screen's visible area: at most 1280 × 820, 40 free in each
    // direction, centred. It is not raised to the minimum size.
    static QRectF initialFrame(const QRectF &visibleArea);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void placeInitially();
    QSettings *m_settings;
};

} // namespace tovalia
