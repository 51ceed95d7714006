// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QMessageBox>
#include <QStringList>
#include <QTest>

// Answers every standard question box that opens while it lives, as the
// operator does: a click on the button of the given text. Keeps the texts of
// the questions, so that a test can tell whether one was asked.
class QuestionBoxAnswer : public QObject {
public:
    explicit QuestionBoxAnswer(QString buttonText) : button(std::move(buttonText)) { qApp->installEventFilter(this); }
    ~QuestionBoxAnswer() override { qApp->removeEventFilter(this); }

    QStringList texts;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *box = qobject_cast<QMessageBox *>(watched);
        if (!box || event->type() != QEvent::Show || box->objectName() != QLatin1String("QuestionBox"))
            return false;
        texts << box->text();
        // Clicked once the box runs its own event loop.
        QMetaObject::invokeMethod(
            box,
            [box, text = button] {
                for (QAbstractButton *candidate : box->buttons())
                    if (candidate->text().remove(u'&') == text) {
                        QTest::mouseClick(candidate, Qt::LeftButton);
                        return;
                    }
                qFatal("the question box has no button \"%s\"", qPrintable(text));
            },
            Qt::QueuedConnection);
        return false;
    }

private:
    QString button;
};
