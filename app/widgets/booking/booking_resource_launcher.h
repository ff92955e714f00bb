// The resources section until it has its own tab: the store's resources, each opening its
// editor, and "新增資源" for a new one.
#pragma once

#include <QPointer>
#include <QWidget>

class QAbstractButton;
class QVBoxLayout;

namespace tovalia {

class BookingStore;

class BookingResourceLauncher : public QWidget {
    Q_OBJECT
public:
    explicit BookingResourceLauncher(BookingStore *data, QWidget *parent = nullptr);

    QAbstractButton *addButton() const { return m_add; }
    // One button per resource, in the store's order.
    QList<QAbstractButton *> resourceButtons() const { return m_rows; }

private:
    void rebuild();

    QPointer<BookingStore> m_data;
    QVBoxLayout *m_list = nullptr;
    QAbstractButton *m_add = nullptr;
    QList<QAbstractButton *> m_rows;
};

} // namespace tovalia
