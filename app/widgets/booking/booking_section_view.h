// How the bookings page tells a section whether it is the one shown: the sections that reload on
// the change pulse only while shown (BookingVisibleReload) follow it, and hidden sections stop
// their animations. A section view either implements BookingSectionView or offers an invokable
// `setShown(bool)`; tellBookingSectionShown reaches both.
#pragma once

#include <QWidget>

class QVBoxLayout;

namespace tovalia {

class BookingStore;

class BookingSectionView {
public:
    virtual ~BookingSectionView() = default;
    virtual void setShown(bool shown) = 0;
};

// A section whose feature is still to come: its page header (with the online-booking switch of
// `data`) over an optional content view, inside the booking gutters.
class BookingSectionPlaceholder : public QWidget, public BookingSectionView {
    Q_OBJECT
public:
    BookingSectionPlaceholder(const QString &title, BookingStore *data, QWidget *content = nullptr,
                              QWidget *parent = nullptr);

    QString title() const { return m_title; }
    QWidget *content() const { return m_content; }
    bool isShown() const { return m_shown; }
    void setShown(bool shown) override { m_shown = shown; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QString m_title;
    QWidget *m_content;
    QVBoxLayout *m_layout;
    bool m_shown = true;
};

// Tells `section` whether it is shown; a view that offers neither form is left alone.
void tellBookingSectionShown(QWidget *section, bool shown);

} // namespace tovalia
