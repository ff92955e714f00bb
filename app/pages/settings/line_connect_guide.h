// The LINE connection's guide through LINE's two web consoles: the eight steps, the collapsed row
// that opens onto them, and the check card of the final settings that LINE does not let the cloud
// service make. The consoles' addresses are build settings.
#pragma once

#include "widgets/common/app_card.h"

#include <QList>
#include <QString>
#include <QWidget>

class QPushButton;

namespace tovalia {

class KitText;

// The start page of the LINE Official Account Manager and the LINE Developers console.
QString lineOaManagerUrl();
QString lineDevelopersConsoleUrl();

struct LineGuideStep {
    int number = 0;
    QString title;
    QString body;        // paragraphs separated by line breaks
    QString buttonLabel; // empty: no button
    QString address;     // what the button opens
};
// The eight steps, in order.
QList<LineGuideStep> lineGuideSteps();

// The steps, each with its numbered dot and a line down to the next one.
class LineGuideSteps : public QWidget {
    Q_OBJECT
public:
    explicit LineGuideSteps(QWidget *parent = nullptr);
    // The step's button (none for a step without one).
    QPushButton *buttonOf(int number) const;
    QList<KitText *> titles() const { return m_titles; }

private:
    QList<QPushButton *> m_buttons;
    QList<KitText *> m_titles;
};

// A row "連接 LINE 的 8 個步驟" that shows the steps under it while open; closed at first.
class LineGuideExpander : public QWidget {
    Q_OBJECT
public:
    explicit LineGuideExpander(QWidget *parent = nullptr);
    bool isOpen() const { return m_open; }
    void setOpen(bool open);
    QWidget *header() const { return m_header; }
    LineGuideSteps *steps() const { return m_steps; }

Q_SIGNALS:
    // The user opened or closed it.
    void toggled(bool open);

private:
    QWidget *m_header = nullptr;
    LineGuideSteps *m_steps = nullptr;
    QWidget *m_chevron = nullptr;
    bool m_open = false;
};

// The final settings to make by hand, with the buttons into both consoles.
class LineCheckCard : public AppCard {
    Q_OBJECT
public:
    explicit LineCheckCard(QWidget *parent = nullptr);
    QPushButton *developersButton() const { return m_developers; }
    QPushButton *managerButton() const { return m_manager; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPushButton *m_developers = nullptr;
    QPushButton *m_manager = nullptr;
};

} // namespace tovalia
