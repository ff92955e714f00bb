// The shared AI quota's views: the scope that carries the shell's SharedQuotaController to the
// pages below an area, and the note under a Neurons gauge. The value and the controller are in
// models/shared_quota.h.
#pragma once

#include "models/shared_quota.h"

#include <QWidget>

namespace tovalia {

class KitText;

// Carries the shell's SharedQuotaController to the pages below an area: the shell installs it on
// its content, a page finds it by walking up its parents (within its window) and listens to the
// controller's `changed`.
class SharedQuotaScope {
public:
    static void install(QWidget *area, SharedQuotaController *controller);
    // The controller of the nearest area above `widget`, or none.
    static SharedQuotaController *of(const QWidget *widget);
};

// The note under a Neurons gauge: the summary (the siblings' figures on hover), the fixed note on
// the shared allowance and, when some figure is missing, a warning line.
class SharedQuotaNote : public QWidget {
    Q_OBJECT
public:
    explicit SharedQuotaNote(const SharedQuota &quota, QWidget *parent = nullptr);
    KitText *summaryView() const { return m_summary; }
    KitText *partialView() const { return m_partial; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    KitText *m_summary = nullptr;
    KitText *m_partial = nullptr;
};

} // namespace tovalia
