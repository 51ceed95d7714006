#pragma once

#include <QObject>
#include <QRect>

class QWidget;

// Places a top-level window so that its outer rectangle, frame and title bar
// included, is the one the layout gives. The frame's size is known only once
// the window is shown, so the window is corrected then, once; later moves and
// resizes by the user are left alone.
class OuterGeometry : public QObject {
    Q_OBJECT
public:
    static void apply(QWidget *window, const QRect &outer);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    OuterGeometry(QWidget *window, const QRect &outer);
    void correct();

    QWidget *window;
    QRect outer;
};
