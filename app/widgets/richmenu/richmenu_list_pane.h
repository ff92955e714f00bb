// The group list beside the rich-menu editor: one row a group (the unsaved open group first),
// each with the first page in small, the name and the status; a tap opens the group.
#pragma once

#include <QPointer>
#include <QWidget>

class QVBoxLayout;

namespace tovalia {

class RichMenuState;
class RmHoverRow;

class RichMenuListPane : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 264;

    explicit RichMenuListPane(RichMenuState *state, QWidget *parent = nullptr);

    // The rows, in list order.
    QList<RmHoverRow *> rows() const { return m_rows; }

private:
    void refresh();

    QPointer<RichMenuState> m_state;
    QVBoxLayout *m_list = nullptr;
    QList<RmHoverRow *> m_rows;
    QString m_key;
};

} // namespace tovalia
