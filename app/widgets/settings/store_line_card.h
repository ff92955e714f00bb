// The LINE card of the store settings editor: a summary of the shop's LINE connection with a way
// to the LINE connection page.
#pragma once

#include "models/settings/store_settings_controller.h"

#include <QWidget>
#include <functional>
#include <optional>

class QNetworkAccessManager;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace tovalia {

class SettingsBlock;

class StoreLineCard : public QWidget {
    Q_OBJECT
public:
    StoreLineCard(bool first, QNetworkAccessManager *nam, QWidget *parent = nullptr);

    void setOnRefresh(std::function<void()> onRefresh) { m_onRefresh = std::move(onRefresh); }
    void setOnOpen(std::function<void()> onOpen) { m_onOpen = std::move(onOpen); }
    void setFirst(bool first);
    void sync(const StoreLineState &state);

    SettingsBlock *block() const { return m_block; }
    // The row's title and subtitle as shown, the footer's buttons.
    QString rowTitle() const { return m_rowTitle; }
    QString rowSubtitle() const { return m_rowSubtitle; }
    QPushButton *openButton() const { return m_open; }
    QToolButton *refreshButton() const { return m_refresh; }

private:
    std::function<void()> m_onRefresh;
    std::function<void()> m_onOpen;
    QNetworkAccessManager *m_nam;
    SettingsBlock *m_block = nullptr;
    QVBoxLayout *m_body = nullptr;
    QString m_rowTitle;
    QString m_rowSubtitle;
    QPushButton *m_open = nullptr;
    QToolButton *m_refresh = nullptr;
};

} // namespace tovalia
