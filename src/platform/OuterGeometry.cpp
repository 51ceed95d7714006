#include "platform/OuterGeometry.h"

#include <QEvent>
#include <QWidget>

OuterGeometry::OuterGeometry(QWidget *window, const QRect &outer) : QObject(window), window(window), outer(outer)
{
}

void OuterGeometry::apply(QWidget *window, const QRect &outer)
{
    window->move(outer.topLeft());
    window->resize(outer.size());
    window->installEventFilter(new OuterGeometry(window, outer));
}

bool OuterGeometry::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == window && event->type() == QEvent::Show)
        correct();
    return QObject::eventFilter(watched, event);
}

void OuterGeometry::correct()
{
    const QRect frame = window->frameGeometry();
    const QRect inner = window->geometry();
    if (frame.size() == inner.size())
        return; // no frame known (yet): the client rectangle is the outer one
    const QSize margins = frame.size() - inner.size();
    window->resize(outer.size() - margins);
    window->move(outer.topLeft());
    window->removeEventFilter(this);
    deleteLater();
}
